#include "output/result_file.h"

#include <cstdio>
#include <iostream>

namespace fennow {

void writeResultFile(const std::string& path, std::string_view text, FileMode mode) {
  // Binary mode: no translation of '\n' into "\r\n" on platforms that would do it in text mode.
  std::FILE* file = std::fopen(path.c_str(), mode == FileMode::Replace ? "wb" : "ab");
  if (file == nullptr) {
    std::cerr << "FennowModel: cannot open result file " << path << '\n';
    return;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool closed = std::fclose(file) == 0;
  // The run goes on either way, but a truncated file (a full disk) should not pass unnoticed.
  if (!written || !closed) std::cerr << "FennowModel: cannot write result file " << path << '\n';
}

}  // namespace fennow
