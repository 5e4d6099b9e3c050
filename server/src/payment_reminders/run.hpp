#pragma once
// Running the payment reminders of a school: now (the settings' button) or once a day at
// 07:00 school time (the scheduler `serve` owns).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mail/mailer.hpp"
#include "store/database.hpp"

namespace norvane {
struct App;
}

namespace norvane::payment_reminders {

struct RunResult {
  std::int64_t sent = 0;          // reminders recorded by this run
  std::vector<mail::Mail> mails;  // to send once the run's transaction has committed
};

// Inside a write transaction: every unpaid line of the school's active registrations of
// the year that is due within 3 days, today or overdue on `today`, and not reminded
// before, is recorded and notified to the pupil's parents who have an account; the
// e-mails to the parents with an address are answered, not sent. A pupil without a
// parent to reach is left for a later run.
RunResult remind_school(store::Database& db, const std::string& school_id, const std::string& year_id,
                        const std::string& today);

// The daily run of one school on its local `day`, for the year in progress: claimed in
// the database first, so that of several instances one only runs it. Mails go out after
// the commit. Answers the number sent, or nullopt when the day was already claimed (or
// no year is in progress).
std::optional<std::int64_t> run_daily(App& app, const std::string& school_id, const std::string& day);

// Looks at the clock every `interval` on a thread of its own and runs, for each school
// whose local time has passed 07:00, that day's run unless done.
class DailyScheduler {
 public:
  using Clock = std::function<std::int64_t()>;  // epoch seconds
  explicit DailyScheduler(App& app, Clock now = {}, std::chrono::milliseconds interval = std::chrono::minutes(1));
  ~DailyScheduler();  // stop()
  DailyScheduler(const DailyScheduler&) = delete;

  void start();
  // Wakes the thread and waits for it (a run in progress finishes first).
  void stop();
  // One look at the clock; answers how many school runs this call made. The thread calls
  // it; tests call it directly with the clock they chose.
  int tick();

 private:
  App& app_;
  Clock now_;
  std::chrono::milliseconds interval_;
  std::map<std::string, std::string> done_;  // school -> last local day seen run (by any instance)
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace norvane::payment_reminders
