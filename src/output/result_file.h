// Writing one result file in one go, shared by the table and detail writers.
#pragma once

#include <string>
#include <string_view>

namespace fennow {

enum class FileMode { Replace, Append };

// Replace creates or empties the file; Append adds at its end and creates it if missing. The text is
// written byte for byte, with the line ends the writers put in (kLineEnd). A file that does not
// open (missing output directory, locked file) receives nothing and the run goes on; one line naming
// it and the system's reason goes to standard error.
void writeResultFile(const std::string& path, std::string_view text, FileMode mode);

}  // namespace fennow
