#pragma once
// The threads that run the blocking work of requests (database, documents), fed by the
// I/O threads.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace norvane::http {

// Runs queued tasks in order of arrival on at most `threads` threads.
//
// Waking a sleeping thread for every task costs a context switch each time, which on a
// small machine outweighs the work of a short request. So only `eager` threads (about
// the number of cores) are woken for new work: while they are busy, the tasks queue up
// and the busy threads take them one after the other without sleeping. A thread that has
// spent more than a `tick` on one task — blocked on a slow database, or rendering a long
// document — stops counting against that number, so a watcher wakes another in its
// place; once the stuck one is done, the extra thread goes back to sleep.
class WorkerPool {
 public:
  using Clock = std::chrono::steady_clock;

  WorkerPool(int threads, int eager, Clock::duration tick = std::chrono::milliseconds(1));
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(std::function<void()> task);
  // Runs what is queued, then ends the threads.
  void stop();

  // How many threads are awake (running a task or about to look for one).
  int awake() const;

 private:
  void work(std::size_t index);
  void watch();
  void wake_one();  // these three with the lock held
  int wanted_awake() const { return eager_ + stuck_; }
  void count_stuck(Clock::time_point now);

  mutable std::mutex mutex_;
  std::condition_variable ready_;    // sleeping workers
  std::condition_variable watched_;  // the watcher, asleep while nothing is queued
  std::deque<std::function<void()>> tasks_;
  const int eager_;
  const Clock::duration tick_;
  int awake_ = 0;
  int sleeping_ = 0;
  int wakeups_ = 0;  // wake-ups granted and not yet taken by a sleeping worker
  int stuck_ = 0;                         // threads on one task for more than a tick
  std::vector<Clock::time_point> started_;  // per thread: when its task began; zero while idle
  bool watcher_asleep_ = false;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
  std::thread watcher_;
};

}  // namespace norvane::http
