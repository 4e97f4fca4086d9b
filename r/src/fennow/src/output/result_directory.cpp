/*
 * Puts a group of finished files in place of older ones so that an interrupted run can be
 * completed or taken back. commitMoves writes a record of the planned renames, carries them out
 * and removes the record last; repairResultDirectory looks for what interrupted runs left, carries
 * out their records and deletes remaining temporaries. Files of one run share a token in their
 * names, and a lock file per token shows whether that run is still going, while one lock per
 * directory makes runs take turns. Paths are formed by plain concatenation, so a directory must be
 * empty or end in a separator.
 */
#include "output/result_directory.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string_view>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fennow {

namespace {

// The directory lock's name has a dot where this prefix has its hyphen, so parseSetFile never
// takes that lock for a file of a set.
constexpr std::string_view kSetPrefix = ".fennow-";
constexpr std::size_t kTokenLength = 16;
constexpr const char* kDirectoryLock = ".fennow.lock";
constexpr const char* kRecordHeading = "fennow result set commit";
// A record names two or three files per result file; a sweep has a few hundred at most.
constexpr std::uintmax_t kMaxRecordBytes = std::uintmax_t{16} << 20;

// Paths are UTF-8; on Windows the wide-character calls reach names outside the system code page.
std::filesystem::path pathOf(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string shown(const std::string& directory) {
  return directory.empty() ? std::string("the working directory") : directory;
}

std::string systemReason(int error) { return std::generic_category().message(error); }

// Follows symbolic links, and counts a failed query as no file.
bool isFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(pathOf(path), error);
}

// Looks at the name itself without following a link, so a symbolic link whose target is gone still
// counts as existing.
bool exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(pathOf(path), error));
}

enum class SetFile { Temporary, Backup, Lock, Record, RecordTemporary };

struct SetFileName {
  std::string token;
  SetFile kind;
};

// The token and kind of a set's file; nothing for any other name.
std::optional<SetFileName> parseSetFile(std::string_view name) {
  // Prefix and token take 8 + 16 = 24 characters, and the name must be longer, so the rest is
  // never empty and rest.front() below is valid.
  if (!name.starts_with(kSetPrefix) || name.size() <= kSetPrefix.size() + kTokenLength) return std::nullopt;
  const std::string_view token = name.substr(kSetPrefix.size(), kTokenLength);
  for (const char c : token) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  std::string_view rest = name.substr(kSetPrefix.size() + kTokenLength);
  const std::string owned(token);
  if (rest == ".lock") return SetFileName{owned, SetFile::Lock};
  if (rest == ".commit") return SetFileName{owned, SetFile::Record};
  if (rest == ".commit.tmp") return SetFileName{owned, SetFile::RecordTemporary};
  if (rest.front() != '-') return std::nullopt;
  // What remains is a file number and an ending: "-12.tmp" is a new file waiting to be moved,
  // "-12.tmp.old" the older file moved aside for it.
  rest.remove_prefix(1);
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  if (digits == 0) return std::nullopt;
  rest.remove_prefix(digits);
  if (rest == ".tmp") return SetFileName{owned, SetFile::Temporary};
  if (rest == ".tmp.old") return SetFileName{owned, SetFile::Backup};
  return std::nullopt;
}

// Makes the directory's entries (names created, moved or removed) durable.
void syncDirectory(const std::string& directory) {
#if defined(_WIN32)
  (void)directory;  // MoveFileExW writes through
#else
  // On POSIX systems a rename may be lost in a power failure until the directory itself is synced.
  // This is a best effort: neither a failed open nor a failed sync is reported.
  const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
#endif
}

// Writes text to path and syncs it to the disk.
std::optional<std::string> writeSynced(const std::string& path, const std::string& text) {
#if defined(_WIN32)
  HANDLE file = CreateFileW(pathOf(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::system_category().message(static_cast<int>(GetLastError()));
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0 &&
                  written == text.size() && FlushFileBuffers(file) != 0;
  // The error code is taken before CloseHandle, which may overwrite it.
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!ok) return std::system_category().message(static_cast<int>(error));
  return std::nullopt;
#else
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return systemReason(errno);
  std::size_t done = 0;
  // write may take only part of the text or be interrupted by a signal, so the loop goes on from
  // the bytes done. A result of 0 is turned into EIO, as it sets no errno and would otherwise loop
  // forever.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      return systemReason(error);
    }
    done += static_cast<std::size_t>(n);
  }
  // A rename may follow at once, so the content has to be on the disk before the new name points
  // to it. errno is saved because close may change it.
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return systemReason(error);
  }
  if (::close(fd) != 0) return systemReason(errno);
  return std::nullopt;
