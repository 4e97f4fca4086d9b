#include "output/number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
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

// The fast path rounds a scaled value and leaves the values near a rounding tie to the exact one: every
// kind of value that can reach either path, against the C runtime's %.6g. The values come from a fixed
// seed, so a failure repeats.
TEST(AppendReal, AgreesWithPrintfOnManyValues) {
  std::mt19937_64 random(20261225);
  int mismatches = 0;
  long checked = 0;
  const auto check = [&](double value) {
    ++checked;
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.6g", value);
    const std::string text = formatReal(value);
    if (text != expected && ++mismatches <= 10) {
      ADD_FAILURE() << std::hexfloat << value << ": " << text << " instead of " << expected;
    }
  };
  std::uniform_real_distribution<double> decades(-30.0, 30.0);
  for (int n = 0; n < 200000; ++n) {
    // Any bit pattern: subnormals, NaNs with payloads and both signs, huge and tiny values.
    check(std::bit_cast<double>(random()));
    check(std::pow(10.0, decades(random)));
    // Six digits followed by exactly 5 (a tie when the product is exact) and its two neighbours.
    const auto digits = static_cast<double>((1000000 + random() % 9000000) / 10 * 10 + 5);
    const double tie = digits * std::pow(10.0, static_cast<double>(static_cast<int>(random() % 40) - 20));
    check(tie);
    check(std::nextafter(tie, 0.0));
    check(std::nextafter(tie, 1e300));
  }
  // Dyadic values have exact decimal expansions: many of them end in a 5 right after six digits.
  for (int e = 1; e < 60; ++e) {
    for (uint64_t k = 1; k < (1u << 12); k += 2) {
      check(std::ldexp(static_cast<double>(k), -e));
      check(std::ldexp(static_cast<double>(k), e));
    }
  }
  // Powers of ten and their neighbours, where the decimal exponent changes.
  for (int e = -330; e <= 310; ++e) {
    const double power = std::pow(10.0, static_cast<double>(e));
    for (double value : {power, std::nextafter(power, 0.0), std::nextafter(power, DBL_MAX)}) {
      check(value);
      check(-value);
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << checked;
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
