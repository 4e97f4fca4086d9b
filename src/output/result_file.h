// Writing result files, shared by the table and detail writers. A sweep writes its files as one set:
// each under a temporary name in its own directory, all moved into place once the sweep has succeeded,
// so a failed or interrupted sweep leaves the files of the one before it whole. The moves are recorded
// first (result_directory.h), so that a crash during them is mended by the next user of the directory.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/worker_threads.h"
#include "output/result_directory.h"

namespace fennow {

enum class FileMode { Replace, Append };

// Replace creates or empties the file; Append adds at its end and creates it if missing. The text is
// written byte for byte, with the line ends the writers put in (kLineEnd). The path is UTF-8. A file
// that does not open (missing output directory, locked file) receives nothing. Returns what went
// wrong, naming the file and the system's reason, or nothing; it prints nothing.
std::optional<std::string> writeResultFile(const std::string& path, std::string_view text, FileMode mode);

// One file of a set: where it goes and where it is written until then.
struct PendingFile {
  std::string path;
  std::string temporaryPath;
  // The temporary file, open from its first write until the set is committed or discarded, so that a
  // sweep's many appends do not open and close it each time; null after a write that failed.
  std::FILE* stream = nullptr;
};

// The files of one sweep, all in one directory. Temporary names are ".fennow-" + token + "-" + number +
// ".tmp" beside the file's own name, so they are short whatever the name and never collide with another
// set's.
struct ResultFileSet {
  std::string token;
  std::string directory;  // ends with its separator; "" is the working directory
  std::vector<PendingFile> files;  // in the order first written
  // The first write that failed (see writeResultFile); empty while all went well.
  std::string failure;
  // Held from the start until the set is committed or discarded: the set's files are not stale.
  std::shared_ptr<FileLock> lock;
  // Where the directory's repairs and waits are told.
  DirectoryNotice notice;
  // Threads the commit may sync and remove files on besides the caller's (none: the caller's alone).
  WorkerThreads* workers = nullptr;
  std::size_t helpers = 0;
};

// An empty set with a token of its own, for files in directory. First mends what an earlier sweep
// that ended early left there (result_directory.h); a problem when that is not possible, and then
// nothing may be written.
std::optional<std::string> startResultFiles(ResultFileSet& set, const std::string& directory,
                                            const DirectoryNotice& notice);

// As writeResultFile, into the file's temporary copy: Replace starts it, Append continues it (and
// starts it from the file in place when the set has not written it yet). The problem names the file
// itself, not its temporary copy; the first one is also kept in set.failure.
std::optional<std::string> writeResultFile(ResultFileSet& set, const std::string& path, std::string_view text,
                                           FileMode mode);

// Moves every file of a set without a failure into place, replacing the file there, and empties the
// set. False, with set.failure, when the set had a failure or a move fails; then the files not yet
// moved are removed.
bool commitResultFiles(ResultFileSet& set);

// Removes every temporary file of the set and empties it; the files in place stay as they are.
void discardResultFiles(ResultFileSet& set);

}  // namespace fennow
