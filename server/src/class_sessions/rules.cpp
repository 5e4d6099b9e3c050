/*
 * Implements the session rules that need no database: reading and rebuilding the times the API
 * carries, checking dates, list periods and completion, and merging a requested change into a
 * stored session. merge is the centre: it checks each given mark against the roster, skips marks
 * and fields equal to what is stored, and when closing is asked it passes the merged marks, times
 * and content to completion_problem. Every check returns a French message on refusal and nullopt
 * when the input passes. Weekday and day-distance checks rest on dates::day_number, whose day 0 is
 * taken as a Thursday.
 */
#include "class_sessions/rules.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "timetables/rules.hpp"
#include "util/dates.hpp"

namespace norvane::class_sessions {

namespace {
// True for an empty view as well, so empty lesson content counts as blank; only space, tab,
// newline and carriage return are treated as blank.
bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}
}  // namespace

// With day 0 as Thursday: (0 + 3) % 7 + 1 = 4. The second "+ 7) % 7" keeps days before 1970 in
// range, since C++ % can be negative: day -4 gives -1 → 6 → 7, a Sunday.
int weekday(std::string_view date) {
  auto n = dates::day_number(date);
  if (!n) return 0;
  // 1970-01-01 was a Thursday.
  return static_cast<int>(((*n + 3) % 7 + 7) % 7) + 1;
}

std::optional<std::string> read_clock_time(std::string_view value, std::string_view session_date) {
  std::string_view hhmm = value;
  // Only a value longer than ten characters with 'T' at index 10 is read as date plus time, and
  // its date part must equal session_date exactly; anything else goes to parse_time as it is.
  if (value.size() > 10 && value[10] == 'T') {
    if (value.substr(0, 10) != session_date) return std::nullopt;
    hhmm = value.substr(11);
    // Eight characters means HH:MM:SS: the seconds are checked for shape and then dropped, so
    // "2026-01-12T08:15:30" reads as "08:15". Other lengths, such as "08:15", are passed on
    // unchanged.
    if (hhmm.size() == 8) {
      if (hhmm[5] != ':' || !std::isdigit(static_cast<unsigned char>(hhmm[6])) ||
          !std::isdigit(static_cast<unsigned char>(hhmm[7])))
        return std::nullopt;
      hhmm = hhmm.substr(0, 5);
    }
  }
  if (!timetables::parse_time(hhmm)) return std::nullopt;
  return std::string(hhmm);
}

// Always writes ":00" seconds, whatever seconds read_clock_time dropped.
std::string date_time(std::string_view session_date, std::string_view hhmm) {
  return std::string(session_date) + "T" + std::string(hhmm) + ":00";
}

bool is_mark_status(std::string_view status) {
  return status == "present" || status == "absent" || status == "late";
}

// Checks run in order: the date's format, the school's today, the window for `use`, the weekday,
// then the academic year. With today as day 100, Start accepts days 99 to 101, and Sync accepts 70
// to 101.
std::optional<std::string> date_problem(DateUse use, std::string_view date, const DateWindow& w) {
  auto day = dates::day_number(date);
  if (!day) return "La date de la séance doit être au format AAAA-MM-JJ.";
  auto today = dates::day_number(w.today);
  if (!today) return "La date du jour de l'établissement est inconnue.";
  switch (use) {
    case DateUse::Start:
      if (*day < *today - 1 || *day > *today + 1)
        return "Une séance ne peut être démarrée que le jour même (à un jour près).";
      break;
    case DateUse::Sync:
      if (*day > *today + 1) return "Une séance ne peut pas être enregistrée pour une date à venir.";
      if (*day < *today - kSyncDaysBack)
        return "Cette séance date de plus de " + std::to_string(kSyncDaysBack) +
               " jours : elle ne peut plus être enregistrée.";
      break;
    case DateUse::OnBehalf:
      if (*day != *today) return "Une séance ne peut être démarrée pour un enseignant que le jour même.";
      break;
  }
  if (weekday(date) != w.slot_day)
    return "Ce créneau n'a pas lieu ce jour-là : il est prévu le " + timetables::day_label(w.slot_day) + ".";
  // Compared as strings, which orders YYYY-MM-DD dates by date; both year bounds are inclusive.
  if (date < std::string_view(w.year_start) || date > std::string_view(w.year_end))
    return "Cette date est en dehors de l'année scolaire du créneau.";
  return std::nullopt;
}

std::optional<std::string> completion_problem(std::size_t unmarked, const std::optional<std::string>& arrival,
                                              const std::optional<std::string>& departure,
                                              std::string_view lesson_content) {
  // The unmarked count is checked first, so it is the message shown even when the times or content
  // are also missing.
  if (unmarked > 0)
    return "Tous les élèves doivent être marqués avant de terminer la séance (" + std::to_string(unmarked) +
           (unmarked > 1 ? " non marqués)." : " non marqué).");
  auto from = arrival ? timetables::parse_time(*arrival) : std::nullopt;
  auto to = departure ? timetables::parse_time(*departure) : std::nullopt;
  if (!from) return "L'heure d'arrivée doit être renseignée au format HH:MM.";
  if (!to) return "L'heure de départ doit être renseignée au format HH:MM.";
  // Equal arrival and departure pass.
  if (*from > *to) return "L'heure de départ ne peut pas précéder l'heure d'arrivée.";
  if (blank(lesson_content)) return "Les notions abordées doivent être renseignées.";
  return std::nullopt;
}

