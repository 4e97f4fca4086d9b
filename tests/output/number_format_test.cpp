#include "output/number_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace fennow {
namespace {

std::string printfG(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

std::string formatReal(double value) {
  std::string out = "x,";
  appendReal(out, value);
  EXPECT_EQ(out.substr(0, 2), "x,") << "appends to what the buffer holds";
  return out.substr(2);
}

TEST(AppendReal, PrintsWhatPrintfGPrints) {
  // Computed at run time so that the NaN is the one arithmetic produces (sign bit set on x86-64).
  volatile double zero = 0.0;
  const double arithmeticNan = zero / zero;
  const double positiveNan = std::copysign(std::numeric_limits<double>::quiet_NaN(), 1.0);
  const double negativeNan = std::copysign(std::numeric_limits<double>::quiet_NaN(), -1.0);
  const double inf = std::numeric_limits<double>::infinity();

  struct Case {
    double value;
    const char* expected;  // nullptr: only the C runtime's text is known
  };
  const Case cases[] = {
      {5.0, "5"},
      {-1.0, "-1"},
      {0.0, "0"},
      {-0.0, "-0"},
      {0.1, "0.1"},
      {1e-05, "1e-05"},
      {2e+06, "2e+06"},
      {100000.0, "100000"},
      {999999.0, "999999"},
      {999999.5, "1e+06"},  // rounds up into the exponent form
      {999999.4, "999999"},
      {123456789.0, "1.23457e+08"},
      {0.0001, "0.0001"},
      {0.00009999995, "0.0001"},  // rounds up out of the exponent form
      {0.0000999999, "9.99999e-05"},
      {0.00001234, "1.234e-05"},
      {0.000123456789, "0.000123457"},
      {1.0 / 3.0, "0.333333"},
      {-123.456, "-123.456"},
      {2.5, "2.5"},
      {0.1 + 0.2, "0.3"},
      {1e100, "1e+100"},
      {1e-300, "1e-300"},
      {DBL_MAX, "1.79769e+308"},
      {-DBL_MAX, "-1.79769e+308"},
      {DBL_MIN, "2.22507e-308"},
      {std::numeric_limits<double>::denorm_min(), "4.94066e-324"},
      {DBL_MIN - std::numeric_limits<double>::denorm_min(), "2.22507e-308"},  // largest denormal
      {inf, "inf"},
      {-inf, "-inf"},
      {arithmeticNan, nullptr},
      {positiveNan, nullptr},
      {negativeNan, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(printfG(c.value));
    const std::string text = formatReal(c.value);
    EXPECT_EQ(text, printfG(c.value));
    if (c.expected != nullptr) {
      EXPECT_EQ(text, c.expected);
    }
  }
#if defined(__GLIBC__)
  EXPECT_EQ(formatReal(negativeNan), "-nan");
  EXPECT_EQ(formatReal(positiveNan), "nan");
#endif
}

TEST(AppendInteger, PrintsPlainDecimal) {
  for (int32_t value : {0, 1, -1, 150, 2147483647, -2147483647 - 1}) {
    std::string out = "a";
    appendInteger(out, value);
    EXPECT_EQ(out, "a" + std::to_string(value));
  }
}

}  // namespace
}  // namespace fennow
