// The request worker pool: every task runs, a stuck thread does not hold up the queue,
// and the threads woken for it go back to sleep.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "http/worker_pool.hpp"

namespace worker_pool_test {

using namespace std::chrono_literals;
using norvane::http::WorkerPool;

namespace {
// Waits up to `limit` for `done`; the limits are generous, the tests are about behaviour.
template <typename F>
bool eventually(F done, std::chrono::milliseconds limit = 5000ms) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}
}  // namespace

TEST(WorkerPool, RunsEveryTaskFromManyPostersAndWhatIsQueuedAtStop) {
  std::atomic<int> ran{0};
  {
    WorkerPool pool(8, 2);
    std::vector<std::thread> posters;
    for (int p = 0; p < 4; ++p)
      posters.emplace_back([&] {
        for (int i = 0; i < 2500; ++i) pool.post([&] { ran.fetch_add(1, std::memory_order_relaxed); });
      });
    for (auto& t : posters) t.join();
    pool.stop();  // runs what is still queued
    EXPECT_EQ(ran.load(), 10000);
  }
}

TEST(WorkerPool, OneThreadRunsTasksInOrderOfArrival) {
  std::vector<int> order;
  WorkerPool pool(1, 1);
  for (int i = 0; i < 100; ++i) pool.post([&order, i] { order.push_back(i); });
  pool.stop();
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(WorkerPool, StuckThreadsDoNotHoldUpTheQueueAndTheExtraThreadsSleepAgain) {
  WorkerPool pool(4, 1, 2ms);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> stuck{0};
  // The only eager thread, then a second one, are taken by work that does not end.
  for (int i = 0; i < 2; ++i)
    pool.post([&, released] {
      ++stuck;
      released.wait();
    });
  ASSERT_TRUE(eventually([&] { return stuck.load() == 2; })) << "the second stuck task never started";

  std::atomic<bool> quick{false};
  pool.post([&] { quick = true; });
  EXPECT_TRUE(eventually([&] { return quick.load(); })) << "a short task waited behind stuck ones";

  release.set_value();
  EXPECT_TRUE(eventually([&] { return pool.awake() == 0; })) << "threads stayed awake with nothing to do";

  // Back to normal: new work wakes threads again.
  std::atomic<int> ran{0};
  for (int i = 0; i < 50; ++i) pool.post([&] { ++ran; });
  EXPECT_TRUE(eventually([&] { return ran.load() == 50; }));
}

}  // namespace worker_pool_test
