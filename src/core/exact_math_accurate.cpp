#include "core/exact_math_accurate.h"

#include <cstdint>

#include "core/exact_math_tables.h"

namespace fennow::math::detail {

namespace {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

// Relative errors of the results below, as powers of two: exp within 2^-230; log within 2^-230
// absolute, which is 2^-177 relative as |log x| >= 2^-53; pow within 2^-167 (|y log x| < 746).
constexpr int kExpBits = 220;
constexpr int kLogBits = 170;
constexpr int kPowBits = 160;

constexpr Big kZero = {false, 0, {0, 0, 0, 0}};
constexpr Big kOne = {false, 1, {0, 0, 0, 0x8000000000000000ULL}};

bool isZero(const Big& a) { return a.m[3] == 0; }

Big negate(Big a) {
  a.negative = !a.negative;
  return a;
}

Big scaled(Big a, int k) {
  if (!isZero(a)) a.exp += k;
  return a;
}

int leadingZeros(u64 v) { return v == 0 ? 64 : __builtin_clzll(v); }

// The integer v times 2^e.
Big fromInteger(u64 v, std::int64_t e, bool negative) {
  if (v == 0) return kZero;
  const int lz = leadingZeros(v);
  return Big{negative, static_cast<std::int32_t>(64 - lz + e), {0, 0, 0, v << lz}};
}

u64 bitsOf(double x) { return __builtin_bit_cast(u64, x); }

Big fromDouble(double x) {
  const u64 u = bitsOf(x);
  const bool negative = (u >> 63) != 0;
  const int biased = static_cast<int>((u >> 52) & 0x7FF);
  const u64 frac = u & ((u64{1} << 52) - 1);
  if (biased == 0) return fromInteger(frac, -1074, negative);
  return fromInteger(frac | (u64{1} << 52), biased - 1075, negative);
}

// Shifts the n-limb number v left (k > 0) or right (k < 0) by |k| bits, dropping what leaves.
void shiftLimbs(u64* v, int n, int k) {
  if (k > 0) {
    const int limbs = k / 64, bits = k % 64;
    for (int i = n - 1; i >= 0; --i) {
      const int from = i - limbs;
      u64 w = from >= 0 ? v[from] << bits : 0;
      if (bits != 0 && from - 1 >= 0) w |= v[from - 1] >> (64 - bits);
      v[i] = w;
    }
  } else if (k < 0) {
    k = -k;
    const int limbs = k / 64, bits = k % 64;
    for (int i = 0; i < n; ++i) {
      const int from = i + limbs;
      u64 w = from < n ? v[from] >> bits : 0;
      if (bits != 0 && from + 1 < n) w |= v[from + 1] << (64 - bits);
      v[i] = w;
    }
  }
}

int leadingZerosOf(const u64* v, int n) {
  for (int i = n - 1; i >= 0; --i) {
    if (v[i] != 0) return (n - 1 - i) * 64 + leadingZeros(v[i]);
  }
  return n * 64;
}

// The five-limb number v (v[4] most significant) times 2^(exp - 320), normalised and truncated.
Big fromFiveLimbs(u64* v, std::int64_t exp, bool negative) {
  const int lz = leadingZerosOf(v, 5);
  if (lz == 320) return kZero;
  shiftLimbs(v, 5, lz);
  return Big{negative, static_cast<std::int32_t>(exp - lz), {v[1], v[2], v[3], v[4]}};
}

bool magnitudeAtLeast(const Big& a, const Big& b) {
  if (a.exp != b.exp) return a.exp > b.exp;
  for (int i = 3; i >= 0; --i) {
    if (a.m[i] != b.m[i]) return a.m[i] > b.m[i];
  }
  return true;
}

Big add(const Big& a, const Big& b) {
  if (isZero(a)) return b;
  if (isZero(b)) return a;
  const bool aLarger = magnitudeAtLeast(a, b);
  const Big& x = aLarger ? a : b;
  const Big& y = aLarger ? b : a;
  // One guard limb below the mantissas.
  u64 xs[6] = {0, x.m[0], x.m[1], x.m[2], x.m[3], 0};
  u64 ys[6] = {0, y.m[0], y.m[1], y.m[2], y.m[3], 0};
  const std::int64_t shift = static_cast<std::int64_t>(x.exp) - y.exp;
  if (shift >= 320) return x;
  shiftLimbs(ys, 5, -static_cast<int>(shift));
  if (x.negative == y.negative) {
    u64 carry = 0;
    for (int i = 0; i < 5; ++i) {
      const u128 s = static_cast<u128>(xs[i]) + ys[i] + carry;
      xs[i] = static_cast<u64>(s);
      carry = static_cast<u64>(s >> 64);
    }
    if (carry != 0) {
      shiftLimbs(xs, 5, -1);
      xs[4] |= u64{1} << 63;
      return fromFiveLimbs(xs, static_cast<std::int64_t>(x.exp) + 1, x.negative);
    }
  } else {
    u64 borrow = 0;
    for (int i = 0; i < 5; ++i) {
      const u128 d = static_cast<u128>(xs[i]) - ys[i] - borrow;
      xs[i] = static_cast<u64>(d);
      borrow = static_cast<u64>(d >> 64) & 1;
    }
  }
  return fromFiveLimbs(xs, x.exp, x.negative);
}

Big subtract(const Big& a, const Big& b) { return add(a, negate(b)); }

Big multiply(const Big& a, const Big& b) {
  if (isZero(a) || isZero(b)) return kZero;
  u64 p[8] = {};
  for (int i = 0; i < 4; ++i) {
    u64 carry = 0;
    for (int j = 0; j < 4; ++j) {
      const u128 t = static_cast<u128>(a.m[i]) * b.m[j] + p[i + j] + carry;
      p[i + j] = static_cast<u64>(t);
      carry = static_cast<u64>(t >> 64);
    }
    p[i + 4] = carry;
  }
  std::int64_t exp = static_cast<std::int64_t>(a.exp) + b.exp;
  if ((p[7] >> 63) == 0) {
    shiftLimbs(p, 8, 1);
    --exp;
  }
  return Big{a.negative != b.negative, static_cast<std::int32_t>(exp), {p[4], p[5], p[6], p[7]}};
}

Big divide(const Big& a, u64 n) {
  if (isZero(a)) return kZero;
  u64 q[5] = {0, a.m[0], a.m[1], a.m[2], a.m[3]};
  u64 rem = 0;
  for (int i = 4; i >= 0; --i) {
    const u128 cur = (static_cast<u128>(rem) << 64) | q[i];
    q[i] = static_cast<u64>(cur / n);
    rem = static_cast<u64>(cur % n);
  }
  return fromFiveLimbs(q, a.exp, a.negative);
}

// 2^k for -1022 <= k <= 1023.
double powerOfTwo(int k) { return __builtin_bit_cast(double, static_cast<u64>(k + 1023) << 52); }

// v * 2^k, exact when the result is a double (or infinite when it overflows).
double scaleBy(double v, std::int64_t k) {
  while (k > 1000) {
    v *= powerOfTwo(1000);
    k -= 1000;
  }
  while (k < -1000) {
    v *= powerOfTwo(-1000);
    k += 1000;
  }
  return v * powerOfTwo(static_cast<int>(k));
}

// An approximation of a moderate number (relative error 2^-52).
double approximate(const Big& a) {
  if (isZero(a)) return 0.0;
  const double v = scaleBy(static_cast<double>(a.m[3] >> 11), static_cast<std::int64_t>(a.exp) - 53);
  return a.negative ? -v : v;
}

// Bit i of the mantissa (0 the lowest of the 256).
int bitAt(const u64* m, int i) { return static_cast<int>((m[i / 64] >> (i % 64)) & 1); }

// True when the bits hi..lo of m (hi >= lo) are all `value`.
bool bitsAll(const u64* m, int hi, int lo, int value) {
  for (int i = hi; i >= lo; --i) {
    if (bitAt(m, i) != value) return false;
  }
  return true;
}

// The double nearest a (ties to even, subnormals and overflow included). The value a stands for lies
// within a relative 2^-errorBits of a; ambiguous tells whether that interval holds a midpoint between
// two doubles (the result is then a's own rounding). errorBits < 0: a is exact.
double roundToDouble(const Big& a, int errorBits, bool& ambiguous) {
  ambiguous = false;
  if (isZero(a)) return a.negative ? -0.0 : 0.0;
  const std::int64_t e = a.exp;  // a in [2^(e-1), 2^e)
  double v;
  if (e - 1 > 1023) {
    v = powerOfTwo(1023) * 2.0;
  } else {
    // Bits of the mantissa below the double's last: 203 for normal results, more for subnormal.
    const std::int64_t dropped = e - 1 >= -1022 ? 203 : -818 - e;
    // The bit of the error bound: the value lies within 2^lowest units of the mantissa's last bit.
    const int lowest = errorBits < 0 ? -1 : 255 - errorBits;
    if (dropped >= 257) {
      // Below half the smallest subnormal, unless within the error of it.
      v = 0.0;
      if (dropped == 257 && lowest >= 0) ambiguous = bitsAll(a.m, 255, lowest, 1);
    } else {
      const int q = static_cast<int>(dropped);
      u64 kept = 0;
      if (q < 256) {
        u64 m[4] = {a.m[0], a.m[1], a.m[2], a.m[3]};
        shiftLimbs(m, 4, -q);
        kept = m[0];
      }
      const int half = q - 1;
      bool up = false;
      if (half >= 0 && bitAt(a.m, half) == 1) {
        // At or above the midpoint.
        const bool restZero = half == 0 || bitsAll(a.m, half - 1, 0, 0);
        up = !restZero || (kept & 1) != 0;
      }
      if (lowest >= 0 && half >= lowest) {
        ambiguous = half == lowest || (bitAt(a.m, half) == 1 ? bitsAll(a.m, half - 1, lowest, 0)
                                                             : bitsAll(a.m, half - 1, lowest, 1));
      }
      if (up) ++kept;
      // kept units of 2^(e - 256 + q), exact (or overflowing to infinity when it must).
      v = scaleBy(static_cast<double>(kept), e - 256 + q);
    }
  }
  return a.negative ? -v : v;
}

// exp(t) for |t| < 1000, within a relative 2^-230.
Big expOf(const Big& t) {
  if (isZero(t)) return kOne;
  const double td = approximate(t) * (kInvLn2By4096 / 4096.0);
  const auto k = static_cast<std::int64_t>(td < 0 ? td - 0.5 : td + 0.5);
  // r = t - k ln 2, |r| < 0.35, then exp(r / 2^12) by its Taylor series and 12 squarings.
  const Big r = add(t, multiply(fromInteger(static_cast<u64>(k < 0 ? -k : k), 0, k >= 0), kLn2Big));
  const Big small = scaled(r, -12);
  Big sum = kOne;
  for (int n = 18; n >= 1; --n) sum = add(kOne, divide(multiply(small, sum), static_cast<u64>(n)));
  for (int i = 0; i < 12; ++i) sum = multiply(sum, sum);
  return scaled(sum, static_cast<int>(k));
}

// log(x) for finite x > 0 from the approximation h + l, by Newton steps on exp with a third-order
// correction: y + d - d^2/2 + d^3/3 where d = x exp(-y) - 1. Within 2^-230 absolute.
Big logOf(double x, double h, double l) {
  const Big bx = fromDouble(x);
  Big y = add(fromDouble(h), fromDouble(l));
  for (int step = 0; step < 8; ++step) {
    const Big d = subtract(multiply(bx, expOf(negate(y))), kOne);
    if (isZero(d)) break;
    const Big d2 = multiply(d, d);
    const Big d3 = multiply(d2, d);
    y = add(y, add(d, add(negate(scaled(d2, -1)), divide(d3, 3))));
    // |d| < 2^-70: the step left an error below 2^-280.
    if (d.exp < -70) break;
  }
  return y;
}

// x^y = m 2^e for an odd m < 2^64, when it is such a number (every double and every midpoint between
// two doubles is). x > 0 finite, y finite.
bool exactPower(double x, double y, u64& m, std::int64_t& e) {
  const Big bx = fromDouble(x);
  const Big by = fromDouble(y);
  // x = mx 2^ex, mx odd; y = ny 2^ey, ny odd.
  u64 mx = bx.m[3];
  const int tzx = __builtin_ctzll(mx);
  mx >>= tzx;
  const std::int64_t ex = static_cast<std::int64_t>(bx.exp) - 64 + tzx;
  if (isZero(by) || by.exp > 62) return false;  // |y| >= 2^62: far outside every finite result
  u64 ny = by.m[3];
  const int tzy = __builtin_ctzll(ny);
  ny >>= tzy;
  const std::int64_t ey = static_cast<std::int64_t>(by.exp) - 64 + tzy;
  u64 root = mx;
  std::int64_t exponent = ex;
  if (ey < 0) {
    // x must be a 2^k-th power: its odd part (k <= 5 for any odd part above 1) and its exponent.
    const std::int64_t k = -ey;
    if (k > 62 || (ex % (std::int64_t{1} << k)) != 0) return false;
    if (mx != 1 && k > 5) return false;
    for (std::int64_t i = 0; i < k; ++i) {
      auto s = static_cast<u64>(__builtin_sqrt(static_cast<double>(root)));
      while (s * s > root) --s;
      while ((s + 1) * (s + 1) <= root) ++s;
      if (s * s != root) return false;
      root = s;
    }
    exponent = ex / (std::int64_t{1} << k);
  } else {
    ny <<= ey;  // y is the integer ny
  }
  if (by.negative && root != 1) return false;
  // root^ny 2^(exponent ny), with the odd part below 2^64.
  u64 power = 1;
  if (root != 1) {
    for (u64 i = 0; i < ny; ++i) {
      const u128 p = static_cast<u128>(power) * root;
      if ((p >> 64) != 0) return false;
      power = static_cast<u64>(p);
    }
  }
  const std::int64_t total = exponent * static_cast<std::int64_t>(ny);
  if (total > 4000 || total < -4000) return false;
  m = power;
  e = by.negative ? -total : total;
  return true;
}

}  // namespace

double accurateExp(double x) {
  bool ambiguous = false;
  return roundToDouble(expOf(fromDouble(x)), kExpBits, ambiguous);
}

double accurateLog(double x, double h, double l) {
  bool ambiguous = false;
  return roundToDouble(logOf(x, h, l), kLogBits, ambiguous);
}

double accurateLog10(double x, double h, double l) {
  bool ambiguous = false;
  return roundToDouble(multiply(logOf(x, h, l), kInvLn10Big), kLogBits, ambiguous);
}

double accuratePow(double x, double y, double h, double l) {
  bool ambiguous = false;
  u64 m = 0;
  std::int64_t e = 0;
  if (exactPower(x, y, m, e)) return roundToDouble(fromInteger(m, e, false), -1, ambiguous);
  return roundToDouble(expOf(multiply(fromDouble(y), logOf(x, h, l))), kPowBits, ambiguous);
}

}  // namespace fennow::math::detail
