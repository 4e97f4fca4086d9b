// Writes a sweep's result files on a thread of its own, in the order the sweep hands them over, so
// that the sweep's thread takes the next level while the system copies the text of the last one.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/worker_threads.h"
#include "output/result_file.h"

namespace fennow {

class BackgroundWriter {
 public:
  // Writes on a thread of workers; without workers (or a thread there) every write happens in write()
  // itself, as without this writer.
  BackgroundWriter(ResultFileSet& files, WorkerThreads* workers);
  // Drops the writes not done yet (a sweep that stops early puts none of its files in place).
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Queues text for the file at path. Waits while a few megabytes are still to be written, so that
  // a slow disk holds up the sweep rather than filling the memory.
  void write(std::string path, std::string text, FileMode mode);
  // The problems of the writes done since the last call, in their order. Rethrows what the writer
  // thread threw.
  std::vector<std::string> takeProblems();
  // Waits until every queued write is done, then takeProblems. The file set may then be used by the
  // caller until the next write.
  std::vector<std::string> finish();

 private:
  struct Write {
    std::string path;
    std::string text;
    FileMode mode;
  };
  void work();

  ResultFileSet& files_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Write> queue_;
  std::size_t queuedBytes_ = 0;
  bool writing_ = false;  // the thread holds a write taken from the queue
  bool stopping_ = false;
  std::vector<std::string> problems_;
  std::exception_ptr failure_;
  // work() on a thread of the workers; none when the writes happen in write().
  std::optional<TaskGroup> thread_;
};

}  // namespace fennow
