#include "app/background.hpp"

#include <iostream>

namespace norvane {

BackgroundTasks::BackgroundTasks(std::size_t max_queued) : max_queued_(max_queued) {
  thread_ = std::thread([this] { run(); });
}

BackgroundTasks::~BackgroundTasks() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  thread_.join();
}

bool BackgroundTasks::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (tasks_.size() >= max_queued_) {
      std::cerr << "background: queue full, task dropped\n";
      return false;
    }
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
  return true;
}

void BackgroundTasks::drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return tasks_.empty() && !running_task_; });
}

void BackgroundTasks::run() {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;  // stopping, everything run
      task = std::move(tasks_.front());
      tasks_.pop_front();
      running_task_ = true;
    }
    try {
      task();
    } catch (const std::exception& e) {
      std::cerr << "background: " << e.what() << "\n";
    } catch (...) {
      std::cerr << "background: unknown exception\n";
    }
    {
      std::lock_guard lock(mutex_);
      running_task_ = false;
      if (tasks_.empty()) idle_.notify_all();
    }
  }
}

}  // namespace norvane
