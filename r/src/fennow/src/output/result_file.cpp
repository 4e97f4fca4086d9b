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

// Moves from onto to, replacing a file there; the system's reason when it fails.
std::optional<std::string> moveFile(const std::string& from, const std::string& to) {
#if defined(_WIN32)
  if (MoveFileExW(pathOf(from).c_str(), pathOf(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
    return std::nullopt;
  }
  return std::system_category().message(static_cast<int>(GetLastError()));
#else
  errno = 0;
  if (std::rename(from.c_str(), to.c_str()) == 0) return std::nullopt;
  return std::generic_category().message(errno);
#endif
}

void removeFile(const std::string& path) {
#if defined(_WIN32)
  _wremove(pathOf(path).c_str());
#else
  std::remove(path.c_str());
#endif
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

// Closes every open temporary file of the set; the first one that does not close becomes the set's
// failure.
void closeStreams(ResultFileSet& set) {
  for (PendingFile& file : set.files) {
    if (file.stream == nullptr) continue;
    errno = 0;
    const bool closed = std::fclose(file.stream) == 0;
    file.stream = nullptr;
    if (!closed && set.failure.empty()) set.failure = problem("cannot write result file ", file.path, errno);
  }
}

}  // namespace

std::optional<std::string> writeResultFile(const std::string& path, std::string_view text, FileMode mode) {
  return writeFile(path, path, text, mode);
}

void startResultFiles(ResultFileSet& set) {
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
  set.files.clear();
  set.failure.clear();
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
        directoryOf(path) + ".fennow-" + set.token + "-" + std::to_string(set.files.size()) + ".tmp";
    if (mode == FileMode::Append) copyExisting(path, pending->temporaryPath);
  }
  std::optional<std::string> failed = appendToPending(*pending, text, mode);
  if (failed && set.failure.empty()) set.failure = *failed;
  return failed;
}

bool commitResultFiles(ResultFileSet& set) {
  // Each file in place is first moved aside under a backup name, so that a move that fails (a file
  // held open by another program, a directory of that name) can put back the files moved before it.
  struct Moved {
    const PendingFile* file;
    std::string backup;  // empty: there was no file in place
  };
  closeStreams(set);
  std::vector<Moved> moved;
  moved.reserve(set.files.size());
  for (std::size_t n = 0; set.failure.empty() && n < set.files.size(); ++n) {
    const PendingFile& file = set.files[n];
    std::string backup;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(pathOf(file.path), error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
      set.failure = "cannot replace result file " + file.path + ": it is not a file";
      break;
    }
    if (std::filesystem::exists(status)) {
      backup = file.temporaryPath + ".old";
      if (const auto reason = moveFile(file.path, backup)) {
        set.failure = "cannot replace result file " + file.path + ": " + *reason;
        break;
      }
    }
    if (const auto reason = moveFile(file.temporaryPath, file.path)) {
      set.failure = "cannot replace result file " + file.path + ": " + *reason;
      if (!backup.empty()) moveFile(backup, file.path);
      break;
    }
    moved.push_back({&file, std::move(backup)});
  }
  const bool committed = set.failure.empty();
  for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
    if (committed) {
      if (!it->backup.empty()) removeFile(it->backup);
    } else if (it->backup.empty()) {
      removeFile(it->file->path);
    } else {
      moveFile(it->backup, it->file->path);
    }
  }
  // What was moved into place has no temporary file left; the rest is removed.
  if (committed) set.files.clear();
  discardResultFiles(set);
  return committed;
}

void discardResultFiles(ResultFileSet& set) {
  closeStreams(set);
  for (const PendingFile& file : set.files) {
    if (!file.temporaryPath.empty()) removeFile(file.temporaryPath);
  }
  set.files.clear();
}

}  // namespace fennow