#endif
}

std::optional<std::string> readWhole(const std::string& path, std::string& text) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(pathOf(path), error);
  if (error) return error.message();
  // The limit is 16 MiB and is checked before the string is allocated, so a huge file under a
  // record's name does not fill the memory.
  if (size > kMaxRecordBytes) return "it is larger than any record a sweep writes";
#if defined(_WIN32)
  std::FILE* file = _wfopen(pathOf(path).c_str(), L"rb");
#else
  std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
  if (file == nullptr) return systemReason(errno);
  // The string has exactly the measured size, so a file that shrinks in between shows up as a
  // short read.
  text.assign(static_cast<std::size_t>(size), '\0');
  const std::size_t read = std::fread(text.data(), 1, text.size(), file);
  std::fclose(file);
  if (read != text.size()) return "it could not be read to its end";
  return std::nullopt;
}

struct CommitRecord {
  bool forward = true;
  std::vector<CommitMove> moves;
};

// The record's text: a heading, "forward" or "undo", the number of moves, three lines per move
// (temporary, target, backup or an empty line) and "end", so that a record cut short is known.
std::string recordText(const CommitRecord& record) {
  // The format has to match parseRecord: two moves give 3 + 3 * 2 + 1 = 10 lines. An empty backup
  // still takes its line, which keeps three lines per move.
  std::string text = std::string(kRecordHeading) + "\n" + (record.forward ? "forward" : "undo") + "\n" +
                     std::to_string(record.moves.size()) + "\n";
  for (const CommitMove& move : record.moves) text += move.temporary + "\n" + move.target + "\n" + move.backup + "\n";
  return text + "end\n";
}

// Accepts a text only when its structure is complete, and gives nothing otherwise, so that no part
// of a damaged record is carried out.
std::optional<CommitRecord> parseRecord(const std::string& text) {
  std::vector<std::string_view> lines;
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // every line ends with one
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  // The shortest record has four lines: heading, direction, "0" and "end".
  if (lines.size() < 4 || lines[0] != kRecordHeading || (lines[1] != "forward" && lines[1] != "undo")) {
    return std::nullopt;
  }
  std::size_t count = 0;
  for (const char c : lines[2]) {
    // Stopping once count exceeds the number of lines keeps the multiplication below from
    // overflowing on a long row of digits.
    if (c < '0' || c > '9' || count > lines.size()) return std::nullopt;
    count = count * 10 + static_cast<std::size_t>(c - '0');
  }
  // The line count must fit the moves exactly, which also keeps the indexes in the loop below
  // within bounds: with two moves the last backup is lines[8] and "end" is lines[9].
  if (lines[2].empty() || lines.size() != 3 + 3 * count + 1 || lines.back() != "end") return std::nullopt;
  CommitRecord record;
  record.forward = lines[1] == "forward";
  for (std::size_t n = 0; n < count; ++n) {
    const std::string_view temporary = lines[3 + 3 * n];
    const std::string_view target = lines[4 + 3 * n];
    // The temporary must have the name of a set's file, so a record cannot make any other file the
    // source of a move.
    if (!parseSetFile(temporary) || target.empty()) return std::nullopt;
    record.moves.push_back({std::string(temporary), std::string(target), std::string(lines[5 + 3 * n])});
  }
  return record;
}

// Writes the record under its own name in one step: a record that exists is whole.
std::optional<std::string> writeRecord(const std::string& directory, const std::string& token,
                                       const CommitRecord& record) {
  // The record is split at line ends, so a name holding one would shift all lines after it.
  for (const CommitMove& move : record.moves) {
    for (const std::string* name : {&move.temporary, &move.target, &move.backup}) {
      if (name->find('\n') != std::string::npos) return "the file name " + *name + " holds a line end";
    }
  }
  const std::string path = directory + setFileName(token, ".commit");
  // The text goes to a second name first and is renamed when synced. A crash before the rename
  // leaves only the ".commit.tmp" file, which the repair deletes as a leftover. A later record of
  // the same token replaces the earlier one in the same way.
  const std::string written = path + ".tmp";
  if (auto problem = writeSynced(written, recordText(record))) {
    removeFile(written);
    return "cannot write the commit record " + written + ": " + *problem;
  }
  if (auto problem = moveFile(written, path)) {
    removeFile(written);
    return "cannot write the commit record " + path + ": " + *problem;
  }
  syncDirectory(directory);
  return std::nullopt;
}

