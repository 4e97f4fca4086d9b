#include "output/result_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fennow {

namespace {

// Paths are UTF-8; on Windows the wide-character call opens names outside the system code page.
std::FILE* openResultFile(const std::string& path, FileMode mode) {
#if defined(_WIN32)
  const std::filesystem::path native(std::u8string(path.begin(), path.end()));
  return _wfopen(native.c_str(), mode == FileMode::Replace ? L"wb" : L"ab");
#else
  return std::fopen(path.c_str(), mode == FileMode::Replace ? "wb" : "ab");
#endif
}

std::string problem(std::string_view what, const std::string& path, int error) {
  std::string text(what);
  text += path;
  if (error != 0) text += ": " + std::generic_category().message(error);
  return text;
}

}  // namespace

std::optional<std::string> writeResultFile(const std::string& path, std::string_view text, FileMode mode) {
  // Binary mode: the text keeps the line ends the writers put in.
  errno = 0;
  std::FILE* file = openResultFile(path, mode);
  if (file == nullptr) return problem("cannot open result file ", path, errno);
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  // A truncated file (a full disk) must not pass unnoticed.
  if (!written || !closed) return problem("cannot write result file ", path, written ? errno : writeError);
  return std::nullopt;
}

}  // namespace fennow
