#pragma once
// The rules of the weekly timetable that need no database: times written HH:MM, the days
// of the week, and whether a new slot may take its place among the live slots of its
// week. Assignments, class sessions and payroll all read them from here.
//
// A slot is one teacher teaching one course to a class or to one of its groups, on a day
// (1 Monday … 7 Sunday) from a start to an end minute. A joint course is one host slot
// plus one guest slot per guest class, all at the same hours with the same teacher: one
// lesson, counted once for the teacher.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::timetables {

// "08:30" → 510 minutes since midnight; nullopt unless exactly HH:MM with HH 00-23 and
// MM 00-59.
std::optional<int> parse_time(std::string_view text);
// 510 → "08:30".
std::string format_time(int minutes);
bool valid_day(std::int64_t day);
// "Lundi" … "Dimanche"; empty outside 1-7.
std::string day_label(int day);
// The slot's length in hours (1.5 for 90 minutes).
double hours_between(int start_minute, int end_minute);

inline constexpr const char* kEndBeforeStart = "L'heure de fin doit être après l'heure de début";

// The French message refusing a day and two times as the user sent them, or nullopt.
std::optional<std::string> schedule_problem(std::int64_t day, std::string_view start, std::string_view end);

// The French message refusing the shape of a joint course, or nullopt: no guest classes
// with a group, the host class not among its guests, no guest class twice.
std::optional<std::string> joint_problem(const std::string& host_classroom_id,
                                         const std::optional<std::string>& group_id,
                                         const std::vector<std::string>& guest_classroom_ids);

// An hourly rate is kept only for a teacher paid by the hour (vacataire).
std::optional<std::int64_t> kept_hourly_rate(const std::optional<std::string>& contract_type,
                                             std::optional<std::int64_t> rate);
// A rate sent as text: whole francs, zero or more ("3000"); nullopt otherwise.
std::optional<std::int64_t> parse_hourly_rate(std::string_view text);

// A live slot of the week, with the names its clash messages show.
struct WeekSlot {
  std::string id;
  std::string membership_id;
  std::string classroom_id;
  std::string classroom_name;  // the class's full name
  std::optional<std::string> group_id;
  std::string group_name;  // when group_id is set
  std::optional<std::string> host_slot_id;  // set on a guest slot
  int day = 0;
  int start = 0;  // minutes since midnight
  int end = 0;
};

// The slot asked for: one teacher, the host class (with its group, or the whole class)
// and the guest classes of a joint course.
struct NewSlot {
  std::string membership_id;
  std::string classroom_id;
  std::string classroom_name;
  std::optional<std::string> group_id;
  std::string group_name;
  struct Guest {
    std::string classroom_id;
    std::string classroom_name;
  };
  std::vector<Guest> guests;
  int day = 0;
  int start = 0;
  int end = 0;
};

// Two slots of one day overlap when each starts before the other ends: a slot may start
// the minute the previous one ends.
bool overlaps(int day_a, int start_a, int end_a, int day_b, int start_b, int end_b);

struct Clash {
  enum class Kind { Teacher, Classroom, Group };
  Kind kind;
  std::string slot_id;  // the live slot in the way
  std::string message;  // French, naming the class, the day and the hours
};

// The first live slot the new one may not overlap, or nullopt:
//   - the teacher teaches one lesson at a time (a joint course is one lesson);
//   - in each class it reaches (the host class, then each guest class), a whole-class
//     slot overlaps nothing of that class, and a group's slot overlaps neither the
//     class's whole-class slots nor the same group's slots; two different groups may
//     have lessons at the same hours.
std::optional<Clash> find_clash(const NewSlot& slot, const std::vector<WeekSlot>& live);

}  // namespace norvane::timetables
