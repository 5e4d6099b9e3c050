// Progress and pacing of a programme, computed from the leaves sessions ticked.
#include <gtest/gtest.h>

#include "programs/rules.hpp"

namespace programs_rules_test {

using namespace norvane::programs;

namespace {

// Chapters A (10 h: a1, a2, a3), B (4 h, a leaf chapter) and C (no duration: c1, c2),
// given out of order: the positions order them.
std::vector<ItemRecord> fixture() {
  // Each record is read, as the fixture uses it, as id, parent id, title, position among its
  // siblings and expected hours. The list is shuffled on purpose, so the order can only come from
  // the positions.
  return {
      {"c2", "C", "c2", 1, std::nullopt}, {"C", std::nullopt, "C", 2, std::nullopt},
      {"a1", "A", "a1", 0, std::nullopt}, {"a3", "A", "a3", 2, std::nullopt},
      {"B", std::nullopt, "B", 1, 4},     {"a2", "A", "a2", 1, std::nullopt},
      {"A", std::nullopt, "A", 0, 10},    {"c1", "C", "c1", 0, std::nullopt},
  };
}

// Sessions are built as id, completed flag, cancelled flag and length in minutes. An open session
// is neither completed nor cancelled, and a cancelled one still has a length that must not count.
SessionRecord done(const std::string& id, int minutes) { return {id, true, false, minutes}; }
SessionRecord open(const std::string& id) { return {id, false, false, 120}; }
SessionRecord cancelled(const std::string& id) { return {id, false, true, 120}; }

// Leaf statuses in programme order: P pending, I in progress, D done.
std::string statuses(const ProgramProgress& p) {
  // One letter per leaf, in the order leaves_in_order yields them.
  std::string out;
  for (const auto* leaf : leaves_in_order(p))
    out += leaf->status == LeafStatus::Done ? 'D' : leaf->status == LeafStatus::InProgress ? 'I' : 'P';
  return out;
}

// Throwing on a missing chapter makes a test fail outright instead of reading a reference to
// nothing.
const ItemProgress& chapter(const ProgramProgress& p, const std::string& id) {
  for (const auto& c : p.chapters)
    if (c.id == id) return c;
  throw std::runtime_error("no chapter " + id);
}

}  // namespace

TEST(ProgramRules, TheTreeFollowsPositionsAndCountsItsItems) {
  // No sessions and no ticks: only the tree and its counts are checked.
  auto p = compute_progress(fixture(), {}, {});
  ASSERT_EQ(p.chapters.size(), 3u);
  EXPECT_EQ(p.chapters[0].id, "A");
  EXPECT_EQ(p.chapters[1].id, "B");
  EXPECT_EQ(p.chapters[2].id, "C");
  std::string order;
  for (const auto* leaf : leaves_in_order(p)) order += leaf->id + " ";
  EXPECT_EQ(order, "a1 a2 a3 B c1 c2 ");
  EXPECT_FALSE(p.chapters[0].is_leaf);
  EXPECT_TRUE(p.chapters[1].is_leaf);
  // All 8 items count. The 6 leaves are a1, a2, a3, B, c1 and c2, because A and C have children.
  // The planned 14 h is A's 10 plus B's 4; C adds nothing.
  EXPECT_EQ(p.item_count, 8);
  EXPECT_EQ(p.leaf_count, 6);
  EXPECT_EQ(chapter(p, "A").leaf_count, 3);
  EXPECT_EQ(p.planned_hours, 14);
  // A sub-item of a sub-item, or of a missing chapter, is left out.
  auto items = fixture();
  // deep hangs under the sub-item a1 and orphan under a missing parent. Both are dropped, so the
  // count stays 8.
  items.push_back({"deep", "a1", "deep", 0, std::nullopt});
  items.push_back({"orphan", "gone", "orphan", 0, std::nullopt});
  EXPECT_EQ(compute_progress(items, {}, {}).item_count, 8);
}

TEST(ProgramRules, LeafStatusesFollowProgrammeOrderNotDates) {
  struct Case {
    const char* what;
    std::vector<SessionRecord> sessions;
    std::vector<Tick> ticks;
    std::string statuses;
    int done;
    int percent;
  };
  // The last covered leaf in programme order is in progress and every covered leaf before it is
  // done. One of six leaves done gives 16, the whole part of 100/6. When c1 is ticked before a1 by
  // date, c1 is still the later leaf. Ticks on the branch A, the unknown item zz or the unknown
  // session ghost change nothing. Five of six done gives 83.
  const std::vector<Case> cases = {
      {"nothing covered", {}, {}, "PPPPPP", 0, 0},
      {"first leaf started", {done("s1", 60)}, {{"s1", "a1"}}, "IPPPPP", 0, 0},
      {"moving on closes the previous leaf", {done("s1", 60), done("s2", 60)}, {{"s1", "a1"}, {"s2", "a2"}},
       "DIPPPP", 1, 16},
      {"one leaf over two sessions", {done("s1", 60), done("s2", 60)}, {{"s1", "a1"}, {"s2", "a1"}}, "IPPPPP", 0, 0},
      {"a skipped leaf stays to do", {done("s1", 60), done("s2", 60)}, {{"s1", "a1"}, {"s2", "B"}}, "DPPIPP", 1, 16},
      {"programme order wins over dates", {done("s1", 60), done("s2", 60)}, {{"s1", "c1"}, {"s2", "a1"}}, "DPPPIP",
       1, 16},
      {"a session under way counts for status", {done("s1", 60), open("s2")}, {{"s1", "a1"}, {"s2", "a2"}}, "DIPPPP",
       1, 16},
      {"a cancelled session covers nothing", {done("s1", 60), cancelled("s2")}, {{"s1", "a1"}, {"s2", "a2"}},
       "IPPPPP", 0, 0},
      {"ticks on a branch or unknown ids are ignored",
       {done("s1", 60)},
       {{"s1", "A"}, {"s1", "zz"}, {"ghost", "a1"}},
       "PPPPPP",
       0,
       0},
      {"the last leaf stays in progress", {done("s1", 60), done("s2", 60)}, {{"s1", "a1"}, {"s1", "a2"}, {"s1", "a3"},
       {"s1", "B"}, {"s1", "c1"}, {"s2", "c2"}}, "DDDDDI", 5, 83},
  };
  for (const auto& c : cases) {
    auto p = compute_progress(fixture(), c.sessions, c.ticks);
    EXPECT_EQ(statuses(p), c.statuses) << c.what;
    EXPECT_EQ(p.done_leaf_count, c.done) << c.what;
    EXPECT_EQ(p.progress_percent, c.percent) << c.what;
  }
}

TEST(ProgramRules, StatusCodesAndFrenchLabels) {
  struct Case {
    LeafStatus status;
    const char* code;
    const char* label;
  };
  for (const auto& c : std::vector<Case>{{LeafStatus::Pending, "pending", "À traiter"},
                                         {LeafStatus::InProgress, "in_progress", "En cours"},
                                         {LeafStatus::Done, "done", "Traité"}}) {
    EXPECT_EQ(status_code(c.status), c.code);
    EXPECT_EQ(status_label(c.status), c.label);
  }
}

// As called, session_minutes takes the arrival, the departure and the slot's start and end
// minutes. Recorded times count only when both are well-formed HH:MM within the day with departure
// after arrival; otherwise it falls back to the slot, which here lasts 120 minutes.
TEST(ProgramRules, SessionLengthFromRecordedTimesElseTheSlot) {
  struct Case {
    const char* what;
    std::optional<std::string> arrival, departure;
    int minutes;
  };
  const std::vector<Case> cases = {
      {"recorded times", "08:05", "09:50", 105},
      {"no departure", "08:00", std::nullopt, 120},
      {"no times", std::nullopt, std::nullopt, 120},
      {"departure before arrival", "10:00", "09:00", 120},
      {"same minute", "09:00", "09:00", 120},
      {"malformed", "8:00", "10:00", 120},
      {"out of range", "08:00", "24:10", 120},
  };
  for (const auto& c : cases) EXPECT_EQ(session_minutes(c.arrival, c.departure, 8 * 60, 10 * 60), c.minutes) << c.what;
  // A slot ending before it starts yields 0 rather than a negative length.
  EXPECT_EQ(session_minutes(std::nullopt, std::nullopt, 600, 540), 0);
}

// s1's 120 minutes split into 60 for a1 and 60 for B, and s2 gives all 90 to a2. The open s3 adds
// no minutes but appears among the covering sessions. So A has 60 + 90 = 150, and the programme
// 210.
TEST(ProgramRules, HoursAreSharedEquallyByTheLeavesASessionCovered) {
  // s1 (2 h) covered a1 and B; s2 (90 min) covered a2; s3 under way covered a2 too.
  auto p = compute_progress(fixture(), {done("s1", 120), done("s2", 90), open("s3")},
                            {{"s1", "a1"}, {"s1", "B"}, {"s2", "a2"}, {"s3", "a2"}});
  const auto& a = chapter(p, "A");
  EXPECT_DOUBLE_EQ(a.children[0].real_minutes, 60);
  EXPECT_DOUBLE_EQ(a.children[1].real_minutes, 90);
  EXPECT_DOUBLE_EQ(a.real_minutes, 150);
  EXPECT_DOUBLE_EQ(chapter(p, "B").real_minutes, 60);
  EXPECT_DOUBLE_EQ(p.real_minutes, 210);
  EXPECT_EQ(p.session_count, 2);  // completed ones
  EXPECT_EQ(a.children[1].covering_session_ids, (std::set<std::string>{"s2", "s3"}));
  EXPECT_EQ(a.covering_session_ids, (std::set<std::string>{"s1", "s2", "s3"}));
  ASSERT_TRUE(a.pacing.has_value());
  EXPECT_EQ(a.pacing->session_count, 2);
  EXPECT_FALSE(chapter(p, "C").pacing.has_value());  // no duration
  // Three equal shares of 100 minutes, shown to one decimal.
  auto thirds = compute_progress(fixture(), {done("s1", 100)}, {{"s1", "a1"}, {"s1", "a2"}, {"s1", "a3"}});
  // 100 / 3 = 33.3 minutes is 0.56 h, shown as 0.6. The chapter's 100 minutes is 1.67 h, shown as
  // 1.7.
  EXPECT_DOUBLE_EQ(hours_of(chapter(thirds, "A").children[0].real_minutes), 0.6);
  EXPECT_DOUBLE_EQ(hours_of(chapter(thirds, "A").real_minutes), 1.7);
}

TEST(ProgramRules, PacingComparesContentWithBudgetWithinTenPoints) {
  struct Case {
    int content, budget;
    PacingStatus status;
  };
  // The result is behind only when the content is more than 10 points under the budget and ahead
  // only when more than 10 points over it. So 50 against 60 is on track, 49 is behind, 70 is on
  // track and 71 is ahead.
  const std::vector<Case> cases = {
      {0, 0, PacingStatus::OnTrack},   {50, 60, PacingStatus::OnTrack}, {49, 60, PacingStatus::Behind},
      {70, 60, PacingStatus::OnTrack}, {71, 60, PacingStatus::Ahead},   {10, 140, PacingStatus::Behind},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pacing_status(c.content, c.budget), c.status) << c.content << " vs " << c.budget;
  EXPECT_EQ(kPacingTolerancePoints, 10);
  EXPECT_EQ(pacing_code(PacingStatus::Behind), "behind");
  EXPECT_EQ(pacing_code(PacingStatus::OnTrack), "on_track");
  EXPECT_EQ(pacing_code(PacingStatus::Ahead), "ahead");
}

TEST(ProgramRules, ProgrammePacingWeighsChaptersByTheirHours) {
  // a1 and a2 done, a3 in progress: A's content is 2/3 of its 10 h, B's nothing, so the
  // planned content done is 6.67 h of 14 h: 48 %. C has no duration and weighs nothing,
  // but hours spent on it consume the budget.
  struct Case {
    const char* what;
    int minutes_each;  // length of each of the three sessions
    int budget;
    PacingStatus status;
  };
  // Three sessions of 60 minutes make 3 h of the 14 planned: 21 %, against 48 % content, which
  // gives ahead. Three of 120 minutes make 6 h: 42.9 % rounds to 43, within 10 points, so on
  // track. Three of 240 minutes make 12 h: 85.7 % rounds to 86, so behind.
  const std::vector<Case> cases = {
      {"one hour each", 60, 21, PacingStatus::Ahead},
      {"two hours each", 120, 43, PacingStatus::OnTrack},
      {"four hours each", 240, 86, PacingStatus::Behind},
  };
  for (const auto& c : cases) {
    auto p = compute_progress(fixture(), {done("s1", c.minutes_each), done("s2", c.minutes_each), done("s3", c.minutes_each)},
                              {{"s1", "a1"}, {"s2", "a2"}, {"s3", "a3"}});
    ASSERT_TRUE(p.pacing.has_value()) << c.what;
    EXPECT_EQ(p.pacing->planned_hours, 14) << c.what;
    EXPECT_EQ(p.pacing->content_done_percent, 48) << c.what;
    EXPECT_EQ(p.pacing->budget_consumed_percent, c.budget) << c.what;
    EXPECT_EQ(p.pacing->status, c.status) << c.what;
    EXPECT_EQ(p.pacing->session_count, 3) << c.what;
    // Chapter A alone: 67 % of its content for the same hours against its 10 h.
    EXPECT_EQ(chapter(p, "A").pacing->content_done_percent, 67) << c.what;
    // Against A's 600 planned minutes, this gives 30, 60 and 120. The budget is not capped at 100.
    EXPECT_EQ(chapter(p, "A").pacing->budget_consumed_percent, c.minutes_each * 3 * 100 / 600) << c.what;
  }
  // Hours on the unplanned chapter count against the budget.
  auto unplanned = compute_progress(fixture(), {done("s1", 420)}, {{"s1", "c1"}});
  EXPECT_EQ(unplanned.pacing->budget_consumed_percent, 50);
  EXPECT_EQ(unplanned.pacing->content_done_percent, 0);
  EXPECT_EQ(unplanned.pacing->status, PacingStatus::Behind);
}

TEST(ProgramRules, NoPlannedHoursMeansNoPacing) {
  // B's duration of 0 counts as no duration, so no chapter has planned hours.
  std::vector<ItemRecord> items = {{"A", std::nullopt, "A", 0, std::nullopt}, {"a1", "A", "a1", 0, std::nullopt},
                                   {"B", std::nullopt, "B", 1, 0}};
  auto p = compute_progress(items, {done("s1", 60)}, {{"s1", "a1"}});
  EXPECT_FALSE(p.planned_hours.has_value());
  EXPECT_FALSE(p.pacing.has_value());
  // Without planned hours there is no pacing, yet the session's minutes are still summed.
  EXPECT_DOUBLE_EQ(p.real_minutes, 60);
  // An empty programme gives zero counts and no pacing instead of dividing by zero.
  auto empty = compute_progress({}, {}, {});
  EXPECT_EQ(empty.leaf_count, 0);
  EXPECT_EQ(empty.progress_percent, 0);
  EXPECT_FALSE(empty.pacing.has_value());
}

TEST(ProgramRules, PercentsRoundToTheNearestAndHoursToOneDecimal) {
  struct Case {
    double part, whole;
    int percent;
  };
  // Halves round up, so 1/8 gives 13. A zero whole gives 0, and 3/2 gives 150 with no cap.
  for (const auto& c : std::vector<Case>{{1, 3, 33}, {2, 3, 67}, {1, 8, 13}, {0, 0, 0}, {3, 2, 150}})
    EXPECT_EQ(percent(c.part, c.whole), c.percent) << c.part << "/" << c.whole;
  EXPECT_DOUBLE_EQ(hours_of(90), 1.5);
  // 80 minutes is 1.33 h, shown as 1.3.
  EXPECT_DOUBLE_EQ(hours_of(80), 1.3);
  EXPECT_DOUBLE_EQ(hours_of(0), 0);
}

}  // namespace programs_rules_test
