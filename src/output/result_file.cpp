#include "output/result_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace fennow {

void writeResultFile(const std::string& path, std::string_view text, FileMode mode) {
  // Binary mode: no translation of '\n' into "\r\n" on platforms that would do it in text mode.
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), mode == FileMode::Replace ? "wb" : "ab");
  if (file == nullptr) {
    const int error = errno;
    std::cerr << "FennowModel: cannot open result file " << path << ": " << std::strerror(error) << '\n';
    return;
  }
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  int error = errno;
  const bool closed = std::fclose(file) == 0;
  if (error == 0) error = errno;
  // The run goes on either way, but a truncated file (a full disk) should not pass unnoticed.
  if (!written || !closed) {
    std::cerr << "FennowModel: cannot write result file " << path << ": "
              << (error != 0 ? std::strerror(error) : "the write failed") << '\n';
  }
}

}  // namespace fennow
