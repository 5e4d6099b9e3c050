#pragma once
// The rules of class sessions that need no database: the times a session carries, the
// dates a session may be started or synchronised for, how a change (an online PATCH or
// an offline session replayed by the device's queue) merges into the stored session,
// what closing a session requires, and the hours a session counts for.
//
// A session is one occurrence of a timetable slot on a date, held by the slot's teacher;
// a joint course is one session on its host slot. Its roll call is one mark per pupil of
// the slot's true roster (the group's pupils for a group slot, the pupils of every class
// of a joint course, else the class); a pupil without a mark is "unmarked".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::class_sessions {

inline constexpr const char* kInProgress = "in_progress";
inline constexpr const char* kCompleted = "completed";
inline constexpr const char* kCancelled = "cancelled";
inline constexpr const char* kAlreadyCompleted = "Séance déjà terminée";
inline constexpr const char* kSessionExists = "Une séance existe déjà pour ce créneau.";

// How far back an offline session may still be synchronised, and the widest period the
// monitoring and history lists answer.
inline constexpr int kSyncDaysBack = 30;
inline constexpr int kMaxListDays = 62;

// ISO weekday of a YYYY-MM-DD date: 1 Monday … 7 Sunday; 0 for anything else.
int weekday(std::string_view date);

// A time as the API carries it, "{sessionDate}T{HH:MM}:00" (seconds optional) or a bare
// "HH:MM", read as "HH:MM" with HH 00-23 and MM 00-59; nullopt for anything else,
// including a date part other than `session_date`.
std::optional<std::string> read_clock_time(std::string_view value, std::string_view session_date);
// "08:15" on "2026-01-12" → "2026-01-12T08:15:00".
std::string date_time(std::string_view session_date, std::string_view hhmm);

// present, absent or late: the statuses a mark may take.
bool is_mark_status(std::string_view status);

// Why a session may not be held on `date`, as a French message, or nullopt.
//   - always: a real date, on the slot's weekday, inside the slot's academic year;
//   - Start: the school's today, one day either side;
//   - Sync: at most kSyncDaysBack days back, and not after the school's today + 1;
//   - OnBehalf: the school's today only.
enum class DateUse { Start, Sync, OnBehalf };
struct DateWindow {
  std::string today;  // the school's local date
  int slot_day = 0;   // 1 Monday … 7 Sunday
  std::string year_start, year_end;
};
std::optional<std::string> date_problem(DateUse use, std::string_view date, const DateWindow& window);

// One pupil's mark.
struct Mark {
  std::string student_id;
  std::string status;  // present | absent | late
  std::optional<std::string> late_time;  // HH:MM, late only
  std::optional<std::string> comment;
  bool operator==(const Mark&) const = default;
};

// What the database holds of a session before a change.
struct Stored {
  std::string status = kInProgress;
  std::string lesson_content;
  std::optional<std::string> arrival, departure;  // HH:MM
  bool arrival_locked = false;  // fixed by a scan or by a staff start
  std::vector<Mark> marks;
};

// A change asked for. Absent fields keep the stored value.
struct Change {
  std::optional<std::string> lesson_content{};
  // Set: the new value; set to nullopt: cleared.
  std::optional<std::optional<std::string>> arrival{}, departure{};
  std::vector<Mark> marks{};  // upserted per pupil; pupils left out keep their marks
  bool complete = false;
  // A mark for a pupil outside the roster refuses the change (an online PATCH) instead
  // of being left aside and reported (an offline session replayed later, whose pupil may
  // have left the class since).
  bool strict_roster = false;
};

struct Merge {
  enum class Outcome { Apply, AlreadyClosed, Refused };
  Outcome outcome = Outcome::Apply;
  std::string problem;  // Refused: the French message
  // Apply: what changes; unset fields stay as they are.
  std::optional<std::string> lesson_content;
  std::optional<std::optional<std::string>> arrival, departure;
  std::vector<Mark> upserts;  // only marks that differ from the stored ones
  std::vector<std::string> ignored_students;  // left aside: not on the roster
  bool complete = false;
  bool changes_anything() const {
    return lesson_content || arrival || departure || !upserts.empty() || complete;
  }
};

// Merges a change into the stored session, field by field:
//   - a closed session (completed or cancelled) is left untouched (AlreadyClosed);
//   - the content is set when given; the arrival is ignored when locked;
//   - marks are upserted per pupil of the roster; a late time goes with `late` only;
//   - closing checks the merged session (completion_problem) and refuses otherwise.
Merge merge(const Stored& stored, const std::vector<std::string>& roster, const Change& change);

// What closing a session requires, as a French message, or nullopt: every pupil of the
// roster marked, both times valid HH:MM with the arrival not after the departure, and
// the content not blank.
std::optional<std::string> completion_problem(std::size_t unmarked, const std::optional<std::string>& arrival,
                                              const std::optional<std::string>& departure,
                                              std::string_view lesson_content);

// The hours a session counts for: from arrival to departure when both are set and the
// departure is not before the arrival, else the slot's scheduled length.
double session_hours(const std::optional<std::string>& arrival, const std::optional<std::string>& departure,
                     int scheduled_start_minute, int scheduled_end_minute);

// The French label of a start check status ("started_by_staff" → "Démarrée par le personnel").
std::string start_check_label(std::string_view status);

// Why a period of a list may not be read, as a French message, or nullopt: two real
// dates, `from` not after `to`, at most `max_days` days in all.
std::optional<std::string> period_problem(std::string_view from, std::string_view to, int max_days);

}  // namespace norvane::class_sessions
