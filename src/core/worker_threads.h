// Threads kept from one piece of work to the next, so that a sweep does not start and join its
// workers each time it runs.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fennow {

class WorkerThreads {
 public:
  WorkerThreads() = default;
  // Joins every thread; the tasks given to run must have returned.
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Starts task at once on a thread of its own: an idle one, or a new one when none is idle. False when
  // the system gives no new thread; the task is then not run. The task must not throw; each thread
  // computes in the library's floating-point state.
  bool run(std::function<void()> task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable taskReady_;
  std::deque<std::function<void()>> tasks_;
  std::size_t idle_ = 0;  // threads waiting for a task
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Tasks started on threads of a pool and waited for together.
class TaskGroup {
 public:
  explicit TaskGroup(WorkerThreads& workers) : workers_(workers) {}
  // Waits for the tasks still running.
  ~TaskGroup() { wait(); }
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  // As WorkerThreads::run; the task is counted until it returns.
  bool run(std::function<void()> task);
  // Returns once every task run has returned.
  void wait();

 private:
  WorkerThreads& workers_;
  std::mutex mutex_;
  std::condition_variable finished_;
  std::size_t running_ = 0;
};

// Runs body(0) .. body(count - 1), on the caller's thread and up to helpers threads of workers (none
// when workers is null), and returns once every call has returned. Rethrows the first exception a
// call threw, after the others are done.
void forEachIndex(WorkerThreads* workers, std::size_t helpers, std::size_t count,
                  const std::function<void(std::size_t)>& body);

}  // namespace fennow
