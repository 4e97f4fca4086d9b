#include "output/result_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <random>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <system_error>
#endif

namespace fennow {

namespace {

// Writes text to path; on failure the reason ("No such file or directory"), otherwise nothing.
std::string writeFile(const std::string& path, std::string_view text, FileMode mode, bool& opened) {
  // Binary mode: no translation of '\n' into "\r\n" on platforms that would do it in text mode.
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), mode == FileMode::Replace ? "wb" : "ab");
  opened = file != nullptr;
  if (file == nullptr) return std::strerror(errno);
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  int error = errno;
  const bool closed = std::fclose(file) == 0;
  if (error == 0) error = errno;
  // The run goes on either way, but a truncated file (a full disk) should not pass unnoticed.
  if (written && closed) return {};
  return error != 0 ? std::strerror(error) : "the write failed";
}

void report(const std::string& path, bool opened, const std::string& reason) {
  std::cerr << "FennowModel: cannot " << (opened ? "write" : "open") << " result file " << path << ": "
            << reason << '\n';
}

// Moves from onto to, replacing a file there; the reason when it fails.
std::string moveFile(const std::string& from, const std::string& to) {
#if defined(_WIN32)
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return {};
  return std::system_category().message(static_cast<int>(GetLastError()));
#else
  errno = 0;
  if (std::rename(from.c_str(), to.c_str()) == 0) return {};
  return std::strerror(errno);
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
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return;
  std::string text;
  char buffer[1 << 14];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
  std::fclose(in);
  bool opened = false;
  writeFile(temporaryPath, text, FileMode::Replace, opened);
}

}  // namespace

void writeResultFile(const std::string& path, std::string_view text, FileMode mode) {
  bool opened = false;
  const std::string reason = writeFile(path, text, mode, opened);
  if (!reason.empty()) report(path, opened, reason);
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

void writeResultFile(ResultFileSet& set, const std::string& path, std::string_view text, FileMode mode) {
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
  bool opened = false;
  const std::string reason = writeFile(pending->temporaryPath, text, mode, opened);
  if (reason.empty()) return;
  report(path, opened, reason);
  if (set.failure.empty()) set.failure = "cannot write " + path + ": " + reason;
}

bool commitResultFiles(ResultFileSet& set) {
  if (set.failure.empty()) {
    for (PendingFile& file : set.files) {
      const std::string reason = moveFile(file.temporaryPath, file.path);
      if (!reason.empty()) {
        set.failure = "cannot move " + file.temporaryPath + " to " + file.path + ": " + reason;
        break;
      }
      file.temporaryPath.clear();
    }
  }
  const bool committed = set.failure.empty();
  discardResultFiles(set);
  return committed;
}

void discardResultFiles(ResultFileSet& set) {
  for (const PendingFile& file : set.files) {
    if (!file.temporaryPath.empty()) std::remove(file.temporaryPath.c_str());
  }
  set.files.clear();
}

}  // namespace fennow