Merge merge(const Stored& stored, const std::vector<std::string>& roster, const Change& change) {
  Merge m;
  // A closed session answers AlreadyClosed before any mark is checked, so even an invalid change
  // on it is not refused.
  if (stored.status != kInProgress) {
    m.outcome = Merge::Outcome::AlreadyClosed;
    return m;
  }
  // A refusal is a fresh Merge, dropping any upserts or ignored pupils gathered so far.
  auto refuse = [&](std::string message) {
    Merge r;
    r.outcome = Merge::Outcome::Refused;
    r.problem = std::move(message);
    return r;
  };

  // Starts from the stored marks and takes in each accepted mark, so the completion check further
  // down counts the merged roll call.
  std::map<std::string, Mark> marks;
  for (const auto& mark : stored.marks) marks[mark.student_id] = mark;
  auto on_roster = [&](const std::string& id) { return std::find(roster.begin(), roster.end(), id) != roster.end(); };
  for (const auto& given : change.marks) {
    if (!is_mark_status(given.status)) return refuse("Le statut d'un élève doit être présent, absent ou en retard.");
    if (given.late_time && !timetables::parse_time(*given.late_time))
      return refuse("L'heure d'arrivée d'un élève en retard doit être au format HH:MM.");
    // Off-roster pupils either refuse the whole change or are listed once in ignored_students and
    // skipped.
    if (!on_roster(given.student_id)) {
      if (change.strict_roster) return refuse("Cet élève ne fait pas partie de l'appel de cette séance.");
      if (std::find(m.ignored_students.begin(), m.ignored_students.end(), given.student_id) ==
          m.ignored_students.end())
        m.ignored_students.push_back(given.student_id);
      continue;
    }
    Mark next = given;
    if (next.status != "late") next.late_time.reset();
    auto it = marks.find(next.student_id);
    // A comment left out keeps the one already written.
    if (!next.comment && it != marks.end()) next.comment = it->second.comment;
    // The defaulted == compares all four fields. Comparing with the map, not the stored list, lets
    // a second mark of one pupil that restores the stored value still replace the first upsert.
    if (it != marks.end() && it->second == next) continue;
    marks[next.student_id] = next;
    // A later mark of the same pupil in one change replaces the earlier one.
    std::erase_if(m.upserts, [&](const Mark& u) { return u.student_id == next.student_id; });
    m.upserts.push_back(next);
  }

  std::string content = stored.lesson_content;
  if (change.lesson_content && *change.lesson_content != stored.lesson_content) {
    m.lesson_content = change.lesson_content;
    content = *change.lesson_content;
  }
  auto arrival = stored.arrival, departure = stored.departure;
  // The inner optional may be nullopt, which clears the time; a locked arrival ignores both a new
  // value and a clear. Departure has no lock.
  if (change.arrival && !stored.arrival_locked && *change.arrival != stored.arrival) {
    m.arrival = change.arrival;
    arrival = *change.arrival;
  }
  if (change.departure && *change.departure != stored.departure) {
    m.departure = change.departure;
    departure = *change.departure;
  }
  if (change.complete) {
    // Only roster pupils are counted; stored marks of pupils no longer on the roster neither fill
    // nor raise the count.
    std::size_t unmarked = 0;
    for (const auto& id : roster)
      if (!marks.count(id)) ++unmarked;
    if (auto problem = completion_problem(unmarked, arrival, departure, content)) return refuse(*problem);
    m.complete = true;
  }
  return m;
}

double session_hours(const std::optional<std::string>& arrival, const std::optional<std::string>& departure,
                     int scheduled_start_minute, int scheduled_end_minute) {
  auto from = arrival ? timetables::parse_time(*arrival) : std::nullopt;
  auto to = departure ? timetables::parse_time(*departure) : std::nullopt;
  // The times are compared and subtracted in parse_time's units and divided by 60, as the
  // scheduled minutes are; 480 to 570 gives 1.5 hours. A departure before the arrival falls back
  // to the schedule.
  if (from && to && *to >= *from) return (*to - *from) / 60.0;
  // A scheduled end before its start counts as 0 hours rather than negative.
  return std::max(0, scheduled_end_minute - scheduled_start_minute) / 60.0;
}

std::string start_check_label(std::string_view status) {
  static const std::pair<std::string_view, const char*> labels[] = {
      {"not_checked", "Non vérifiée"},
      {"qr_verified", "QR vérifié"},
      {"started_by_staff", "Démarrée par le personnel"},
      {"out_of_zone", "Hors de l'établissement"},
      {"gps_unavailable", "Position indisponible"},
      {"offline_unverified", "Hors-ligne, non vérifiée"},
      {"qr_verified_out_of_zone", "QR vérifié, hors de l'établissement"},
      {"qr_verified_no_gps", "QR vérifié, sans position"},
  };
  for (const auto& [s, label] : labels)
    if (s == status) return label;
  return std::string(status);
}

std::optional<std::string> period_problem(std::string_view from, std::string_view to, int max_days) {
  auto a = dates::day_number(from), b = dates::day_number(to);
  if (!a || !b) return "Les dates de début et de fin doivent être au format AAAA-MM-JJ.";
  if (*a > *b) return "La date de début doit précéder la date de fin.";
  // Both ends count: from == to is one day, so with max_days 62, days 10 to 71 pass and 10 to 72
  // are refused.
  if (*b - *a + 1 > max_days)
    return "La période demandée ne peut pas dépasser " + std::to_string(max_days) + " jours.";
  return std::nullopt;
}

}  // namespace norvane::class_sessions
