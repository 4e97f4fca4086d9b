// A result directory shared by the sweeps of several engines and processes. Its lock serialises the
// commits of result sets; a commit record, synced before the first move, lets the next user of the
// directory complete (or undo) a commit that a crash cut short; and the temporary files of sets whose
// sweep ended without removing them (a killed process) are removed by the next user.
//
// The files of a set with token T are ".fennow-T-N.tmp" (a new file), ".fennow-T-N.tmp.old" (the file
// it replaces, during the commit), ".fennow-T.lock" (held while the sweep lives), ".fennow-T.commit"
// (the record) and ".fennow-T.commit.tmp" (the record being written); the directory's lock is
// ".fennow.lock". No other file is ever touched.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/worker_threads.h"

namespace fennow {

// A line for the host about what was found in a result directory and done about it.
using DirectoryNotice = std::function<void(const std::string& line)>;

// An exclusive lock on a file, between engines and processes. The file exists only while the lock is
// held (or after its holder was killed); the system releases the lock when its process ends.
class FileLock {
 public:
  enum class Result { Locked, Busy, Failed };

  FileLock() = default;
  ~FileLock() { release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Takes the lock on path, waiting for its holder when wait is true.
  Result acquire(const std::string& path, bool wait);
  // Removes the file and lets the lock go; nothing when it is not held.
  void release();
  bool held() const;

 private:
  std::string path_;
#if defined(_WIN32)
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// Takes the lock of the directory (a path ending with its separator, or "" for the working
// directory). When another sweep holds it, says so through notice and waits. False when the directory
// cannot hold a lock file (missing, not writable): a sweep cannot write there either, and nothing can
// have been left there by one.
bool lockDirectory(FileLock& lock, const std::string& directory, const DirectoryNotice& notice);

// With the directory's lock held: carries out the record of a commit that a crash cut short, then
// removes the files of every set whose sweep has ended without removing them. Says what it did
// through notice; a problem when a record cannot be carried out (the files stay as they are).
std::optional<std::string> repairResultDirectory(const std::string& directory, const DirectoryNotice& notice);

// Locks, repairs and unlocks the directory: what a read-back does before it reads a table.
std::optional<std::string> repairBeforeReading(const std::string& directory, const DirectoryNotice& notice);

// One move of a commit; names within the directory.
struct CommitMove {
  std::string temporary;  // the new file
  std::string target;     // where it goes
  std::string backup;     // where the file in place goes first; empty when there is none
};

// The commit of a set's moves, with the directory's lock held: the record is written and synced, the
// files moved, and the record and the backups removed. When a move fails, the record is turned into
// one that undoes the commit and the moves made are undone. A problem names the failed move. The
// backups are removed on the caller's thread and up to helpers threads of workers.
std::optional<std::string> commitMoves(const std::string& directory, const std::string& token,
                                       const std::vector<CommitMove>& moves, WorkerThreads* workers = nullptr,
                                       std::size_t helpers = 0);

// Writes a stream's buffer and the file's data to the disk; false when either fails.
bool syncStream(std::FILE* stream);
// Writes a stream's buffer and, where the system allows, starts writing the file's data to the disk
// without waiting: the syncStream calls for many files that follow then wait for writes already under
// way rather than start them one file at a time. Failures show at syncStream.
void startWriteBack(std::FILE* stream);

// The name of a set's files within the directory.
std::string setFileName(const std::string& token, const char* ending);

// Moves from onto to (UTF-8 paths), replacing a file there; the system's reason when it fails.
std::optional<std::string> moveFile(const std::string& from, const std::string& to);
// Removes a file; false when there was one and it stays.
bool removeFile(const std::string& path);

}  // namespace fennow
