// The correctly rounded exp, log, log10 and pow against MPFR (53 bits, round to nearest,
// subnormalised), on a stream of inputs that is the same on every platform:
//   exact_math_check FUNCTION RANGE COUNT [SEED]
// FUNCTION is exp, log, log10 or pow; RANGE one of those listed in kRanges. Every result of every
// build of the functions the processor runs (generic, and fma when it has FMA) must equal MPFR's,
// bit for bit. Prints the mismatches and a hash of all results; built without MPFR (MinGW) it
// prints the hash alone, which must equal the Linux one.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/exact_math.h"
#include "core/exact_math_accurate.h"

#if defined(FENNOW_CHECK_WITH_MPFR)
#include <mpfr.h>
#endif

namespace {

using fennow::math::Functions;

// Copies the representation, so +0 and -0, which compare equal with ==, give different results
// here; same() and the hash in main rely on that.
std::uint64_t bitsOf(double x) {
  std::uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

double fromBits(std::uint64_t u) {
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

// The i-th draw of the stream with this seed (SplitMix64).
std::uint64_t draw(std::uint64_t seed, std::uint64_t i, std::uint64_t k) {
  // The value depends on seed, i and k alone, with no state between calls, so an input can be
  // regenerated by its index and exactCase can ask for the input at i + 1. Different k give the
  // separate values one input needs. The arithmetic wraps modulo 2^64, which unsigned types
  // guarantee.
  std::uint64_t z = seed * 0x9E3779B97F4A7C15ULL + i * 0xBF58476D1CE4E5B9ULL + k * 0x94D049BB133111EBULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Uniform in [0, 1).
double unit(std::uint64_t r) { return static_cast<double>(r >> 11) * 0x1p-53; }

// A positive double with a uniform mantissa and an exponent uniform in [lo, hi).
double logUniform(std::uint64_t r, int lo, int hi) {
  // The top 12 bits of r pick the exponent and the low 52 become the mantissa, so the two do not
  // overlap. hi must exceed lo, and hi is exclusive: (-20, 5) gives exponents -20 to 4, hence
  // values below 2^5.
  const int e = lo + static_cast<int>((r >> 52) % static_cast<std::uint64_t>(hi - lo));
  return fromBits((static_cast<std::uint64_t>(e + 1023) << 52) | (r & ((std::uint64_t{1} << 52) - 1)));
}

// The exponent field is e + 1023 with a zero mantissa: e = 3 gives 1026, which is 8.0. e must lie
// in [-1022, 1023], or the field leaves its 11 bits or takes a reserved value.
double power2(int e) {  // normal range only
  return fromBits(static_cast<std::uint64_t>(e + 1023) << 52);
}

// Exact x^y or midpoints between doubles, and their neighbours: integer powers of odd numbers with
// 50 to 54 bits, powers of two into the subnormal range and beyond, squares and fourth powers with
// y = 0.5, 1.5, 0.25, 2.5, and products of 54 bits in the subnormal range.
void exactCase(std::uint64_t seed, std::uint64_t i, double& x, double& y) {
  const std::uint64_t r = draw(seed, i, 1);
  const std::uint64_t s = draw(seed, i, 2);
  // In [-100, 100]; the cases below scale x by a power of two derived from it, which changes the
  // exponent but not the number of significant bits.
  const int shift = static_cast<int>(s % 201) - 100;
  switch (i % 6) {
    case 0: {  // m^n with about 54 bits, m odd
      const int bits = 2 + static_cast<int>(r % 26);
      // Forcing the top and the lowest bit makes m odd with exactly this many bits, 2 to 27, so no
      // factor of two shortens m^n.
      const std::uint64_t m = ((r >> 8) & ((std::uint64_t{1} << bits) - 1)) | (std::uint64_t{1} << (bits - 1)) | 1;
      // 10 bits give n = 5 and a power of at most 50 bits; 27 bits give n = 2 and up to 54. An odd
      // 54-bit product lies exactly halfway between two doubles, where the result depends on the
      // tie going to even.
      int n = 54 / bits;
      if (n < 2) n = 2;
      x = static_cast<double>(m) * power2(shift / 4);
      y = n - static_cast<int>((s >> 20) % 2);
      break;
    }
    case 1: {  // powers of two
      const int e = static_cast<int>(r % 2098) - 1074;
      x = e < -1022 ? power2(-1022) * power2(e + 1022 + 0) * 1.0 : power2(e);
      // A subnormal power of two is one mantissa bit: e = -1074 sets bit 0, the smallest positive
      // double, and e = -1023 sets bit 51.
      if (e < -1022) x = fromBits(std::uint64_t{1} << (e + 1074));
      const int kind = static_cast<int>(s % 4);
      const double n = static_cast<double>(static_cast<int>((s >> 8) % 4000) - 2000);
      // x^y is 2^(e y), exact whenever e y is an integer in range. With e = -43 and y = 25 it is
      // 2^-1075, half the smallest subnormal, a tie that goes to 0.
      y = kind == 0 ? n : kind == 1 ? n + 0.5 : kind == 2 ? n / 4 : n / 1024;
      break;
    }
    case 2: {  // squares and fourth powers
      const std::uint64_t root = (r >> 40) | 1;
      const int kind = static_cast<int>(s % 4);
      const double rd = static_cast<double>(root & ((std::uint64_t{1} << 13) - 1));
      if (kind < 2) {
        // root has at most 24 bits, so its square fits a double exactly. The scale has an even
        // exponent, which keeps the square root of x exact too.
        x = static_cast<double>(root) * static_cast<double>(root) * power2(2 * (shift / 2));
        y = kind == 0 ? 1.5 : -0.5;
      } else {
        // rd has at most 13 bits and its fourth power at most 52, so x is exact. For rd = 3 and
        // shift = 8, x is 81 * 2^8 = 20736 and x^0.25 is exactly 12.
        x = rd * rd * rd * rd * power2(4 * (shift / 4));
        y = kind == 2 ? 0.25 : 2.5;
      }
      break;
    }
    case 3: {  // 54-bit cubes of 18-bit numbers
      // The cube of an odd 18-bit number has 52 to 54 bits; those with 54 are midpoints between
      // doubles.
      const std::uint64_t m = ((r >> 30) & ((std::uint64_t{1} << 18) - 1)) | (std::uint64_t{1} << 17) | 1;
      x = static_cast<double>(m) * power2(shift);
      y = 3;
      break;
    }
    case 4: {  // into the subnormal range: (odd m 2^k)^n near 2^-1074
      const std::uint64_t m = ((r >> 40) & 0xFFF) | 1;
      const int n = 2 + static_cast<int>(s % 3);
      // n k stays near -1074, so low bits of m^n fall below the last subnormal bit and must be
      // rounded away. m = 3, n = 2 and k = -538 give 9 * 2^-1076, or 2.25 units of 2^-1074, which
      // rounds to 2 units.
      const int k = -(1074 + static_cast<int>((s >> 8) % 60)) / n;
      x = static_cast<double>(m) * power2(k);
      y = n;
      break;
    }
    default: {  // a neighbour of an exact case
      // Here i % 6 is 5, so i + 1 lands in case 0 and the recursion ends after one step.
      exactCase(seed, i + 1, x, y);
      // x is positive and normal, so adding or subtracting 1 in its bits moves it to the adjacent
      // double. The power then lies very close to a double or a midpoint without being one, which
      // takes many more digits to decide.
      x = fromBits(bitsOf(x) + ((r & 1) != 0 ? 1 : -1));
      break;
    }
  }
}

struct Range {
  const char* function;
  const char* name;
  const char* description;
  // Must set x; the ranges of one-argument functions leave y at the 0 main gave it.
  void (*input)(std::uint64_t seed, std::uint64_t i, double& x, double& y);
};

// main looks a range up by function and name together, because names such as "bits" occur under
// several functions.
const Range kRanges[] = {
    {"exp", "model", "uniform in [-64, 16] (the model's calls lie in [-61.1, 9.3])",
     [](std::uint64_t seed, std::uint64_t i, double& x, double&) { x = -64.0 + 80.0 * unit(draw(seed, i, 0)); }},
    {"exp", "domain", "|x| log-uniform in [2^-60, 2^10), either sign, and uniform in [-746, 710]",
     [](std::uint64_t seed, std::uint64_t i, double& x, double&) {
       const std::uint64_t r = draw(seed, i, 0);
       // Even indices cover the whole span from results that round to 0 (below about -745.1) to
       // overflow (above about 709.8); odd ones reach the tiny arguments a uniform draw would
       // hardly hit.
       x = (i % 2 == 0) ? -746.0 + 1456.0 * unit(r) : ((r & 1) != 0 ? -1 : 1) * logUniform(r, -60, 10);
     }},
    {"exp", "bits", "every bit pattern (special values, overflow, underflow, tiny)",
     [](std::uint64_t seed, std::uint64_t i, double& x, double&) { x = fromBits(draw(seed, i, 0)); }},
    {"log", "model", "log-uniform in [2^-20, 2^5) (the model's calls lie in [8.5e-6, 9.9])",
     [](std::uint64_t seed, std::uint64_t i, double& x, double&) { x = logUniform(draw(seed, i, 0), -20, 5); }},
    {"log", "bits", "every positive bit pattern (subnormals, infinity, NaN)",
     [](std::uint64_t seed, std::uint64_t i, double& x, double&) { x = fromBits(draw(seed, i, 0) >> 1); }},
    {"log", "near1", "1 + d with |d| log-uniform in [2^-53, 2^-1)",
     [](std::uint64_t seed, std::uint64_t i, double& x, double&) {
       const std::uint64_t r = draw(seed, i, 0);
       x = 1.0 + ((r & 1) != 0 ? -1 : 1) * logUniform(r, -53, -1);
     }},
    {"log10", "model", "log-uniform in [2^-20, 2^7) (the model's calls lie in [0, 71.2])",
     [](std::uint64_t seed, std::uint64_t i, double& x, double&) { x = logUniform(draw(seed, i, 0), -20, 7); }},
    {"log10", "bits", "every positive bit pattern",
     [](std::uint64_t seed, std::uint64_t i, double& x, double&) { x = fromBits(draw(seed, i, 0) >> 1); }},
    {"log10", "near1", "1 + d with |d| log-uniform in [2^-53, 2^-1)",
     [](std::uint64_t seed, std::uint64_t i, double& x, double&) {
       const std::uint64_t r = draw(seed, i, 0);
       x = 1.0 + ((r & 1) != 0 ? -1 : 1) * logUniform(r, -53, -1);
     }},
    {"pow", "model", "x log-uniform in [2^-37, 2^8), y uniform in [-2, 16] (the model's: x in [1.7e-11, 152], y in [-1.9, 16])",
     [](std::uint64_t seed, std::uint64_t i, double& x, double& y) {
       x = logUniform(draw(seed, i, 0), -37, 8);
       y = -2.0 + 18.0 * unit(draw(seed, i, 1));
     }},
    {"pow", "domain", "x any positive double, y with |y log x| < 750 (all results from overflow to 0), some x < 0 with integer y",
     [](std::uint64_t seed, std::uint64_t i, double& x, double& y) {
       const std::uint64_t r = draw(seed, i, 0);
       // The modulus is the bit pattern of infinity, so x is finite and not negative, with 0 and
       // subnormals possible.
       x = fromBits((r >> 1) % 0x7FF0000000000000ULL);
       const double lx = fennow::math::genericFunctions().log(x);
       // Dividing by |log x| spreads y log x over [-750, 750): for x = 1024, y lies within about
       // 108.2 either way. A zero logarithm is replaced by 1 to avoid dividing by it.
       y = (2.0 * unit(draw(seed, i, 1)) - 1.0) * 750.0 / (lx == 0 ? 1.0 : (lx < 0 ? -lx : lx));
       if (i % 8 == 0) {
         x = -x;
         // A negative base has a real power only for integer y. The cast cannot overflow: the
         // smallest nonzero |log x| is about 2^-53, which bounds |y| by about 6.8e18, below 2^63.
         y = static_cast<double>(static_cast<std::int64_t>(y));
       }
     }},
    {"pow", "bits", "every pair of bit patterns (special values, signs, overflow)",
     [](std::uint64_t seed, std::uint64_t i, double& x, double& y) {
       x = fromBits(draw(seed, i, 0));
       y = fromBits(draw(seed, i, 1));
       // Random bit patterns are rarely small integers or halves, so a quarter of the inputs get
       // an integer in [-32, 31] and another quarter a half-integer in [-31.5, 31.5], with x of
       // either sign.
       if (i % 4 == 1) y = static_cast<double>(static_cast<std::int64_t>(draw(seed, i, 2) % 64) - 32);
       if (i % 4 == 2) y = static_cast<double>(static_cast<std::int64_t>(draw(seed, i, 2) % 64) - 32) + 0.5;
     }},
    {"pow", "exact", "exact results and midpoints (integer, half and quarter exponents, powers of two, subnormal)",
     exactCase},
};

double call(const Functions& f, const std::string& function, double x, double y) {
  if (function == "exp") return f.exp(x);
  if (function == "log") return f.log(x);
  if (function == "log10") return f.log10(x);
  return f.pow(x, y);
}

#if defined(FENNOW_CHECK_WITH_MPFR)
double reference(const std::string& function, double x, double y) {
  // MPFR keeps its significand in [1/2, 1), so the smallest subnormal 2^-1074 is 0.5 * 2^-1073 and
  // doubles end below 2^1024. These bounds make MPFR underflow and overflow where a double does.
  mpfr_set_emin(-1073);
  mpfr_set_emax(1024);
  mpfr_t a, b, r;
  mpfr_inits2(53, a, b, r, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(a, x, MPFR_RNDN);
  mpfr_set_d(b, y, MPFR_RNDN);
  int inexact;
  if (function == "exp") inexact = mpfr_exp(r, a, MPFR_RNDN);
  else if (function == "log") inexact = mpfr_log(r, a, MPFR_RNDN);
  else if (function == "log10") inexact = mpfr_log10(r, a, MPFR_RNDN);
  else inexact = mpfr_pow(r, a, b, MPFR_RNDN);
  // Rounds again to the fewer bits a subnormal has. The ternary value tells on which side of the
  // exact result the first rounding fell, which prevents a double rounding error; the conversion
  // to double is then exact.
  mpfr_subnormalize(r, inexact, MPFR_RNDN);
  const double d = mpfr_get_d(r, MPFR_RNDN);
  mpfr_clears(a, b, r, static_cast<mpfr_ptr>(nullptr));
  return d;
}
#endif

// The 256-bit path alone, wherever it applies (the fast paths hand it only the rare hard cases).
namespace accurate {
const Functions& generic = fennow::math::genericFunctions();
bool finitePositive(double x) { return x > 0 && x < __builtin_inf(); }
// NaN fails both comparisons and so goes to the generic function, as do infinities and arguments
// far beyond overflow or underflow.
double exp(double x) { return x > -1000 && x < 1000 ? fennow::math::detail::accurateExp(x) : generic.exp(x); }
double log(double x) {
  return finitePositive(x) && x != 1 ? fennow::math::detail::accurateLog(x, generic.log(x), 0) : generic.log(x);
}
double log10(double x) {
  return finitePositive(x) && x != 1 ? fennow::math::detail::accurateLog10(x, generic.log(x), 0) : generic.log10(x);
}
double pow(double x, double y) {
  const double ax = x < 0 ? -x : x;
  // 1e300 is a marker that fails the range test below, sending zero, infinite, NaN and unit bases
  // to the generic function.
  const double z = finitePositive(ax) && ax != 1 ? y * generic.log(ax) : 1e300;
  // Written as a negation so that a NaN z is caught as well. Testing z first also keeps infinite
  // and huge y away from the integer cast, since || stops there.
  if (!(z > -745 && z < 709.7) || y == 0 || (x < 0 && y != static_cast<double>(static_cast<std::int64_t>(y)))) {
    return generic.pow(x, y);
  }
  const double r = fennow::math::detail::accuratePow(ax, y, generic.log(ax), 0);
  // The power is computed on |x|; a negative base changes its sign only when the integer y is odd.
  const bool odd = x < 0 && static_cast<std::int64_t>(y) % 2 != 0;
  return odd ? -r : r;
}
const Functions functions = {exp, log, log10, pow, "accurate"};
}  // namespace accurate

// Bitwise, so zeros of different sign count as different, while any two NaNs match whatever their
// payload.
bool same(double a, double b) { return bitsOf(a) == bitsOf(b) || (a != a && b != b); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s FUNCTION RANGE COUNT [SEED]\n", argv[0]);
    for (const Range& r : kRanges) std::fprintf(stderr, "  %-6s %-7s %s\n", r.function, r.name, r.description);
    return 2;
  }
  const std::string function = argv[1];
  const std::string name = argv[2];
  const std::uint64_t count = std::strtoull(argv[3], nullptr, 10);
  const std::uint64_t seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 27;
  const Range* range = nullptr;
  for (const Range& r : kRanges) {
    if (function == r.function && name == r.name) range = &r;
  }
  if (range == nullptr) {
    std::fprintf(stderr, "no range %s for %s\n", name.c_str(), function.c_str());
    return 2;
  }
  // The generic build must stay at index 0: its results feed the hash and, without MPFR, are what
  // the others are compared with.
  std::vector<const Functions*> builds = {&fennow::math::genericFunctions()};
  if (const Functions* fma = fennow::math::fmaFunctions()) builds.push_back(fma);
  builds.push_back(&accurate::functions);
  std::vector<std::uint64_t> mismatches(builds.size(), 0);
  std::uint64_t hash = 0xCBF29CE484222325ULL;  // FNV-1a over the bytes of every result
  bool differ = false;
  int shown = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    double x = 0, y = 0;
    range->input(seed, i, x, y);
    const double first = call(*builds[0], function, x, y);
    // NaNs are brought to one bit pattern before hashing, since sign and payload may vary between
    // platforms.
    std::uint64_t u = bitsOf(first != first ? __builtin_nan("") : first);
    // Takes the bytes from the least significant up by shifting, so the hash does not depend on
    // the machine's byte order.
    for (int k = 0; k < 8; ++k) hash = (hash ^ ((u >> (8 * k)) & 0xFF)) * 0x100000001B3ULL;
#if defined(FENNOW_CHECK_WITH_MPFR)
    const double want = reference(function, x, y);
#else
    const double want = first;
#endif
    for (std::size_t b = 0; b < builds.size(); ++b) {
      const double got = b == 0 ? first : call(*builds[b], function, x, y);
      if (!same(got, first)) differ = true;
      if (!same(got, want)) {
        ++mismatches[b];
        // The limit of ten printed lines is shared by all builds; the mismatch counts go on past
        // it.
        if (shown++ < 10) {
          std::printf("  %s %s(%a, %a) = %a, correctly rounded %a\n", builds[b]->name, function.c_str(), x, y, got, want);
        }
      }
    }
  }
  std::printf("%s %s: %" PRIu64 " inputs (seed %" PRIu64 "), hash %016" PRIx64, function.c_str(), name.c_str(), count,
              seed, hash);
#if defined(FENNOW_CHECK_WITH_MPFR)
  for (std::size_t b = 0; b < builds.size(); ++b) {
    std::printf(", %s %" PRIu64 " mismatches", builds[b]->name, mismatches[b]);
  }
#endif
  std::printf("%s\n", differ ? ", the builds differ" : "");
  bool failed = differ;
  for (const auto m : mismatches) failed = failed || m != 0;
  return failed ? 1 : 0;
}
