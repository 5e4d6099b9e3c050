// The pure rules of class sessions: times, the date windows, the merge of a change into
// the stored session, the closing checks, the hours counted and the list periods.
#include <gtest/gtest.h>

#include "class_sessions/rules.hpp"

namespace class_sessions_rules_test {

using namespace norvane::class_sessions;

namespace {
// Builds a Mark from the pupil id, the status and the optional late time and comment, in that
// order; both optional parts default to empty so most cases need only the id and the status.
Mark mark(const char* id, const char* status, std::optional<std::string> late = std::nullopt,
          std::optional<std::string> comment = std::nullopt) {
  return {id, status, std::move(late), std::move(comment)};
}
}  // namespace

// read_clock_time accepts either a bare HH:MM or a full date-time on the session day, and answers
// in HH:MM; anything else gives no time.
TEST(ClassSessionRules, TimesAreReadAsHoursAndMinutesOfTheSessionDay) {
  struct Case {
    const char* value;
    std::optional<std::string> read;
  };
  // The rejected inputs cover a timestamp on another day than "2026-01-12", hour 24, minute 60, a
  // one-digit hour, a non-digit second and the empty string.
  const std::vector<Case> cases = {
      {"08:15", "08:15"},
      {"2026-01-12T08:15:00", "08:15"},
      {"2026-01-12T23:59", "23:59"},
      {"2026-01-13T08:15:00", std::nullopt},  // another day
      {"2026-01-12T24:00:00", std::nullopt},
      {"08:60", std::nullopt},
      {"8:15", std::nullopt},
      {"2026-01-12T08:15:0x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_clock_time(c.value, "2026-01-12"), c.read) << c.value;
  // date_time joins the day and the HH:MM and appends ":00", giving the same shape as the full
  // inputs accepted above.
  EXPECT_EQ(date_time("2026-01-12", "08:15"), "2026-01-12T08:15:00");
  // weekday counts Monday as 1, so the Sunday six days later, "2026-01-18", is 7.
  EXPECT_EQ(weekday("2026-01-12"), 1);  // a Monday
  EXPECT_EQ(weekday("2026-01-18"), 7);
  // A date that does not exist on the calendar gives 0 rather than a weekday.
  EXPECT_EQ(weekday("2026-02-30"), 0);
}

// Each DateWindow holds today, the slot's weekday (1 to 7, matching weekday), and the first and
// last day of the school year.
TEST(ClassSessionRules, DateWindowsOfStartSyncAndStaffStart) {
  // Today is Wednesday 2026-01-14; the slot is on Wednesdays; the year ends on 2026-07-31.
  const DateWindow wednesday{"2026-01-14", 3, "2025-09-01", "2026-07-31"};
  // Copies that differ only in slot_day let the same date pass or fail on the weekday check alone.
  DateWindow tuesday = wednesday;
  tuesday.slot_day = 2;
  DateWindow thursday = wednesday;
  thursday.slot_day = 4;
  struct Case {
    DateUse use;
    const char* date;
    DateWindow window;
    std::optional<std::string> problem;
  };
  // The cases show each use's range around today: Start allows one day either side, Sync allows up
  // to 30 days back and one day ahead, OnBehalf allows today only. "2026-01-07" on the Wednesday
  // slot fails on the range, not on the day, and a window whose year ends on "2026-01-13" refuses
  // even today.
  const std::vector<Case> cases = {
      {DateUse::Start, "2026-01-14", wednesday, std::nullopt},
      {DateUse::Start, "2026-01-13", tuesday, std::nullopt},   // yesterday
      {DateUse::Start, "2026-01-15", thursday, std::nullopt},  // tomorrow
      {DateUse::Start, "2026-01-07", wednesday, "Une séance ne peut être démarrée que le jour même (à un jour près)."},
      // Inside the window, but not the slot's day.
      {DateUse::Start, "2026-01-15", wednesday, "Ce créneau n'a pas lieu ce jour-là : il est prévu le Mercredi."},
      {DateUse::Start, "2026-01-13", wednesday, "Ce créneau n'a pas lieu ce jour-là : il est prévu le Mercredi."},
      {DateUse::Start, "2026-01-14", tuesday, "Ce créneau n'a pas lieu ce jour-là : il est prévu le Mardi."},
      {DateUse::Start, "14/01/2026", wednesday, "La date de la séance doit être au format AAAA-MM-JJ."},
      {DateUse::Sync, "2025-12-17", wednesday, std::nullopt},  // 28 days back
      {DateUse::Sync, "2025-12-10", wednesday,
       "Cette séance date de plus de 30 jours : elle ne peut plus être enregistrée."},
      {DateUse::Sync, "2026-01-15", thursday, std::nullopt},
      {DateUse::Sync, "2026-01-21", wednesday, "Une séance ne peut pas être enregistrée pour une date à venir."},
      {DateUse::Sync, "2026-01-07", {"2026-01-14", 3, "2026-01-08", "2026-07-31"},
       "Cette date est en dehors de l'année scolaire du créneau."},
      {DateUse::Start, "2026-01-14", {"2026-01-14", 3, "2025-09-01", "2026-01-13"},
       "Cette date est en dehors de l'année scolaire du créneau."},
      {DateUse::OnBehalf, "2026-01-14", wednesday, std::nullopt},
      {DateUse::OnBehalf, "2026-01-15", thursday,
       "Une séance ne peut être démarrée pour un enseignant que le jour même."},
      {DateUse::OnBehalf, "2026-01-14", thursday, "Ce créneau n'a pas lieu ce jour-là : il est prévu le Jeudi."},
  };
  // The use is streamed as its integer so a failing case can be traced back to its enum value.
  for (const auto& c : cases)
    EXPECT_EQ(date_problem(c.use, c.date, c.window), c.problem) << static_cast<int>(c.use) << " " << c.date;
}

// completion_problem takes the count of unmarked pupils, the two times and the content, and
// answers with the first problem found or none.
TEST(ClassSessionRules, ClosingNeedsEveryPupilMarkedValidTimesAndContent) {
  struct Case {
    std::size_t unmarked;
    std::optional<std::string> arrival, departure;
    const char* content;
    std::optional<std::string> problem;
  };
  // Equal arrival and departure pass, so only a departure strictly before the arrival is refused;
  // a content of whitespace alone counts as empty, and the message uses the plural from 2 unmarked
  // pupils upward.
  const std::vector<Case> cases = {
      {0, "08:00", "10:00", "Les fractions", std::nullopt},
      {0, "08:00", "08:00", "x", std::nullopt},
      {1, "08:00", "10:00", "x", "Tous les élèves doivent être marqués avant de terminer la séance (1 non marqué)."},
      {3, "08:00", "10:00", "x", "Tous les élèves doivent être marqués avant de terminer la séance (3 non marqués)."},
      {0, std::nullopt, "10:00", "x", "L'heure d'arrivée doit être renseignée au format HH:MM."},
      {0, "24:00", "10:00", "x", "L'heure d'arrivée doit être renseignée au format HH:MM."},
      {0, "08:00", "10:60", "x", "L'heure de départ doit être renseignée au format HH:MM."},
      {0, "10:01", "10:00", "x", "L'heure de départ ne peut pas précéder l'heure d'arrivée."},
      {0, "08:00", "10:00", " \n\t", "Les notions abordées doivent être renseignées."},
  };
  // The unmarked count is streamed so a failing case can be found in the table.
  for (const auto& c : cases)
    EXPECT_EQ(completion_problem(c.unmarked, c.arrival, c.departure, c.content), c.problem) << c.unmarked;
}

// merge compares a Change with the Stored session and the roster, and reports only what must be
// written, so an empty result means nothing to store.
TEST(ClassSessionRules, AChangeMergesFieldByField) {
  const std::vector<std::string> roster = {"a", "b", "c"};
  Stored base;
  base.lesson_content = "Chapitre 1";
  base.arrival = "08:05";
  // The base session marks "a" and "b" and leaves "c" unmarked, which is why closing it reports 1
  // unmarked pupil.
  base.marks = {mark("a", "present"), mark("b", "late", "08:20", "bus")};
  Stored locked = base;
  locked.arrival_locked = true;
  Stored closed = base;
  // kCompleted marks the session as closed, so every later change to it is answered with
  // AlreadyClosed.
  closed.status = kCompleted;
  Stored full = base;
  // With "c" marked absent every roster pupil has a mark, so only the times and content remain for
  // the closing checks.
  full.marks.push_back(mark("c", "absent"));

  // Default values describe an Apply that writes nothing, so each case only sets the fields it
  // expects to change.
  struct Expect {
    Merge::Outcome outcome = Merge::Outcome::Apply;
    std::string problem{};
    std::optional<std::string> content{};
    // The outer optional tells whether the field is written at all; the inner one holds the value
    // written, so writing no time is told apart from leaving the time as stored.
    std::optional<std::optional<std::string>> arrival{}, departure{};
    std::vector<Mark> upserts{};
    std::vector<std::string> ignored{};
    bool complete = false;
  };
  struct Case {
    const char* what;
    Stored stored;
    Change change;
    Expect expect;
  };
  // In the locked case the change asks for arrival 11:00 and departure 10:00, which would fail;
  // the stored 08:05 is kept, so 10:00 follows it and the closing passes.
  const std::vector<Case> cases = {
      {"nothing given changes nothing", base, {}, {}},
      {"content set when given", base, {.lesson_content = "Chapitre 2"}, {.content = "Chapitre 2"}},
      {"the same content is no change", base, {.lesson_content = "Chapitre 1"}, {}},
      {"arrival set when free", base, {.arrival = std::optional<std::string>("08:10")},
       {.arrival = std::optional<std::string>("08:10")}},
      {"arrival ignored when locked", locked, {.arrival = std::optional<std::string>("09:00")}, {}},
      {"departure set even when the arrival is locked", locked, {.departure = std::optional<std::string>("10:00")},
       {.departure = std::optional<std::string>("10:00")}},
      {"marks upserted per pupil; others keep theirs", base,
       {.marks = {mark("c", "absent"), mark("a", "present")}}, {.upserts = {mark("c", "absent")}}},
      {"a comment left out keeps the written one", base, {.marks = {mark("b", "late", "08:20")}}, {}},
      {"a late time goes with late only", base, {.marks = {mark("b", "present", "08:20")}},
       {.upserts = {mark("b", "present", std::nullopt, "bus")}}},
      {"the last mark of a pupil wins", base, {.marks = {mark("c", "absent"), mark("c", "present")}},
       {.upserts = {mark("c", "present")}}},
      {"a pupil off the roster is left aside and reported", base, {.marks = {mark("z", "present")}},
       {.ignored = {"z"}}},
      {"a pupil off the roster refuses a strict change", base,
       {.marks = {mark("z", "present")}, .strict_roster = true},
       {.outcome = Merge::Outcome::Refused, .problem = "Cet élève ne fait pas partie de l'appel de cette séance."}},
      {"an unknown status is refused", base, {.marks = {mark("a", "unmarked")}},
       {.outcome = Merge::Outcome::Refused, .problem = "Le statut d'un élève doit être présent, absent ou en retard."}},
      {"a completed session is untouched", closed,
       {.lesson_content = "autre", .marks = {mark("c", "absent")}, .complete = true},
       {.outcome = Merge::Outcome::AlreadyClosed}},
      {"closing with a pupil unmarked is refused", base,
       {.departure = std::optional<std::string>("10:00"), .complete = true},
       {.outcome = Merge::Outcome::Refused,
        .problem = "Tous les élèves doivent être marqués avant de terminer la séance (1 non marqué)."}},
      {"closing checks the merged session", base,
       {.departure = std::optional<std::string>("10:00"), .marks = {mark("c", "absent")}, .complete = true},
       {.departure = std::optional<std::string>("10:00"), .upserts = {mark("c", "absent")}, .complete = true}},
      {"closing without a departure is refused", full, {.complete = true},
       {.outcome = Merge::Outcome::Refused, .problem = "L'heure de départ doit être renseignée au format HH:MM."}},
      {"a locked arrival counts for the closing checks", [&] { Stored s = full; s.arrival_locked = true; return s; }(),
       {.arrival = std::optional<std::string>("11:00"), .departure = std::optional<std::string>("10:00"),
        .complete = true},
       {.departure = std::optional<std::string>("10:00"), .complete = true}},
      {"clearing the content blocks the closing", full,
       {.lesson_content = "  ", .departure = std::optional<std::string>("10:00"), .complete = true},
       {.outcome = Merge::Outcome::Refused, .problem = "Les notions abordées doivent être renseignées."}},
  };
  for (const auto& c : cases) {
    // The same roster of "a", "b" and "c" is used for every case.
    Merge m = merge(c.stored, roster, c.change);
    EXPECT_EQ(m.outcome, c.expect.outcome) << c.what;
    EXPECT_EQ(m.problem, c.expect.problem) << c.what;
    // Only an Apply outcome carries fields to compare; refused and already closed sessions are
    // judged by outcome and problem alone.
    if (m.outcome != Merge::Outcome::Apply) continue;
    EXPECT_EQ(m.lesson_content, c.expect.content) << c.what;
    EXPECT_EQ(m.arrival, c.expect.arrival) << c.what;
    EXPECT_EQ(m.departure, c.expect.departure) << c.what;
    EXPECT_EQ(m.upserts, c.expect.upserts) << c.what;
    EXPECT_EQ(m.ignored_students, c.expect.ignored) << c.what;
    EXPECT_EQ(m.complete, c.expect.complete) << c.what;
  }
}

// session_hours takes the slot's start and end in minutes after midnight, here 480 and 600 for
// 08:00 to 10:00.
TEST(ClassSessionRules, HoursAndPeriods) {
  struct Hours {
    std::optional<std::string> arrival, departure;
    double hours;
  };
  // 08:10 to 09:55 is 105 minutes, which is 1.75 hours; a missing time or a departure before the
  // arrival falls back to the whole slot of 120 minutes, which is 2.0 hours.
  const std::vector<Hours> hours = {
      {"08:10", "09:55", 1.75},
      {std::nullopt, "09:55", 2.0},  // the slot: 08:00-10:00
      {"08:10", std::nullopt, 2.0},
      {"10:00", "09:00", 2.0},
  };
  for (const auto& h : hours) EXPECT_DOUBLE_EQ(session_hours(h.arrival, h.departure, 480, 600), h.hours);

  struct Period {
    const char* from;
    const char* to;
    std::optional<std::string> problem;
  };
  // The period from the first case is the longest one allowed; one day more is refused, and start
  // and end may not be in reverse order.
  const std::vector<Period> periods = {
      {"2026-01-01", "2026-03-03", std::nullopt},  // 62 days
      {"2026-01-01", "2026-03-04", "La période demandée ne peut pas dépasser 62 jours."},
      {"2026-01-02", "2026-01-01", "La date de début doit précéder la date de fin."},
      {"2026-01-01", "demain", "Les dates de début et de fin doivent être au format AAAA-MM-JJ."},
  };
  for (const auto& p : periods) EXPECT_EQ(period_problem(p.from, p.to, kMaxListDays), p.problem) << p.to;
  EXPECT_EQ(start_check_label("started_by_staff"), "Démarrée par le personnel");
  // A code without a label is returned as given.
  EXPECT_EQ(start_check_label("inconnu"), "inconnu");
}

}  // namespace class_sessions_rules_test
