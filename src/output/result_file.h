// Writing one result file in one go, shared by the table and detail writers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fennow {

enum class FileMode { Replace, Append };

// Replace creates or empties the file; Append adds at its end and creates it if missing. The text is
// written byte for byte, with the line ends the writers put in (kLineEnd). The path is UTF-8. A file
// that does not open (missing output directory, locked file) receives nothing. Returns what went
// wrong, naming the file and the system's reason, or nothing; it prints nothing.
std::optional<std::string> writeResultFile(const std::string& path, std::string_view text, FileMode mode);

}  // namespace fennow