// Puts every new file of the record in place (those moved already stay), then removes the backups.
std::optional<std::string> completeMoves(const std::string& directory, const std::vector<CommitMove>& moves,
                                         WorkerThreads* workers = nullptr, std::size_t helpers = 0) {
  // The state of each move is read from the files present, not from the record, so this can be
  // repeated after another interruption.
  for (const CommitMove& move : moves) {
    const std::string temporary = directory + move.temporary;
    const std::string target = directory + move.target;
    if (!isFile(temporary)) continue;  // in place already
    // The old file is moved aside only if that has not happened yet; a backup already there holds
    // the older content and must not be overwritten.
    if (!move.backup.empty() && exists(target) && !exists(directory + move.backup)) {
      if (auto reason = moveFile(target, directory + move.backup)) {
        return "cannot replace result file " + target + ": " + *reason;
      }
    }
    if (auto reason = moveFile(temporary, target)) return "cannot replace result file " + target + ": " + *reason;
  }
  // The new names are made durable before any backup goes, since until then the backups are the
  // only way back.
  syncDirectory(directory);
  // Removing a replaced file frees its blocks and cached pages, which takes a while per file.
  forEachIndex(workers, helpers, moves.size(), [&](std::size_t n) {
    if (!moves[n].backup.empty()) removeFile(directory + moves[n].backup);
  });
  return std::nullopt;
}

// Puts every file from before back in place and removes the new files that had been moved in.
std::optional<std::string> undoMoves(const std::string& directory, const std::vector<CommitMove>& moves) {
  // Goes through the moves in reverse and, like completeMoves, decides by the files present, so it
  // can be repeated. If the second of two moves failed, its old file returns first if it was set
  // aside, then the first backup replaces the new file already in place.
  for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
    const std::string target = directory + it->target;
    if (!it->backup.empty()) {
      const std::string backup = directory + it->backup;
      if (!isFile(backup)) continue;  // never moved aside
      if (auto reason = moveFile(backup, target)) return "cannot put back result file " + target + ": " + *reason;
    } else if (!isFile(directory + it->temporary) && isFile(target)) {
      if (!removeFile(target)) return "cannot remove the new result file " + target;
    }
  }
  syncDirectory(directory);
  // The temporaries go last because the loop above reads a missing one as a move that was made;
  // deleting them earlier would mislead a repeated undo.
  for (const CommitMove& move : moves) removeFile(directory + move.temporary);
  return std::nullopt;
}

// Carries out the record of a set whose commit was cut short, then removes the record.
std::optional<std::string> carryOutRecord(const std::string& directory, const std::string& token,
                                          const DirectoryNotice& notice) {
  const std::string path = directory + setFileName(token, ".commit");
  const std::string advice = "; the result files in " + shown(directory) +
                             " may be a mix of two sweeps: check them, then remove the record";
  std::string text;
  if (auto problem = readWhole(path, text)) return "cannot read the commit record " + path + ": " + *problem + advice;
  const std::optional<CommitRecord> record = parseRecord(text);
  // A record that cannot be read or parsed stays where it is, so that a person can look at it; the
  // same holds when a move fails below.
  if (!record) return "the commit record " + path + " is damaged" + advice;
  if (auto problem = record->forward ? completeMoves(directory, record->moves) : undoMoves(directory, record->moves)) {
    return *problem + " while carrying out the commit record " + path + advice;
  }
  // The record is removed only after its moves are finished. If the process ends just before this,
  // the next repair finds little or nothing left to do and gets here again.
  removeFile(path);
  syncDirectory(directory);
  if (notice) {
    const std::string files = std::to_string(record->moves.size()) + " result files";
    notice(record->forward
               ? "a sweep ended while it put its " + files + " in place in " + shown(directory) +
                     "; completed that, so they are all the new ones"
               : "a sweep ended while it took back its " + files + " in " + shown(directory) +
                     "; completed that, so they are all those from before it");
  }
  return std::nullopt;
}

std::string sizeText(std::uintmax_t bytes) {
  char text[32];
  // One MB is 1048576 bytes here: 1572864 gives "1.5 MB", and 512 gives "0.5 kB".
  if (bytes >= (std::uintmax_t{1} << 20)) {
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1048576.0);
  } else {
    std::snprintf(text, sizeof text, "%.1f kB", static_cast<double>(bytes) / 1024.0);
  }
  return text;
}

}  // namespace

