// The timetable's pure rules: times, days, joint courses, hourly rates and the overlap
// decisions, on a small week of one school.
#include <gtest/gtest.h>

#include "timetables/rules.hpp"

namespace timetables_rules_test {

using namespace norvane::timetables;

TEST(TimetableRules, TimesAreHoursAndMinutes) {
  struct Case {
    const char* text;
    std::optional<int> minutes;
  };
  const std::vector<Case> cases = {
      {"00:00", 0},         {"08:30", 510},         {"23:59", 1439},        {"24:00", std::nullopt},
      {"08:60", std::nullopt}, {"8:30", std::nullopt}, {"08h30", std::nullopt}, {"08:30:00", std::nullopt},
      {"", std::nullopt},   {"ab:cd", std::nullopt}, {" 8:30", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_time(c.text), c.minutes) << c.text;
    if (c.minutes) {
      EXPECT_EQ(format_time(*c.minutes), c.text);
    }
  }
}

// Equal start and end is refused with the same message as an earlier end, so the end must be
// strictly later: 07:00 to 07:01, one minute, is the shortest slot accepted.
TEST(TimetableRules, ScheduleNeedsADayOfTheWeekAndAnEndAfterTheStart) {
  struct Case {
    std::int64_t day;
    const char* start;
    const char* end;
    std::optional<std::string> problem;
  };
  const std::string bad_day = "Le jour de la semaine doit être compris entre 1 (lundi) et 7 (dimanche).";
  const std::vector<Case> cases = {
      {1, "08:00", "10:00", std::nullopt},
      {7, "07:00", "07:01", std::nullopt},
      {0, "08:00", "10:00", bad_day},
      {8, "08:00", "10:00", bad_day},
      {3, "10:00", "10:00", kEndBeforeStart},
      {3, "10:00", "09:00", kEndBeforeStart},
      {3, "8:00", "09:00", "L'heure de début doit être au format HH:MM."},
      {3, "08:00", "9h", "L'heure de fin doit être au format HH:MM."},
  };
  // schedule_problem gives nothing for an acceptable slot and the French message otherwise; the
  // cases with day 0 and day 8 have valid times, so only the day range (1 to 7) can refuse them.
  for (const auto& c : cases) EXPECT_EQ(schedule_problem(c.day, c.start, c.end), c.problem) << c.day << c.start << c.end;
  EXPECT_EQ(day_label(1), "Lundi");
  EXPECT_EQ(day_label(7), "Dimanche");
  EXPECT_EQ(day_label(8), "");
  // 480 to 570 minutes is 90 minutes, so 1.5 hours.
  EXPECT_DOUBLE_EQ(hours_between(8 * 60, 9 * 60 + 30), 1.5);
}

// Only whether a problem is reported is checked, not its text. The host class is always "a", so
// naming "a" among the guests is refused, and a group and guest classes cannot be combined.
TEST(TimetableRules, JointCoursesJoinWholeClassesOtherThanTheHost) {
  struct Case {
    const char* what;
    std::optional<std::string> group;
    std::vector<std::string> guests;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"no guest", std::nullopt, {}, false},
      {"a group without guests", std::string("g1"), {}, false},
      {"two guest classes", std::nullopt, {"b", "c"}, false},
      {"guests with a group", std::string("g1"), {"b"}, true},
      {"the host among its guests", std::nullopt, {"b", "a"}, true},
      {"a guest twice", std::nullopt, {"b", "c", "b"}, true},
  };
  // The host class id "a" is passed before the optional group and the guest list.
  for (const auto& c : cases) EXPECT_EQ(joint_problem("a", c.group, c.guests).has_value(), c.refused) << c.what;
}

