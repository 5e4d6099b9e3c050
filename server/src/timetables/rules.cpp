/*
 * Checks timetable input and the clashes of a new slot, working only on values already in memory.
 * parse_time and format_time convert between HH:MM text and minutes since midnight, and overlaps,
 * hours_between and find_clash work on those minutes. schedule_problem and joint_problem each
 * return the first French message whose check fails. find_clash scans the live slots it is given
 * and reports a teacher clash before any class clash.
 */
#include "timetables/rules.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace norvane::timetables {

namespace {
bool digit(char c) { return c >= '0' && c <= '9'; }

// Builds the day-and-hours phrase used in clash messages: day 1, 480, 570 gives "le Lundi de 08:00
// à 09:30".
std::string hours_text(int day, int start, int end) {
  return "le " + day_label(day) + " de " + format_time(start) + " à " + format_time(end);
}
}  // namespace

std::optional<int> parse_time(std::string_view text) {
  if (text.size() != 5 || text[2] != ':' || !digit(text[0]) || !digit(text[1]) || !digit(text[3]) || !digit(text[4]))
    return std::nullopt;
  // Every character was checked as a digit just above, so subtracting '0' gives its value: "08:30"
  // gives 8 and 30.
  int hours = (text[0] - '0') * 10 + (text[1] - '0');
  int minutes = (text[3] - '0') * 10 + (text[4] - '0');
  if (hours > 23 || minutes > 59) return std::nullopt;
  return hours * 60 + minutes;
}

std::string format_time(int minutes) {
  char out[8];
  // The hour field is taken modulo 100 so it stays at two digits for non-negative input, which
  // "HH:MM" plus the terminator fits in eight chars; 1500 prints "25:00".
  std::snprintf(out, sizeof out, "%02d:%02d", (minutes / 60) % 100, minutes % 60);
  return out;
}

bool valid_day(std::int64_t day) { return day >= 1 && day <= 7; }

std::string day_label(int day) {
  static const std::array<const char*, 7> labels = {"Lundi", "Mardi", "Mercredi", "Jeudi",
                                                    "Vendredi", "Samedi", "Dimanche"};
  // Checked before indexing because labels has seven entries; day 0 or 8 returns the empty string
  // instead of reading outside the array.
  if (!valid_day(day)) return "";
  return labels[static_cast<std::size_t>(day - 1)];
}

double hours_between(int start_minute, int end_minute) { return (end_minute - start_minute) / 60.0; }

// The first failing check wins, in this order: day, start format, end format, then order; equal
// times are refused too, so "08:00" to "08:00" gives kEndBeforeStart.
std::optional<std::string> schedule_problem(std::int64_t day, std::string_view start, std::string_view end) {
  if (!valid_day(day)) return "Le jour de la semaine doit être compris entre 1 (lundi) et 7 (dimanche).";
  auto from = parse_time(start), to = parse_time(end);
  if (!from) return "L'heure de début doit être au format HH:MM.";
  if (!to) return "L'heure de fin doit être au format HH:MM.";
  if (*to <= *from) return kEndBeforeStart;
  return std::nullopt;
}

std::optional<std::string> joint_problem(const std::string& host_classroom_id,
                                         const std::optional<std::string>& group_id,
                                         const std::vector<std::string>& guest_classroom_ids) {
  // With no guests the slot is not a joint course, so a group is allowed and nothing else is
  // checked.
  if (guest_classroom_ids.empty()) return std::nullopt;
  if (group_id) return "Un cours commun concerne des classes entières : il ne peut pas viser un groupe.";
  // Each guest is compared with the host before the duplicate search, so a host id repeated among
  // the guests gets the host message.
  for (std::size_t i = 0; i < guest_classroom_ids.size(); ++i) {
    if (guest_classroom_ids[i] == host_classroom_id)
      return "La classe du créneau ne peut pas figurer parmi les classes du cours commun.";
    // Searches only the guests before index i: for {"a","b","a"}, at i = 2 it finds "a" at index 0
    // and returns the duplicate message.
    if (std::find(guest_classroom_ids.begin(), guest_classroom_ids.begin() + static_cast<std::ptrdiff_t>(i),
                  guest_classroom_ids[i]) != guest_classroom_ids.begin() + static_cast<std::ptrdiff_t>(i))
      return "Une classe figure deux fois dans le cours commun.";
  }
  return std::nullopt;
}

