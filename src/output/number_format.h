// Number text of the result files: six significant digits with printf's %g rules.
#pragma once

#include <cstdint>
#include <string>

namespace fennow {

void appendReal(std::string& out, double value);
void appendInteger(std::string& out, int32_t value);

}  // namespace fennow
