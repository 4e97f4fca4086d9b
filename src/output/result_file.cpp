#include "output/result_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace fennow {

namespace {

// Paths are UTF-8; on Windows the wide-character calls reach names outside the system code page.
std::filesystem::path pathOf(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::FILE* openFile(const std::string& path, const char* mode) {
#if defined(_WIN32)
  const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(pathOf(path).c_str(), wideMode.c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

std::FILE* openResultFile(const std::string& path, FileMode mode) {
  return openFile(path, mode == FileMode::Replace ? "wb" : "ab");
}

std::string problem(std::string_view what, const std::string& path, int error) {
  std::string text(what);
  text += path;
  if (error != 0) text += ": " + std::generic_category().message(error);
  return text;
}

// Writes text to writtenPath; a problem names shownPath.
std::optional<std::string> writeFile(const std::string& writtenPath, const std::string& shownPath,
                                     std::string_view text, FileMode mode) {
  // Binary mode: the text keeps the line ends the writers put in.
  errno = 0;
  std::FILE* file = openResultFile(writtenPath, mode);
  if (file == nullptr) return problem("cannot open result file ", shownPath, errno);
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  // A truncated file (a full disk) must not pass unnoticed.
  if (!written || !closed) return problem("cannot write result file ", shownPath, written ? errno : writeError);
  return std::nullopt;
}

std::string directoryOf(const std::string& path) {
#if defined(_WIN32)
  const std::size_t end = path.find_last_of("\\/");
#else
  const std::size_t end = path.rfind('/');
#endif
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

// Copies the file at path, when there is one, to the start of a temporary file.
void copyExisting(const std::string& path, const std::string& temporaryPath) {
  std::FILE* in = openFile(path, "rb");
  if (in == nullptr) return;
  std::string text;
  char buffer[1 << 14];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
  std::fclose(in);
  writeFile(temporaryPath, path, text, FileMode::Replace);
}

// Writes text to the file's open temporary copy (Replace starts it again), flushed at once so that
// a write that fails is known at this call, as with a file written in one go.
std::optional<std::string> appendToPending(PendingFile& file, std::string_view text, FileMode mode) {
  if (mode == FileMode::Replace && file.stream != nullptr) {
    std::fclose(file.stream);
    file.stream = nullptr;
  }
  errno = 0;
  if (file.stream == nullptr) file.stream = openResultFile(file.temporaryPath, mode);
  if (file.stream == nullptr) return problem("cannot open result file ", file.path, errno);
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), file.stream) == text.size();
  const int writeError = errno;
  const bool flushed = std::fflush(file.stream) == 0;
  if (written && flushed) return std::nullopt;
  const int error = written ? errno : writeError;
  // The next write opens the file again and appends.
  std::fclose(file.stream);
  file.stream = nullptr;
  return problem("cannot write result file ", file.path, error);
}

// Closes every open temporary file of the set, synced to the disk with sync; the first one that does
// not close becomes the set's failure.
void closeStreams(ResultFileSet& set, bool sync) {
  // The system's reason a file did not sync, by file; 0 for one that did (or that is not synced).
  std::vector<int> syncErrors(set.files.size(), 0);
  if (sync) {
    for (PendingFile& file : set.files) {
      if (file.stream != nullptr) startWriteBack(file.stream);
    }
    // The waits for the disk overlap when the files are synced on several threads.
    forEachIndex(set.workers, set.helpers, set.files.size(), [&](std::size_t n) {
      std::FILE* stream = set.files[n].stream;
      if (stream == nullptr) return;
      errno = 0;
      if (!syncStream(stream)) syncErrors[n] = errno != 0 ? errno : EIO;
    });
  }
  for (std::size_t n = 0; n < set.files.size(); ++n) {
    PendingFile& file = set.files[n];
    if (file.stream == nullptr) continue;
    errno = 0;
    const bool closed = std::fclose(file.stream) == 0;
    const int error = syncErrors[n] != 0 ? syncErrors[n] : errno;
    file.stream = nullptr;
    if ((!closed || syncErrors[n] != 0) && set.failure.empty()) {
      set.failure = problem("cannot write result file ", file.path, error);
    }
  }
}

}  // namespace

std::optional<std::string> writeResultFile(const std::string& path, std::string_view text, FileMode mode) {
  return writeFile(path, path, text, mode);
}

std::optional<std::string> startResultFiles(ResultFileSet& set, const std::string& directory,
                                            const DirectoryNotice& notice) {
  // Unique among the sets of this process (the count) and, very likely, of other processes writing
  // into the same directory (the clock and the random device).
  static std::atomic<uint64_t> sets{0};
  std::random_device random;
  const uint64_t mixed = (static_cast<uint64_t>(random()) << 32) ^
                         static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                         (sets.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ull);
  char token[17];
  std::snprintf(token, sizeof token, "%016llx", static_cast<unsigned long long>(mixed));
  set.token = token;
  set.directory = directory;
  set.notice = notice;
  set.files.clear();
  set.failure.clear();
  set.lock.reset();
  set.workers = nullptr;
  set.helpers = 0;
  FileLock directoryLock;
  if (!lockDirectory(directoryLock, directory, notice)) return std::nullopt;  // nothing can be written there
  if (auto problem = repairResultDirectory(directory, notice)) return problem;
  auto own = std::make_shared<FileLock>();
  if (own->acquire(directory + setFileName(set.token, ".lock"), false) == FileLock::Result::Locked) {
    set.lock = std::move(own);
  }
  return std::nullopt;
}

std::optional<std::string> writeResultFile(ResultFileSet& set, const std::string& path, std::string_view text,
                                           FileMode mode) {
  PendingFile* pending = nullptr;
  for (PendingFile& file : set.files) {
    if (file.path == path) pending = &file;
  }
  if (pending == nullptr) {
    pending = &set.files.emplace_back();
    pending->path = path;
    pending->temporaryPath =
        directoryOf(path) + setFileName(set.token, ("-" + std::to_string(set.files.size()) + ".tmp").c_str());
    if (mode == FileMode::Append) copyExisting(path, pending->temporaryPath);
  }
  std::optional<std::string> failed = appendToPending(*pending, text, mode);
  if (failed && set.failure.empty()) set.failure = *failed;
  return failed;
}

bool commitResultFiles(ResultFileSet& set) {
  closeStreams(set, true);
  FileLock directoryLock;
  std::vector<CommitMove> moves;
  if (set.failure.empty()) {
    lockDirectory(directoryLock, set.directory, set.notice);
    // A sweep that ended during its own commit since this one started must not be carried out over
    // this set's files later.
    if (auto problem = repairResultDirectory(set.directory, set.notice)) set.failure = *problem;
  }
  for (std::size_t n = 0; set.failure.empty() && n < set.files.size(); ++n) {
    const PendingFile& file = set.files[n];
    if (file.path.size() <= set.directory.size() || file.path.compare(0, set.directory.size(), set.directory) != 0 ||
        directoryOf(file.path) != set.directory) {
      set.failure = "cannot put result file " + file.path + " in place: it is not in " + set.directory;
      break;
    }
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(pathOf(file.path), error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
      set.failure = "cannot replace result file " + file.path + ": it is not a file";
      break;
    }
    const std::string temporary = file.temporaryPath.substr(set.directory.size());
    moves.push_back({temporary, file.path.substr(set.directory.size()),
                     std::filesystem::exists(status) ? temporary + ".old" : std::string()});
  }
  if (set.failure.empty()) {
    if (auto problem = commitMoves(set.directory, set.token, moves, set.workers, set.helpers)) set.failure = *problem;
  }
  const bool committed = set.failure.empty();
  // What was moved into place has no temporary file left; the rest is removed.
  if (committed) set.files.clear();
  discardResultFiles(set);
  return committed;
}

void discardResultFiles(ResultFileSet& set) {
  closeStreams(set, false);
  for (const PendingFile& file : set.files) {
    if (!file.temporaryPath.empty()) removeFile(file.temporaryPath);
  }
  set.files.clear();
  if (set.lock) set.lock->release();
  set.lock.reset();
}

}  // namespace fennow
