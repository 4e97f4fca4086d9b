#include "output/number_format.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace fennow {

namespace {

// Longest %g text with six significant digits: "-1.23457e-308" (13 characters); room to spare.
constexpr int kNumberBufferSize = 32;

// The exact path: the standard library's shortest-correct conversion with precision 6, which is
// printf's %.6g (non-finite values included).
void appendRealExact(std::string& out, double value) {
  char buffer[kNumberBufferSize];
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + kNumberBufferSize, value, std::chars_format::general, 6);
  out.append(buffer, result.ptr);
}

// Powers of ten that doubles hold exactly: 1e0..1e22.
constexpr std::array<double, 23> kExactPowers{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The fast path takes decimal exponents whose scaling to six digits is one exact power of ten.
constexpr int kLowestExponent = 5 - 22;
constexpr int kHighestExponent = 5 + 22;

// Decimal exponent guesses and their thresholds: 10^x for x in kLowestExponent..kHighestExponent + 1,
// each the double nearest to it.
constexpr int kThresholdCount = kHighestExponent - kLowestExponent + 2;
constexpr std::array<double, kThresholdCount> kThresholds = [] {
  std::array<double, kThresholdCount> t{};
  for (int n = 0; n < kThresholdCount; ++n) {
    const int x = kLowestExponent + n;
    // One rounding of exact operands gives the double nearest to the power.
    if (x > 22) {
      t[n] = kExactPowers[22] * kExactPowers[x - 22];
    } else {
      t[n] = x >= 0 ? kExactPowers[x] : 1.0 / kExactPowers[-x];
    }
  }
  return t;
}();

// |value| x 10^(5 - x), rounded once: within half an ulp of the exact product.
double scaledToSixDigits(double magnitude, int x) {
  const int k = 5 - x;
  return k >= 0 ? magnitude * kExactPowers[k] : magnitude / kExactPowers[-k];
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The six digits of 100000 <= n <= 999999.
void sixDigits(uint32_t n, char* digits) {
  const uint32_t high = n / 10000;
  const uint32_t rest = n % 10000;
  digits[0] = static_cast<char>('0' + high / 10);
  digits[1] = static_cast<char>('0' + high % 10);
  const uint32_t middle = rest / 100;
  const uint32_t low = rest % 100;
  digits[2] = kDigitPairs[2 * middle];
  digits[3] = kDigitPairs[2 * middle + 1];
  digits[4] = kDigitPairs[2 * low];
  digits[5] = kDigitPairs[2 * low + 1];
}

// The text of digits d (six of them, the first not zero) times 10^(x - 5) with %g's rules: fixed for
// -4 <= x < 6, else exponent form, trailing zeros of the fraction left out.
char* layOut(char* p, const char* d, int x) {
  int significant = 6;
  while (significant > 1 && d[significant - 1] == '0') --significant;
  if (x >= 0 && x < 6) {
    // Integer part: digits 0..x, all six when they are all before the point.
    for (int n = 0; n <= x; ++n) *p++ = d[n];
    if (significant > x + 1) {
      *p++ = '.';
      for (int n = x + 1; n < significant; ++n) *p++ = d[n];
    }
    return p;
  }
  if (x < 0 && x >= -4) {
    *p++ = '0';
    *p++ = '.';
    for (int n = -1; n > x; --n) *p++ = '0';
    for (int n = 0; n < significant; ++n) *p++ = d[n];
    return p;
  }
  *p++ = d[0];
  if (significant > 1) {
    *p++ = '.';
    for (int n = 1; n < significant; ++n) *p++ = d[n];
  }
  *p++ = 'e';
  *p++ = x < 0 ? '-' : '+';
  const int e = x < 0 ? -x : x;
  if (e >= 100) {
    *p++ = static_cast<char>('0' + e / 100);
    *p++ = kDigitPairs[2 * (e % 100)];
    *p++ = kDigitPairs[2 * (e % 100) + 1];
  } else {
    *p++ = kDigitPairs[2 * e];
    *p++ = kDigitPairs[2 * e + 1];
  }
  return p;
}

}  // namespace

void appendReal(std::string& out, double value) {
  // The six digits come from |value| scaled by an exact power of ten into [1e5, 1e6) and rounded to
  // the nearest integer. The scaling rounds once (at most half an ulp, below 6e-11 there), so the
  // integer is the correctly rounded one unless the scaled value lies that close to a half: only
  // then, and outside the exponents the table covers (zero, subnormals, non-finite values among
  // them), the exact path decides.
  const double magnitude = std::fabs(value);
  if (!(magnitude >= kThresholds[0] && magnitude < kThresholds[kThresholdCount - 1])) {
    appendRealExact(out, value);
    return;
  }
  // floor(log10(magnitude)) from the binary exponent, off by at most one, then set by the thresholds.
  const int binaryExponent = static_cast<int>((std::bit_cast<uint64_t>(magnitude) >> 52) & 0x7ff) - 1023;
  int x = (binaryExponent * 78913) >> 18;  // floor(binaryExponent x log10(2))
  if (x < kLowestExponent) x = kLowestExponent;
  if (x + 1 <= kHighestExponent && magnitude >= kThresholds[x + 1 - kLowestExponent]) ++x;
  if (x > kLowestExponent && magnitude < kThresholds[x - kLowestExponent]) --x;

  const double scaled = scaledToSixDigits(magnitude, x);
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;  // exact
  constexpr double kTieMargin = 1e-9;
  if (std::fabs(fraction - 0.5) < kTieMargin || whole < 99999.0 || whole > 999999.0) {
    appendRealExact(out, value);
    return;
  }
  auto n = static_cast<uint32_t>(whole) + (fraction > 0.5 ? 1u : 0u);
  if (n < 100000) {
    // A threshold that is the double below its power of ten: the value is just under 10^x.
    appendRealExact(out, value);
    return;
  }
  if (n == 1000000) {
    n = 100000;
    ++x;
  }
  char digits[6];
  sixDigits(n, digits);
  char buffer[kNumberBufferSize];
  char* p = buffer;
  if (std::signbit(value)) *p++ = '-';
  p = layOut(p, digits, x);
  out.append(buffer, p);
}

void appendInteger(std::string& out, int32_t value) {
  char buffer[kNumberBufferSize];
  const std::to_chars_result result = std::to_chars(buffer, buffer + kNumberBufferSize, value);
  out.append(buffer, result.ptr);
}

}  // namespace fennow
