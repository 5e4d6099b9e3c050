/*
 * Runs a school's payment reminders and schedules them daily. remind_school walks the active
 * registrations, rebuilds each pupil's schedule from the class charges, and for every due line not
 * yet logged it records the line, creates in-app notifications and queues e-mails. run_daily puts
 * the day's claim, remind_school and the day's count inside one db.write call, and sends the
 * queued mails only after that call returns. The DailyScheduler thread calls tick every interval.
 * tick works out each school's local run day and calls run_daily unless done_ already holds that
 * day. mutex_ guards stopping_ and the wait, and done_ is touched only by tick.
 */
#include "payment_reminders/run.hpp"

#include <algorithm>
#include <iostream>
#include <set>

#include "app/app.hpp"
#include "enrolment/storage.hpp"
#include "notifications/storage.hpp"
#include "payment_reminders/rules.hpp"
#include "payment_reminders/storage.hpp"
#include "setup/academic_years.hpp"
#include "setup/schools.hpp"
#include "util/clock.hpp"

namespace norvane::payment_reminders {

RunResult remind_school(store::Database& db, const std::string& school_id, const std::string& year_id,
                        const std::string& today) {
  RunResult result;
  // Read once per school, then looked up by student id for each registration.
  const auto parents = parents_by_student(db, school_id, year_id);
  std::string school_name;
  // When the school is not found, school_name stays empty and the mails carry an empty school
  // name.
  if (auto school = setup::find_school(db, school_id)) school_name = school->name;
  // Cache of class_charges per classroom, so each class's fees are queried once rather than once
  // per pupil.
  std::map<std::string, enrolment::ClassCharges> charges;  // by class
  for (const auto& c : active_registrations(db, school_id, year_id)) {
    auto reached = parents.find(c.student_id);
    if (reached == parents.end()) continue;
    const auto& recipients = reached->second;
    // A pupil with no parent who has an account or an address is skipped before anything is
    // recorded, so their lines stay unlogged and a later run can still remind them.
    if (std::none_of(recipients.begin(), recipients.end(), [](const Recipient& p) { return p.user_id || p.email; }))
      continue;
    auto known = charges.find(c.classroom_id);
    if (known == charges.end())
      known = charges.emplace(c.classroom_id, enrolment::class_charges(db, c.classroom_id, year_id)).first;
    const auto schedule = enrolment::derived_schedule(known->second, c.registered_on, c.moratorium);
    for (const DueLine& line : lines_due(schedule, c.total_paid, today)) {
      // False when (registration, label, due date) is already logged, so a line is never reminded
      // twice. Recording comes before notifying, so sent counts only reminders this run logged.
      if (!record_reminder(db, c.registration_id, line.label, line.due_date, line.unpaid)) continue;
      ++result.sent;
      const ReminderText text = reminder_text(c.pupil, line, today);
      // Per due line, these sets stop two parents sharing one account or one address from getting
      // the same notification or mail twice.
      std::set<std::string> users, addresses;
      for (const auto& p : recipients) {
        if (p.user_id && users.insert(*p.user_id).second)
          notifications::create_notification(
              db, {*p.user_id, kNotificationType, text.title, text.message, std::nullopt, std::nullopt});
        if (p.email && addresses.insert(*p.email).second) {
          MailText m = reminder_mail(p.name, school_name, c.pupil, line, today);
          result.mails.push_back({*p.email, m.subject, m.body});
        }
      }
    }
  }
  return result;
}

std::optional<std::int64_t> run_daily(App& app, const std::string& school_id, const std::string& day) {
  auto& db = *app.db;
  auto year = setup::current_academic_year(db);
  // With no year in progress, the function returns before any transaction, so nothing is claimed.
  if (!year) return std::nullopt;
  std::optional<RunResult> result = db.write([&]() -> std::optional<RunResult> {
    // A day already claimed, by this instance or another, makes the write answer nullopt with
    // nothing sent.
    if (!claim_daily_run(db, school_id, day)) return std::nullopt;
    RunResult r = remind_school(db, school_id, year->id, day);
    record_daily_count(db, school_id, day, r.sent);
    return r;
  });
  if (!result) return std::nullopt;
  // Mails go out only once the write has returned, so a run whose write fails sends none.
  for (const auto& m : result->mails) app.mailer->send(m);
  std::cerr << "payment reminders: school " << school_id << ", day " << day << ": " << result->sent << " reminder(s), "
            << result->mails.size() << " e-mail(s)\n";
  return result->sent;
}

DailyScheduler::DailyScheduler(App& app, Clock now, std::chrono::milliseconds interval)
    : app_(app), now_(now ? std::move(now) : Clock(clock::now_seconds)), interval_(interval) {}

DailyScheduler::~DailyScheduler() { stop(); }

void DailyScheduler::start() {
  // A second start while the thread runs does nothing.
  if (thread_.joinable()) return;
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      // The lock is released during tick because tick itself locks mutex_ between schools, and
      // std::mutex is not recursive.
      lock.unlock();
      try {
        tick();
      } catch (const std::exception& e) {
        std::cerr << "payment reminders: " << e.what() << "\n";
      }
      lock.lock();
      // Returns early when stop notifies with stopping_ set, otherwise after interval. The loop
      // test then decides whether to go on.
      wake_.wait_for(lock, interval_, [&] { return stopping_; });
    }
  });
}

void DailyScheduler::stop() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock before notifying, so the thread cannot test the predicate and miss the
    // wake-up.
    stopping_ = true;
  }
  wake_.notify_all();
  // Waits for a tick in progress. tick checks stopping_ before each school, so only the current
  // school's run finishes.
  if (thread_.joinable()) thread_.join();
}

int DailyScheduler::tick() {
  const std::int64_t now = now_();
  int runs = 0;
  for (const auto& school : school_clocks(*app_.db)) {
    {
      std::lock_guard lock(mutex_);
      // Checked before each school, so stop does not wait for the remaining schools.
      if (stopping_) break;
    }
    auto day = daily_run_day(school.time_zone, now);
    if (!day) continue;
    auto& done = done_[school.id];
    // done_ keeps a school from being tried again every interval once its day is settled in this
    // process.
    if (done == *day) continue;
    try {
      // nullopt means either the day was claimed elsewhere (then it counts as done) or no year is
      // in progress (no claim row, so retry later). For example, another instance ran 2026-10-15:
      // the claim exists, so done becomes that day.
      if (run_daily(app_, school.id, *day)) ++runs;
      else if (!daily_run_claimed(*app_.db, school.id, *day))
        continue;  // no year in progress: look again later
      done = *day;
    } catch (const std::exception& e) {
      // done_ is left unchanged, so the next tick tries the school again.
      std::cerr << "payment reminders: school " << school.id << ": " << e.what() << "\n";
    }
  }
  return runs;
}

}  // namespace norvane::payment_reminders