std::optional<std::int64_t> kept_hourly_rate(const std::optional<std::string>& contract_type,
                                             std::optional<std::int64_t> rate) {
  // No contract type, or any type other than exactly "vacataire", drops the rate even when one was
  // sent.
  if (!contract_type || *contract_type != "vacataire") return std::nullopt;
  return rate;
}

std::optional<std::int64_t> parse_hourly_rate(std::string_view text) {
  // At most 12 digits keeps the value below 10^12, well inside std::int64_t, so the loop cannot
  // overflow; a sign, space or decimal point fails the digit check.
  if (text.empty() || text.size() > 12) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (!digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool overlaps(int day_a, int start_a, int end_a, int day_b, int start_b, int end_b) {
  // Strict comparisons let touching slots coexist: 480–540 and 540–600 give 540 < 540, which is
  // false, so there is no overlap.
  return day_a == day_b && start_a < end_b && start_b < end_a;
}

std::optional<Clash> find_clash(const NewSlot& slot, const std::vector<WeekSlot>& live) {
  auto meets = [&](const WeekSlot& s) { return overlaps(slot.day, slot.start, slot.end, s.day, s.start, s.end); };
  // The teacher: a guest slot has its host's hours, so the host stands for the lesson.
  for (const auto& s : live)
    if (s.membership_id == slot.membership_id && !s.host_slot_id && meets(s))
      return Clash{Clash::Kind::Teacher, s.id,
                   "L'enseignant a déjà un cours " + hours_text(s.day, s.start, s.end) + " (classe " +
                       s.classroom_name + ")."};

  // Each class the lesson reaches, host first; only the host's lesson may target a group.
  struct Reached {
    const std::string* id;
    const std::string* name;
    const std::optional<std::string>* group;
    const std::string* group_name;
  };
  // Every guest entry points at this empty optional and empty name, so a guest class is always
  // treated as a whole-class lesson.
  static const std::optional<std::string> whole_class;
  static const std::string no_name;
  // The host entry comes first, so a clash in the host class is reported before any clash in a
  // guest class.
  std::vector<Reached> reached = {{&slot.classroom_id, &slot.classroom_name, &slot.group_id, &slot.group_name}};
  for (const auto& g : slot.guests) reached.push_back({&g.classroom_id, &g.classroom_name, &whole_class, &no_name});
  for (const auto& r : reached)
    for (const auto& s : live) {
      if (s.classroom_id != *r.id || !meets(s)) continue;
      // Example: a new group A slot 08:00–10:00 against a live group B slot 09:00–10:00 in the
      // same class is skipped; against group A it is a Group clash.
      const bool both_groups = r.group->has_value() && s.group_id.has_value();
      if (both_groups && **r.group != *s.group_id) continue;  // two different groups
      const std::string when = hours_text(s.day, s.start, s.end);
      if (both_groups)
        return Clash{Clash::Kind::Group, s.id,
                     "Le groupe " + s.group_name + " de la classe " + *r.name + " a déjà un cours " + when + "."};
      // Reached only when at most one side has a group; here the live slot is a group's and the
      // new one is for the whole class.
      if (s.group_id)
        return Clash{Clash::Kind::Classroom, s.id,
                     "La classe " + *r.name + " a déjà un cours pour le groupe " + s.group_name + " " + when +
                         " : un cours de la classe entière ne peut pas le chevaucher."};
      // The remaining case is a live whole-class slot, which blocks any new slot of that class,
      // whether for a group or not.
      return Clash{Clash::Kind::Classroom, s.id, "La classe " + *r.name + " a déjà un cours " + when + "."};
    }
  return std::nullopt;
}

}  // namespace norvane::timetables
