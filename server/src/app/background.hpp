#pragma once
// Work done after the answer, in order, on one thread of its own: what must not show in
// an answer's timing (whether an account exists) or hold a request.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace norvane {

class BackgroundTasks {
 public:
  explicit BackgroundTasks(std::size_t max_queued = 1000);
  // Runs what is queued, then stops.
  ~BackgroundTasks();
  BackgroundTasks(const BackgroundTasks&) = delete;

  // Queues a task; false (and the task dropped) when the queue is full. A task that
  // throws is logged and the others go on.
  bool post(std::function<void()> task);
  // Waits until every task queued so far has run (tests, shutdown).
  void drain();

 private:
  void run();
  std::size_t max_queued_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> tasks_;
  bool running_task_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace norvane
