#pragma once
// Payment reminders in the database: the registrations to look at with what they owe and
// paid, the parents to reach, the log of reminders sent and the claim of the daily runs.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "enrolment/rules.hpp"
#include "store/database.hpp"

namespace norvane::payment_reminders {

// An active registration with what its schedule needs.
struct Candidate {
  std::string registration_id, student_id, classroom_id, registered_on;
  std::string pupil;            // "Lastname Firstname"
  std::int64_t total_paid = 0;  // completed payments
  std::optional<std::vector<enrolment::ScheduleLine>> moratorium;
};
// The active registrations of the school for the year.
std::vector<Candidate> active_registrations(store::Database& db, const std::string& school_id,
                                            const std::string& year_id);

// A parent as reminders reach them: in the service when they have an account, by e-mail
// when they have an address (their own, else their account's).
struct Recipient {
  std::string parent_id, name;
  std::optional<std::string> user_id, email;
};
// The parents of the pupils of the school's active registrations of the year, by pupil.
std::map<std::string, std::vector<Recipient>> parents_by_student(store::Database& db, const std::string& school_id,
                                                                 const std::string& year_id);

// Records the reminder of (registration, line, due date) unless it is already recorded;
// true when this call recorded it. Inside the write transaction that sends it: a
// concurrent run waits for that transaction and then finds the row.
bool record_reminder(store::Database& db, const std::string& registration_id, const std::string& line_label,
                     const std::string& due_date, std::int64_t amount);

struct SchoolClock {
  std::string id, time_zone;
};
std::vector<SchoolClock> school_clocks(store::Database& db);

// Claims the daily run of the school on its local `day`; true for the first caller only,
// on any instance. Inside the write transaction of the run, so that a run that fails
// leaves the day unclaimed.
bool claim_daily_run(store::Database& db, const std::string& school_id, const std::string& day);
bool daily_run_claimed(store::Database& db, const std::string& school_id, const std::string& day);
void record_daily_count(store::Database& db, const std::string& school_id, const std::string& day, std::int64_t sent);

}  // namespace norvane::payment_reminders
