/*
 * Works on YYYY-MM-DD strings, compared through dates::day_number, without touching the database.
 * A DueLine gets a timing from timing_of, reminder_text turns that into a French title and
 * message, and reminder_mail wraps those into an e-mail. daily_run_day decides whether a school's
 * run is due at a given instant.
 */
#include "payment_reminders/rules.hpp"

#include "documents/text.hpp"
#include "util/dates.hpp"

namespace norvane::payment_reminders {

std::vector<DueLine> lines_due(const std::vector<enrolment::ScheduleLine>& schedule, std::int64_t total_paid,
                               const std::string& today) {
  std::vector<DueLine> out;
  // allocate spreads total_paid over the schedule, and lines_to_remind keeps the lines to remind.
  // The due date is dereferenced because the lines kept carry one.
  for (const auto& a : enrolment::lines_to_remind(enrolment::allocate(schedule, total_paid), today))
    out.push_back({a.line.label, a.unpaid, *a.line.due_date});
  return out;
}

Timing timing_of(const std::string& due_date, const std::string& today) {
  auto due = dates::day_number(due_date);
  auto day = dates::day_number(today);
  // A date that cannot be read counts as Upcoming.
  if (!due || !day || *due > *day) return Timing::Upcoming;
  return *due == *day ? Timing::Today : Timing::Overdue;
}

std::string french_date(const std::string& iso) {
  if (!dates::day_number(iso)) return iso;
  // Characters 8–9 are the day, 5–6 the month and 0–3 the year.
  return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4);
}

ReminderText reminder_text(const std::string& pupil, const DueLine& line, const std::string& today) {
  const std::string what = pupil + " — " + line.label + " : " + documents::format_fcfa(line.unpaid);
  const std::string due = french_date(line.due_date);
  switch (timing_of(line.due_date, today)) {
    case Timing::Upcoming: return {"Échéance de paiement proche", what + " à régler au plus tard le " + due + "."};
    case Timing::Today: return {"Échéance de paiement aujourd'hui", what + " à régler aujourd'hui (" + due + ")."};
    // Overdue leaves the switch and reaches the final return.
    case Timing::Overdue: break;
  }
  return {"Paiement en retard", what + " restant à régler, échéance dépassée depuis le " + due + "."};
}

MailText reminder_mail(const std::string& parent_name, const std::string& school_name, const std::string& pupil,
                       const DueLine& line, const std::string& today) {
  const ReminderText text = reminder_text(pupil, line, today);
  return {text.title + " : " + pupil,
          "Bonjour " + parent_name + ",\n\n" + text.message +
              "\n\nSi ce paiement a déjà été effectué, merci de ne pas tenir compte de ce message.\n\n" + school_name +
              "\n"};
}

std::string sent_message(std::int64_t sent) { return std::to_string(sent) + " rappel(s) envoyé(s)"; }

std::optional<std::string> daily_run_day(std::string_view time_zone, std::int64_t epoch_seconds) {
  // The run of a day is due from its kDailyRunHour on: the local day at that instant is
  // the same as the local day kDailyRunHour hours earlier.
  std::string today = dates::local_date(time_zone, epoch_seconds);
  // With kDailyRunHour 7, at local 06:30 going back 7 hours lands on the previous day, so the
  // answer is nullopt. At 07:10 it lands on 00:10 of the same day, so today is returned.
  if (dates::local_date(time_zone, epoch_seconds - std::int64_t{kDailyRunHour} * 3600) != today) return std::nullopt;
  return today;
}

}  // namespace norvane::payment_reminders
