// Kept threads: every task starts at once on a thread of its own, also when the earlier ones still
// run, and forEachIndex calls the body once per index and passes an exception on.
#include "core/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace fennow {
namespace {

TEST(WorkerThreads, RunsEveryTaskAtOnceAlsoWhenOthersStillRun) {
  WorkerThreads workers;
  for (const int tasks : {1, 6, 3}) {
    SCOPED_TRACE(tasks);
    // Each task waits until all of them have started: one that waited for a free thread would never
    // start (the wait gives up after a minute so that such a fault fails rather than hangs).
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int finished = 0;
    bool allMet = true;
    for (int t = 0; t < tasks; ++t) {
      ASSERT_TRUE(workers.run([&] {
        std::unique_lock<std::mutex> lock(mutex);
        ++started;
        changed.notify_all();
        if (!changed.wait_for(lock, std::chrono::minutes(1), [&] { return started == tasks; })) allMet = false;
        ++finished;
        changed.notify_all();
      }));
    }
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return finished == tasks; });
    EXPECT_TRUE(allMet);
  }
}

TEST(WorkerThreads, ForEachIndexCallsEachIndexOnceAndPassesOnAnException) {
  WorkerThreads workers;
  for (WorkerThreads* pool : {static_cast<WorkerThreads*>(nullptr), &workers}) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{37}}) {
      std::vector<std::atomic<int>> calls(count);
      forEachIndex(pool, 4, count, [&](std::size_t n) { ++calls[n]; });
      for (std::size_t n = 0; n < count; ++n) EXPECT_EQ(calls[n].load(), 1) << n;
    }
    std::atomic<int> done{0};
    EXPECT_THROW(forEachIndex(pool, 4, 20,
                              [&](std::size_t n) {
                                if (n == 7) throw std::runtime_error("index 7");
                                ++done;
                              }),
                 std::runtime_error);
    EXPECT_EQ(done.load(), 19) << "the other indices still run";
  }
}

}  // namespace
}  // namespace fennow
