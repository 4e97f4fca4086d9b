// Number text of the result files: reals with six significant digits and printf's %g rules (what a
// standard output stream prints by default), integers in plain decimal. Both append to a buffer so
// that whole lines and files are built in memory and written at once.
#pragma once

#include <cstdint>
#include <string>

namespace fennow {

// NaN and infinities come out as the C runtime's %g prints them ("-nan", "nan", "inf", "-inf").
void appendReal(std::string& out, double value);
void appendInteger(std::string& out, int32_t value);

}  // namespace fennow
