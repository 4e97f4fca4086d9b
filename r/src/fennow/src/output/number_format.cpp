#include "output/number_format.h"

#include <charconv>

namespace fennow {

namespace {

// Longest %g text with six significant digits: "-1.23457e-308" (13 characters); room to spare.
constexpr int kNumberBufferSize = 32;

}  // namespace

void appendReal(std::string& out, double value) {
  char buffer[kNumberBufferSize];
  // General format with precision 6 is defined as printf's %.6g, non-finite values included.
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + kNumberBufferSize, value, std::chars_format::general, 6);
  out.append(buffer, result.ptr);
}

void appendInteger(std::string& out, int32_t value) {
  char buffer[kNumberBufferSize];
  const std::to_chars_result result = std::to_chars(buffer, buffer + kNumberBufferSize, value);
  out.append(buffer, result.ptr);
}

}  // namespace fennow
