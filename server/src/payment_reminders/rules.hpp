#pragma once
// Payment reminders without database or HTTP: which lines of a registration's schedule
// are reminded on a given day, the French texts of a reminder, and when a school's daily
// run is due. What is paid and what is owed come from the enrolment ledger's rules.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "enrolment/rules.hpp"

namespace norvane::payment_reminders {

// The daily run starts at this hour of the school's local time.
inline constexpr int kDailyRunHour = 7;
inline constexpr const char* kNotificationType = "payment_due_reminder";

// A line to remind: what is still unpaid of it and its due date.
struct DueLine {
  std::string label;
  std::int64_t unpaid = 0;
  std::string due_date;  // YYYY-MM-DD
  bool operator==(const DueLine&) const = default;
};

// The lines of `schedule` (the derived schedule: the moratorium's lines when one is set)
// to remind on `today` once `total_paid` is spread over them in due-date order: those
// still unpaid that fall due within enrolment::kReminderDays, today, or are overdue.
// Lines without a due date are never reminded.
std::vector<DueLine> lines_due(const std::vector<enrolment::ScheduleLine>& schedule, std::int64_t total_paid,
                               const std::string& today);

enum class Timing { Upcoming, Today, Overdue };
Timing timing_of(const std::string& due_date, const std::string& today);

// "2027-01-05" -> "05/01/2027"; the text itself when it is not a date.
std::string french_date(const std::string& iso);

struct ReminderText {
  std::string title;
  std::string message;
};
// The notification's title and text: the pupil, the line, the amount ("1 234 FCFA") and
// the due date (dd/mm/yyyy), worded for a line due soon, due today or overdue.
ReminderText reminder_text(const std::string& pupil, const DueLine& line, const std::string& today);

// The e-mail's subject and body for one parent.
struct MailText {
  std::string subject;
  std::string body;
};
MailText reminder_mail(const std::string& parent_name, const std::string& school_name, const std::string& pupil,
                       const DueLine& line, const std::string& today);

// The answer of a run: "0 rappel(s) envoyé(s)".
std::string sent_message(std::int64_t sent);

// The school's local day whose daily run is due at `epoch_seconds`: that day once its
// local clock (the offset `time_zone`, "+01:00") has passed kDailyRunHour, nullopt before.
std::optional<std::string> daily_run_day(std::string_view time_zone, std::int64_t epoch_seconds);

}  // namespace norvane::payment_reminders