// A rate survives only when the contract is exactly "vacataire" and a rate was sent; any other
// contract, or none, drops a sent rate.
TEST(TimetableRules, HourlyRateIsKeptForVacatairesOnly) {
  struct Case {
    std::optional<std::string> contract;
    std::optional<std::int64_t> sent;
    std::optional<std::int64_t> kept;
  };
  const std::vector<Case> cases = {
      {std::string("vacataire"), 3000, 3000},
      {std::string("vacataire"), std::nullopt, std::nullopt},
      {std::string("permanent"), 3000, std::nullopt},
      {std::string("ape"), 3000, std::nullopt},
      {std::nullopt, 3000, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(kept_hourly_rate(c.contract, c.sent), c.kept) << c.contract.value_or("-");
  struct Text {
    const char* text;
    std::optional<std::int64_t> rate;
  };
  // parse_hourly_rate accepts plain non-negative whole numbers such as "3000" or "0"; decimals,
  // signs, exponents, empty text and the thirteen-digit value all give nothing.
  for (const auto& t : std::vector<Text>{{"3000", 3000}, {"0", 0}, {"3000.5", std::nullopt}, {"-5", std::nullopt},
                                         {"", std::nullopt}, {"1e3", std::nullopt}, {"9999999999999", std::nullopt}})
    EXPECT_EQ(parse_hourly_rate(t.text), t.rate) << t.text;
}

namespace {
// Monday in one school: teacher T1 teaches 6e A (whole class) 08:00-10:00, 6e B's group G1
// 10:00-12:00, and a joint course hosted by 5e A with 4e A as its guest 14:00-16:00.
std::vector<WeekSlot> monday() {
  // Every slot is put on day 1 with whole hours; host carries the id of the hosting slot, so s4 is
  // the guest side of joint course s3 and shares its hours.
  auto slot = [](const char* id, const char* teacher, const char* cls, const char* cls_name,
                 std::optional<std::string> group, const char* group_name, std::optional<std::string> host, int start,
                 int end) {
    // Hours become minutes here: 8 to 10 gives 480 to 600.
    return WeekSlot{id, teacher, cls, cls_name, group, group_name, host, 1, start * 60, end * 60};
  };
  return {
      slot("s1", "T1", "6A", "Sixième A", std::nullopt, "", std::nullopt, 8, 10),
      slot("s2", "T1", "6B", "Sixième B", std::string("G1"), "Groupe 1", std::nullopt, 10, 12),
      slot("s3", "T1", "5A", "Cinquième A", std::nullopt, "", std::nullopt, 14, 16),
      slot("s4", "T1", "4A", "Quatrième A", std::nullopt, "", std::string("s3"), 14, 16),
  };
}

// The class id doubles as its name, so clash messages name the new lesson's class by its id.
NewSlot lesson(const char* teacher, const char* cls, std::optional<std::string> group, int start, int end,
               std::vector<NewSlot::Guest> guests = {}, int day = 1) {
  NewSlot s;
  s.membership_id = teacher;
  s.classroom_id = cls;
  s.classroom_name = cls;
  s.group_id = group;
  // A whole-class lesson gets an empty group name.
  s.group_name = group.value_or("");
  s.guests = std::move(guests);
  s.day = day;
  s.start = start;
  s.end = end;
  return s;
}
}  // namespace

TEST(TimetableRules, OverlapsAreRefusedForTheTeacherTheClassAndTheGroup) {
  using Kind = Clash::Kind;
  struct Case {
    const char* what;
    NewSlot slot;
    std::optional<Kind> kind;
    std::string with;  // the slot in the way
  };
  const int h = 60;
  // Slots are half-open: 12:00-14:00 only touches s2 (ending 12:00) and s3 (starting 14:00) and
  // passes. 15:00-17:00 overlaps both s3 and its guest s4 for T1, but the clash must name the host
  // s3. A group G9 over the whole of 6A, and the whole of 6B over its group G1, are class clashes,
  // while groups G1 and G2 of 6B may share hours.
  const std::vector<Case> cases = {
      {"teacher busy elsewhere", lesson("T1", "3A", std::nullopt, 9 * h, 11 * h), Kind::Teacher, "s1"},
      {"teacher: touching edges are fine", lesson("T1", "3A", std::nullopt, 12 * h, 14 * h), std::nullopt, ""},
      {"teacher: another day is fine", lesson("T1", "3A", std::nullopt, 9 * h, 11 * h, {}, 2), std::nullopt, ""},
      {"teacher: a joint lesson counts once, named by its host",
       lesson("T1", "3A", std::nullopt, 15 * h, 17 * h), Kind::Teacher, "s3"},
      {"class: whole-class slot over another teacher's whole class",
       lesson("T2", "6A", std::nullopt, 9 * h, 9 * h + 30), Kind::Classroom, "s1"},
      {"class: a group over the whole class", lesson("T2", "6A", std::string("G9"), 8 * h, 9 * h), Kind::Classroom,
       "s1"},
      {"class: the whole class over one of its groups", lesson("T2", "6B", std::nullopt, 11 * h, 13 * h),
       Kind::Classroom, "s2"},
      {"group: the same group twice", lesson("T2", "6B", std::string("G1"), 11 * h, 12 * h), Kind::Group, "s2"},
      {"group: two different groups may overlap", lesson("T2", "6B", std::string("G2"), 10 * h, 12 * h),
       std::nullopt, ""},
      {"class: the guest class of a joint course is busy too", lesson("T2", "4A", std::nullopt, 15 * h, 16 * h),
       Kind::Classroom, "s4"},
      {"joint: each guest class is checked", lesson("T2", "3A", std::nullopt, 9 * h, 10 * h, {{"6A", "6A"}}),
       Kind::Classroom, "s1"},
      {"joint: a guest class's groups are busy for a whole-class lesson",
       lesson("T2", "3A", std::nullopt, 11 * h, 12 * h, {{"2A", "2A"}, {"6B", "6B"}}), Kind::Classroom, "s2"},
      {"joint: free classes at free hours", lesson("T2", "3A", std::nullopt, 16 * h, 18 * h, {{"6A", "6A"}, {"5A", "5A"}}),
       std::nullopt, ""},
      {"another class at the same hours with another teacher", lesson("T2", "3A", std::nullopt, 8 * h, 10 * h),
       std::nullopt, ""},
  };
  const auto week = monday();
  for (const auto& c : cases) {
    // The result carries the clash kind, the id of the slot in the way and a message, or nothing.
    auto clash = find_clash(c.slot, week);
    // ASSERT stops the test when presence differs, so *c.kind below is never read from an empty
    // optional.
    ASSERT_EQ(clash.has_value(), c.kind.has_value()) << c.what;
    if (!clash) continue;
    EXPECT_EQ(clash->kind, *c.kind) << c.what;
    EXPECT_EQ(clash->slot_id, c.with) << c.what;
    // Every week slot is on day 1, whose label is "Lundi", so each message must name it.
    EXPECT_NE(clash->message.find("Lundi"), std::string::npos) << c.what << ": " << clash->message;
  }
  // 09:00-11:00 in 6A overlaps s1 (08:00-10:00); the message gives the existing slot's hours, not
  // the new lesson's, and "6A" rather than the week's "Sixième A".
  auto named = find_clash(lesson("T2", "6A", std::nullopt, 9 * h, 11 * h), week);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->message, "La classe 6A a déjà un cours le Lundi de 08:00 à 10:00.");
}

}  // namespace timetables_rules_test
