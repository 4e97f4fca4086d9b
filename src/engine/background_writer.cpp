/*
 * Passes result texts through a bounded queue to one worker, or writes them directly when there is
 * no thread. mutex_ guards the queue, flags and problem list but is released during the write
 * itself. changed_ signals both new and finished work, so each notification wakes all waiters and
 * each tests its own condition.
 */
#include "engine/background_writer.h"

#include <utility>


namespace fennow {

namespace {

// The text waiting to be written beyond which write() waits.
constexpr std::size_t kMaxQueuedBytes = std::size_t{4} << 20;

}  // namespace

BackgroundWriter::BackgroundWriter(ResultFileSet& files, WorkerThreads* workers) : files_(files) {
  if (workers == nullptr) return;
  thread_.emplace(*workers);
  // A system that gives no thread writes on the caller's.
  if (!thread_->run([this] { work(); })) thread_.reset();
}

BackgroundWriter::~BackgroundWriter() {
  if (!thread_) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  thread_->wait();
}

void BackgroundWriter::write(std::string path, std::string text, FileMode mode) {
  if (!thread_) {
    if (auto problem = writeResultFile(files_, path, text, mode)) problems_.push_back(std::move(*problem));
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // The limit is tested before the text is added, so a text larger than the limit still gets in. A
  // failure ends the wait too, because work() has then returned and nothing drains the queue.
  changed_.wait(lock, [this] { return queuedBytes_ < kMaxQueuedBytes || failure_; });
  queuedBytes_ += text.size();
  queue_.push_back(Write{std::move(path), std::move(text), mode});
  lock.unlock();
  changed_.notify_all();
}

std::vector<std::string> BackgroundWriter::takeProblems() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
  return std::exchange(problems_, {});
}

std::vector<std::string> BackgroundWriter::finish() {
  if (thread_) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return (queue_.empty() && !writing_) || failure_; });
  }
  return takeProblems();
}

void BackgroundWriter::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Write next = std::move(queue_.front());
    queue_.pop_front();
    // The queue can be empty while this text is still being written, so finish() tests this flag
    // as well.
    writing_ = true;
    lock.unlock();
    try {
      std::optional<std::string> problem = writeResultFile(files_, next.path, next.text, next.mode);
      lock.lock();
      if (problem) problems_.push_back(std::move(*problem));
    } catch (...) {
      // The write throws with the mutex released, push_back with it held.
      if (!lock.owns_lock()) lock.lock();
      failure_ = std::current_exception();
    }
    queuedBytes_ -= next.text.size();
    writing_ = false;
    changed_.notify_all();
    if (failure_) return;
  }
}

}  // namespace fennow