std::string setFileName(const std::string& token, const char* ending) {
  return std::string(kSetPrefix) + token + ending;
}

// Replaces an existing target. On POSIX systems rename swaps the name in one step, but callers
// still need syncDirectory to make it durable; on Windows the write-through flag covers that.
std::optional<std::string> moveFile(const std::string& from, const std::string& to) {
#if defined(_WIN32)
  if (MoveFileExW(pathOf(from).c_str(), pathOf(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
      0) {
    return std::nullopt;
  }
  return std::system_category().message(static_cast<int>(GetLastError()));
#else
  errno = 0;
  if (std::rename(from.c_str(), to.c_str()) == 0) return std::nullopt;
  return systemReason(errno);
#endif
}

// A file that is already gone counts as removed, which lets the repair and undo steps run again
// over the same names.
bool removeFile(const std::string& path) {
#if defined(_WIN32)
  return _wremove(pathOf(path).c_str()) == 0 || !exists(path);
#else
  return std::remove(path.c_str()) == 0 || !exists(path);
#endif
}

bool syncStream(std::FILE* stream) {
  // fflush only hands the C library's buffer to the system; the sync after it brings the data to
  // the disk.
  if (std::fflush(stream) != 0) return false;
#if defined(_WIN32)
  return _commit(_fileno(stream)) == 0;
#else
  return ::fsync(fileno(stream)) == 0;
#endif
}

// Lets the system begin writing the file's data early, without waiting for it. On Linux the zero
// length means up to the end of the file; elsewhere only the flush happens. It gives no durability
// and reports no failure, so it does not replace syncStream.
void startWriteBack(std::FILE* stream) {
  if (std::fflush(stream) != 0) return;
#if defined(__linux__)
  ::sync_file_range(fileno(stream), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

// Gives up any lock this object holds, then tries for the new one. Busy is returned only when wait
// is false; Failed means the lock file could not be opened or locked for another reason.
FileLock::Result FileLock::acquire(const std::string& path, bool wait) {
  release();
#if defined(_WIN32)
  const std::filesystem::path name = pathOf(path);
  for (;;) {
    // No sharing: a second opener fails until the holder closes it, and closing deletes the file.
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      handle_ = handle;
      path_ = path;
      return Result::Locked;
    }
    const DWORD error = GetLastError();
    // A file whose deletion is still pending can refuse access while its name is there, so that
    // case counts as held and is tried again.
    const bool held = error == ERROR_SHARING_VIOLATION || (error == ERROR_ACCESS_DENIED && exists(path));
    if (!held) return Result::Failed;
    if (!wait) return Result::Busy;
    Sleep(10);
  }
#else
  for (;;) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return Result::Failed;
    int locked = 0;
    do {
      // With wait set this call blocks until the holder lets go. A signal may interrupt it, which
      // is no failure, so it is repeated.
      locked = ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      const int error = errno;
      ::close(fd);
      return error == EWOULDBLOCK ? Result::Busy : Result::Failed;
    }
    // The last holder removes the file when it lets go: a lock on a file no longer under that name
    // locks nothing, so it is taken again on the file now there.
    struct stat held{};
    struct stat named{};
    // Device and inode together identify a file. If the previous holder unlinked it while this
    // call waited, the path is missing or names another file, the test fails and the loop opens
    // the path afresh.
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      fd_ = fd;
      path_ = path;
      return Result::Locked;
    }
    ::close(fd);
  }
#endif
}

void FileLock::release() {
  // Does nothing without a lock. On POSIX systems the name is unlinked while the lock is still
  // held; after closing, the unlink could remove a file that another process had just locked.
  if (!held()) return;
#if defined(_WIN32)
  CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
#else
  ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
#endif
  path_.clear();
}

bool FileLock::held() const {
#if defined(_WIN32)
  return handle_ != nullptr;
#else
  return fd_ >= 0;
#endif
}

bool lockDirectory(FileLock& lock, const std::string& directory, const DirectoryNotice& notice) {
  const std::string path = directory + kDirectoryLock;
  // The first try does not wait, so the notice appears only when another process really holds the
  // lock.
  FileLock::Result result = lock.acquire(path, false);
  if (result == FileLock::Result::Busy) {
    if (notice) notice("waiting for another sweep to put its result files in place in " + shown(directory));
    result = lock.acquire(path, true);
  }
  return result == FileLock::Result::Locked;
}

// Lists the directory first and groups the names by token, then works on one set at a time, so
// that files are not moved or deleted during the listing. An error while listing ends it, and the
// names found so far are handled.
std::optional<std::string> repairResultDirectory(const std::string& directory, const DirectoryNotice& notice) {
  std::map<std::string, std::vector<std::pair<std::string, SetFile>>> sets;
  std::error_code error;
  const std::filesystem::path where = directory.empty() ? std::filesystem::path(".") : pathOf(directory);
  for (std::filesystem::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
    const std::u8string name = it->path().filename().u8string();
    const std::string text(name.begin(), name.end());
    if (const std::optional<SetFileName> file = parseSetFile(text)) sets[file->token].push_back({text, file->kind});
  }
  std::size_t removed = 0;
  std::uintmax_t bytes = 0;
  for (const auto& [token, files] : sets) {
    // A set whose lock is held belongs to a sweep still running.
    FileLock owner;
    // Taking the lock also creates the lock file when it is missing. A set is skipped both when
    // its lock is held and when it cannot be taken.
    if (owner.acquire(directory + setFileName(token, ".lock"), false) != FileLock::Result::Locked) continue;
    // Records come before the clean-up below: a forward record still needs its temporaries, and
    // deleting them first would lose the new files. A problem ends the whole repair, leaving that
    // set's remaining files as they are.
    for (const auto& [name, kind] : files) {
      if (kind != SetFile::Record) continue;
      if (auto problem = carryOutRecord(directory, token, notice)) return problem;
    }
    for (const auto& [name, kind] : files) {
      if (kind == SetFile::Lock || kind == SetFile::Record) continue;
      const std::string path = directory + name;
      std::error_code sizeError;
      // The size is read before the removal, as it is needed for the notice. The loop also deletes
      // backups and half-finished records.
      const std::uintmax_t size = std::filesystem::file_size(pathOf(path), sizeError);
      if (sizeError) continue;  // moved into place by the record, or not a file
      if (removeFile(path)) {
        ++removed;
        bytes += size;
      }
    }
  }
  if (removed > 0 && notice) {
    notice("removed " + std::to_string(removed) + " temporary files (" + sizeText(bytes) + ") left in " +
           shown(directory) + " by sweeps that ended before they had put their result files in place");
  }
  return std::nullopt;
}

std::optional<std::string> repairBeforeReading(const std::string& directory, const DirectoryNotice& notice) {
  // The directory lock keeps the repair from running beside a commit by a process that holds the
  // same lock.
  FileLock lock;
  if (!lockDirectory(lock, directory, notice)) return std::nullopt;  // no sweep can have written there
  return repairResultDirectory(directory, notice);
}

std::optional<std::string> commitMoves(const std::string& directory, const std::string& token,
                                       const std::vector<CommitMove>& moves, WorkerThreads* workers,
                                       std::size_t helpers) {
  CommitRecord record{true, moves};
  // The record must be on the disk before the first rename. If it cannot be written, no result
  // file has been touched yet.
  if (auto problem = writeRecord(directory, token, record)) return problem;
  std::optional<std::string> failed;
  for (const CommitMove& move : moves) {
    const std::string target = directory + move.target;
    // The old file steps aside before the new one takes its name, so at each moment the old
    // content is either under the target or under the backup name.
    if (!move.backup.empty()) {
      if (auto reason = moveFile(target, directory + move.backup)) {
        failed = "cannot replace result file " + target + ": " + *reason;
        break;
      }
    }
    if (auto reason = moveFile(directory + move.temporary, target)) {
      failed = "cannot replace result file " + target + ": " + *reason;
      break;
    }
  }
  if (!failed) {
    // No temporary is left by now, so this call only syncs the directory and deletes the backups,
    // shared among the workers.
    if (auto problem = completeMoves(directory, moves, workers, helpers)) failed = problem;
  } else {
    // From here on a crash takes the commit back, as this process does.
    record.forward = false;
    writeRecord(directory, token, record);
    // If the undo fails too, the function returns before the record is removed, so a later repair
    // can take it up; the message gives both reasons.
    if (auto problem = undoMoves(directory, moves)) return *failed + "; then " + *problem;
  }
  // Reached once the moves are finished or fully taken back. A failed commit that was undone still
  // returns its first reason.
  removeFile(directory + setFileName(token, ".commit"));
  syncDirectory(directory);
  return failed;
}

}  // namespace fennow
