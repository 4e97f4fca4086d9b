#include "core/worker_threads.h"

#include <algorithm>
#include <atomic>
#include <exception>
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
      taskReady_.wait(lock);
      --idle_;
    }
  }
}

void forEachIndex(WorkerThreads* workers, std::size_t helpers, std::size_t count,
                  const std::function<void(std::size_t)>& body) {
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  std::size_t running = 0;
  std::exception_ptr failure;
  const auto take = [&] {
    for (std::size_t n = next.fetch_add(1); n < count; n = next.fetch_add(1)) {
      try {
        body(n);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  if (workers != nullptr) {
    helpers = std::min(helpers, count > 0 ? count - 1 : 0);
    for (std::size_t h = 0; h < helpers; ++h) {
      {
        const std::lock_guard<std::mutex> lock(mutex);
        ++running;
      }
      const bool started = workers->run([&] {
        take();
        const std::lock_guard<std::mutex> lock(mutex);
        if (--running == 0) finished.notify_one();
      });
      if (!started) {
        const std::lock_guard<std::mutex> lock(mutex);
        --running;
        break;
      }
    }
  }
  take();
  std::unique_lock<std::mutex> lock(mutex);
  finished.wait(lock, [&] { return running == 0; });
  if (failure) std::rethrow_exception(failure);
}

}  // namespace fennow
