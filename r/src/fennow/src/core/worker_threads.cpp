/*
 * Runs tasks on threads that are made on demand and then reused, and builds task groups and a
 * parallel index loop on top. The pool's mutex guards the queue, the idle count and the stop flag
 * together. A group counts its unfinished tasks so that its owner can wait for them, and the loop
 * relies on that wait because its helpers use the caller's local variables.
 */
#include "core/worker_threads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>

#include "core/float_environment.h"

namespace fennow {

WorkerThreads::~WorkerThreads() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  taskReady_.notify_all();
  // Joined without the lock, which the threads need to finish. Tasks still queued are run first,
  // as work() looks at the queue before the stop flag.
  for (std::thread& thread : threads_) thread.join();
}

bool WorkerThreads::run(std::function<void()> task) {
  const std::lock_guard<std::mutex> lock(mutex_);
  tasks_.push_back(std::move(task));
  // Every waiting task has a thread of its own: an idle one, or one made for it here.
  if (idle_ >= tasks_.size()) {
    taskReady_.notify_one();
    return true;
  }
  try {
    threads_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // The lock has been held since the push, so the last entry is still this task.
    tasks_.pop_back();
    return false;
  }
  return true;
}

void WorkerThreads::work() {
  // Threads do not take the caller's floating-point state on every platform: each pins its own.
  const FloatEnvironmentGuard floatEnvironment;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (!tasks_.empty()) {
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      task = nullptr;  // what the task holds goes before the thread waits again
      lock.lock();
    } else if (stopping_) {
      return;
    } else {
      ++idle_;
      // A spurious wake-up is harmless: the loop looks at the queue again.
      taskReady_.wait(lock);
      --idle_;
    }
  }
}

bool TaskGroup::run(std::function<void()> task) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Counted before the hand-over, or a quick task could bring the count down before it went up.
    ++running_;
  }
  const bool started = workers_.run([this, task = std::move(task)] {
    task();
    const std::lock_guard<std::mutex> lock(mutex_);
    // Notified under the lock, so wait() cannot return, and the group go away, before the call is
    // made.
    if (--running_ == 0) finished_.notify_all();
  });
  if (!started) {
    const std::lock_guard<std::mutex> lock(mutex_);
    --running_;
  }
  return started;
}

void TaskGroup::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [this] { return running_ == 0; });
}

void forEachIndex(WorkerThreads* workers, std::size_t helpers, std::size_t count,
                  const std::function<void(std::size_t)>& body) {
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::exception_ptr failure;
  const auto take = [&] {
    for (std::size_t n = next.fetch_add(1); n < count; n = next.fetch_add(1)) {
      try {
        body(n);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex);
        // Only the first recorded exception is kept; the remaining indices still run.
        if (!failure) failure = std::current_exception();
      }
    }
  };
  std::optional<TaskGroup> helping;
  if (workers != nullptr && count > 1) {
    helping.emplace(*workers);
    // The caller takes indices too: with 4 indices and 7 helpers allowed, 3 are asked for.
    for (std::size_t h = 0; h < std::min(helpers, count - 1); ++h) {
      if (!helping->run(take)) break;
    }
  }
  take();
  helping.reset();  // waits for the helpers
  if (failure) std::rethrow_exception(failure);
}

}  // namespace fennow
