/*
 * Runs posted tasks on a fixed set of threads that share one mutex-guarded queue and counters.
 * post() appends a task and wakes a sleeper only while fewer threads are awake than
 * wanted_awake(), that is eager_ plus the stuck count. A watcher thread, asleep while nothing is
 * queued, recounts stuck workers every tick and wakes sleepers to cover them. The destructor calls
 * stop(), which drains the queue and joins every thread.
 */
#include "http/worker_pool.hpp"

#include <algorithm>

namespace norvane::http {

WorkerPool::WorkerPool(int threads, int eager, Clock::duration tick)
    : eager_(std::max(1, eager)), tick_(tick) {
  const int count = std::max(1, threads);
  awake_ = count;  // each goes to sleep on finding the queue empty
  started_.assign(count, Clock::time_point{});
  for (int i = 0; i < count; ++i) threads_.emplace_back([this, i] { work(i); });
  watcher_ = std::thread([this] { watch(); });
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  // With eager 2, nothing stuck and two threads awake, a third task only queues and wakes no one.
  if (awake_ < wanted_awake()) wake_one();
  if (watcher_asleep_) {
    watcher_asleep_ = false;
    watched_.notify_one();
  }
}

void WorkerPool::wake_one() {
  // The waker counts the sleeper awake itself; wakeups_ lets exactly one waiter through the
  // predicate.
  if (sleeping_ == 0) return;
  --sleeping_;
  ++awake_;
  ++wakeups_;
  ready_.notify_one();
}

int WorkerPool::awake() const {
  std::lock_guard lock(mutex_);
  return awake_;
}

void WorkerPool::work(std::size_t index) {
  std::unique_lock lock(mutex_);
  while (true) {
    // An extra thread woken for a stuck one sleeps again once it is no longer needed.
    const bool surplus = awake_ > wanted_awake() && !stopping_;
    if (!tasks_.empty() && !surplus) {
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      // count_stuck reads this stamp; resetting it to the zero time marks the thread idle.
      started_[index] = Clock::now();
      lock.unlock();
      task();
      lock.lock();
      started_[index] = Clock::time_point{};
      continue;
    }
    if (stopping_) return;
    --awake_;
    ++sleeping_;
    // Spurious wake-ups fail the predicate, so a thread leaves only by taking a granted wake-up or
    // at stop.
    ready_.wait(lock, [&] { return wakeups_ > 0 || stopping_; });
    if (wakeups_ > 0) {
      --wakeups_;  // the waker has already counted this thread awake
    } else {
      // No waker counted this thread, so it moves itself back to awake before draining the queue.
      --sleeping_;
      ++awake_;
    }
  }
}

void WorkerPool::count_stuck(Clock::time_point now) {
  stuck_ = 0;
  for (auto started : started_)
    if (started != Clock::time_point{} && now - started > tick_) ++stuck_;
}

void WorkerPool::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (tasks_.empty()) {
      count_stuck(Clock::now());
      watcher_asleep_ = true;
      watched_.wait(lock, [&] { return !watcher_asleep_ || stopping_; });
      continue;
    }
    watched_.wait_for(lock, tick_);
    count_stuck(Clock::now());
    while (!tasks_.empty() && awake_ < wanted_awake() && sleeping_ > 0) wake_one();
  }
}

void WorkerPool::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    // A second call returns here, so the destructor after an explicit stop() joins nothing twice.
    stopping_ = true;
  }
  ready_.notify_all();
  watched_.notify_all();
  // While stopping no thread counts as surplus, so each worker keeps taking tasks until the queue
  // is empty.
  for (auto& t : threads_) t.join();
  watcher_.join();
}

}  // namespace norvane::http
