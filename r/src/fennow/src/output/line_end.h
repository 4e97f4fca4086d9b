// The line end of the result files: what a text-mode file writes on the platform, CR LF on Windows and
// LF elsewhere. The writers build whole files in memory and write them in binary mode, so this is the
// one place where the line end is chosen.
#pragma once

#include <string_view>

namespace fennow {

#if defined(_WIN32)
inline constexpr std::string_view kLineEnd = "\r\n";
#else
inline constexpr std::string_view kLineEnd = "\n";
#endif

}  // namespace fennow
