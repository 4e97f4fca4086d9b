// The fast paths of the correctly rounded functions, in double-double arithmetic, for one way of
// forming exact products (the template parameter). exact_math_fma.cpp compiles them for the FMA
// instruction, exact_math_generic.cpp with products by splitting; every exact product is the same
// pair of doubles either way, so both give the same bits at every step.
//
// Each function evaluates its result as h + l with a proven relative error bound; when both ends of
// the interval round to the same double, that double is the correctly rounded result (Ziv's test).
// exp and pow try a quick evaluation first (tested with an error bound of 2^-62, so that the test
// fails for about 3 arguments in 1000) and then the careful one (about 2^-77); where that fails too,
// and for results that may be subnormal, the 256-bit path decides.
//
// Included once per instruction set; everything here has internal linkage, so that no function
// compiled for FMA is ever shared with code that runs without it.
#pragma once

#include <cstdint>

#include "core/exact_math_accurate.h"
#include "core/exact_math_tables.h"

namespace fennow::math::detail {
namespace {

using u64 = std::uint64_t;

constexpr u64 kSignBit = u64{1} << 63;
constexpr u64 kInfinityBits = 0x7FF0000000000000ULL;

[[gnu::always_inline]] inline u64 bitsOf(double x) { return __builtin_bit_cast(u64, x); }
[[gnu::always_inline]] inline double fromBits(u64 u) { return __builtin_bit_cast(double, u); }
[[gnu::always_inline]] inline double absolute(double x) { return __builtin_fabs(x); }

// 2^k for -1022 <= k <= 1023.
[[gnu::always_inline]] inline double powerOfTwo(int k) { return fromBits(static_cast<u64>(k + 1023) << 52); }

// y * 2^e for a normal result (or infinity on overflow), -1022 <= e <= 1024.
[[gnu::always_inline]] inline double scaled(double y, int e) { return y * powerOfTwo(e / 2) * powerOfTwo(e - e / 2); }

// y * 2^e where that is a normal number: exact, by the exponent's bits.
[[gnu::always_inline]] inline double scaledNormal(double y, int e) {
  return fromBits(bitsOf(y) + (static_cast<u64>(static_cast<std::int64_t>(e)) << 52));
}

// s + e = a + b exactly.
[[gnu::always_inline]] inline double twoSum(double a, double b, double& e) {
  const double s = a + b;
  const double bb = s - a;
  e = (a - (s - bb)) + (b - bb);
  return s;
}

// The same for |a| >= |b| (or a = 0).
[[gnu::always_inline]] inline double fastTwoSum(double a, double b, double& e) {
  const double s = a + b;
  e = b - (s - a);
  return s;
}

// Ziv's rounding test: the double that every value within err of h + l rounds to, if there is one.
[[gnu::always_inline]] inline bool roundsOnce(double h, double l, double err, double& result) {
  const double lower = h + (l - err);
  const double upper = h + (l + err);
  result = lower;
  return lower == upper;
}

// Relative error bounds of the fast paths (the analysis gives about 2^-77 for exp and 2^-76 for log;
// the margins keep Ziv's test sound with the rounding of the test itself).
constexpr double kExpError = 0x1p-73;
constexpr double kLogError = 0x1p-72;
constexpr double kLog10Error = 0x1p-71;

// x = 2^ed (1 + r) / c for a finite x > 0, with the table entry of c (t = -log c).
struct LogReduction {
  double r;
  double ed;
  const LogEntry* entry;
};

template <class Product>
[[gnu::always_inline]] inline LogReduction reduceLog(double x) {
  u64 u = bitsOf(x);
  int e = static_cast<int>(u >> 52) - 1023;
  if ((u >> 52) == 0) {  // subnormal
    u = bitsOf(x * 0x1p54);
    e = static_cast<int>(u >> 52) - 1023 - 54;
  }
  const u64 frac = u & ((u64{1} << 52) - 1);
  const double m = fromBits(frac | 0x3FF0000000000000ULL);
  // The interval of m nearest 1 + j/256; from j = 106 on (m > 1.41) m is taken as 2 (m/2), so that
  // arguments just below 1 keep their accuracy.
  const int j = static_cast<int>((frac + (u64{1} << 43)) >> 44);
  const LogEntry& entry = kLogTable[j];
  // r = m c - 1, a double (c has 9 bits), |r| < 2^-8.41 (the widest interval of the table).
  return {Product::productMinusOne(m, entry.c), static_cast<double>(e + (j >= 106 ? 1 : 0)), &entry};
}

// log(x) = h + l for a finite x > 0, within 2^-70 + 2^-94 |log x| (absolute): quick, for pow, whose
// result's relative error is y times this. With A = ed ln2Hi + tHi (exact):
//   log x = A + r - r^2/2 + r^3 P(r) + (ed ln2Lo + tLo) + r^9/9 ...,  P(r) = 1/3 - r/4 + ... - r^5/8.
// A + RN(r - RN(r^2)/2) is kept exactly by two fastTwoSums (|A| > |r| unless A = 0); the rest is
// rounded into l. The errors: RN(r^2)/2 at most 2^-54 r^2 <= 2^-70.8; r^3 P(r) (below 2^-26.8) and
// the sums of l, together 2^-76; the series' end r^9/9 < 2^-79; the tables' t and ln 2, 2^-95 |log x|.
template <class Product>
[[gnu::always_inline]] inline void quickLog(double x, double& h, double& l) {
  const LogReduction red = reduceLog<Product>(x);
  const double r = red.r;
  const double rr = r * r;
  double e1;
  const double s1 = fastTwoSum(r, (-0.5 * r) * r, e1);  // the same as -0.5 RN(r^2), one step sooner
  // P(r) in Estrin's scheme.
  const double p01 = Product::mulAdd(r, -1.0 / 4, 1.0 / 3);
  const double p23 = Product::mulAdd(r, -1.0 / 6, 1.0 / 5);
  const double p45 = Product::mulAdd(r, -1.0 / 8, 1.0 / 7);
  const double p = Product::mulAdd(rr * rr, p45, Product::mulAdd(rr, p23, p01));
  const double a = red.ed * kLn2Hi + red.entry->tHi;
  double f;
  h = fastTwoSum(a, s1, f);
  l = (f + e1) + Product::mulAdd(r * rr, p, Product::mulAdd(red.ed, kLn2Lo, red.entry->tLo));
}

// log(x) = h + l for a finite x > 0, within a relative 2^-76.
template <class Product>
[[gnu::always_inline]] inline void logCore(double x, double& h, double& l) {
  const LogReduction red = reduceLog<Product>(x);
  const LogEntry& entry = *red.entry;
  const double ed = red.ed;
  const double r = red.r;
  // log(1 + r) = r - r^2/2 + r^3/3 - r^4 Q(r): the first three terms in double-double.
  double b;
  const double a = Product::twoProd(r, r, b);
  double d3;
  const double c3 = Product::twoProd(a, r, d3);
  d3 = Product::mulAdd(b, r, d3);
  const double third = c3 * (1.0 / 3.0);
  const double thirdLo = (Product::residual(third, 3.0, c3) + d3) * (1.0 / 3.0);
  // Q(r) = 1/4 - r/5 + r^2/6 - ... - r^7/11 in Estrin's scheme (shorter chains).
  const double q01 = Product::mulAdd(r, -1.0 / 5, 1.0 / 4);
  const double q23 = Product::mulAdd(r, -1.0 / 7, 1.0 / 6);
  const double q45 = Product::mulAdd(r, -1.0 / 9, 1.0 / 8);
  const double q67 = Product::mulAdd(r, -1.0 / 11, 1.0 / 10);
  const double a2 = a * a;
  const double q = Product::mulAdd(a2, Product::mulAdd(a, q67, q45), Product::mulAdd(a, q23, q01));
  double e1, e2;
  const double s1 = fastTwoSum(r, -0.5 * a, e1);
  const double s2 = fastTwoSum(s1, third, e2);
  const double low = Product::mulAdd(-a2, q, thirdLo - 0.5 * b) + e1 + e2;
  // e ln 2 + t + log(1 + r); e ln2Hi + tHi is exact (both multiples of 2^-43, below 2^10).
  const double u1 = ed * kLn2Hi + entry.tHi;
  // |u1| > |s2| unless u1 = 0 (|t| >= 2^-8 > |r| for j != 0, 256).
  double f2;
  const double u2 = fastTwoSum(u1, s2, f2);
  // h + l with |l| < 2^-50 |h|, not normalised further (every use takes the pair as it is).
  h = u2;
  l = f2 + Product::mulAdd(ed, kLn2Lo, entry.tLo) + low;
}

// z = k ln2/4096 + r0 + ..., k = 4096 e + 64 i + j, r0 = z - k kLn2By4096[0] exact, |k| < 2^23;
// 2^(k/4096) = 2^e (th + tl) within a relative 2^-100.
struct ExpReduction {
  double kd;
  double r0;
  double th;
  double tl;
  int e;
};

template <class Product>
[[gnu::always_inline]] inline ExpReduction reduceExp(double zh) {
  // The integer nearest zh 4096/ln2 (or next to it: FMA rounds the sum once, splitting twice), as
  // the last bits of t, whose unit in the last place is 1.
  const double t = Product::mulAdd(zh, kInvLn2By4096, 0x1.8p52);
  const double kd = t - 0x1.8p52;
  const auto k = static_cast<std::int64_t>(bitsOf(t) - bitsOf(0x1.8p52));
  const double* coarse = kExp2Coarse[(k >> 6) & 63];
  const double* fine = kExp2Fine[k & 63];
  double te;
  const double th = Product::twoProd(coarse[0], fine[0], te);
  const double tl = te + (coarse[0] * fine[1] + coarse[1] * fine[0]);
  return {kd, Product::mulAdd(-kd, kLn2By4096[0], zh), th, tl, static_cast<int>(k >> 12)};  // r0 exact, however rounded
}

// 2^(k/4096) exp(r) = 2^e (h + l) for |r| < 2^-13.45, with |l| < 2^-13 h: quick. Where 2^e keeps
// the table's value normal and finite (-960 <= e <= 1023) it goes into th and tl (exactly, or off by
// 2^-1075 < 2^-114 of the result) and e is 0, so that the rounded h + l needs no scaling; else
// h in [1, 2). With s = 2^e or 1:
//   h = th s,  l = RN(h r + RN(RN(h r^2) P + tl s (1 + r))),  P = 1/2 + r/6 + r^2/24 + r^3/120.
// The errors, relative to the result: the outer rounding of l (twice without FMA), 2^-65.5 each; the
// rest (the table, the series' end r^6/720, P and h r^2 P) below 2^-75 in all.
template <class Product>
[[gnu::always_inline]] inline void quickExpOf(const ExpReduction& red, double r, double& h, double& l, int& e) {
  const bool inTable = red.e >= -960 && red.e <= 1023;
  const double s = inTable ? powerOfTwo(red.e) : 1.0;
  e = inTable ? 0 : red.e;
  const double th = red.th * s;
  const double tl = red.tl * s;
  const double rr = r * r;
  const double p = Product::mulAdd(rr, Product::mulAdd(r, 1.0 / 120, 1.0 / 24), Product::mulAdd(r, 1.0 / 6, 0.5));
  h = th;
  l = Product::mulAdd(th, r, Product::mulAdd(th * rr, p, Product::mulAdd(tl, r, tl)));
}

// exp(x) = 2^e (h + l) for |x| < 709.8, within a relative 2^-64: r = RN(r0 - kd ln2/4096's second
// part) (twice rounded without FMA) is off by 2^-66.5 at most, and the third part is below 2^-79.
template <class Product>
[[gnu::always_inline]] inline void quickExp(double x, double& h, double& l, int& e) {
  const ExpReduction red = reduceExp<Product>(x);
  quickExpOf<Product>(red, Product::mulAdd(-red.kd, kLn2By4096[1], red.r0), h, l, e);
}

// exp(zh + zl) = 2^e (h + l) for |zh| < 709.8, |zl| < 2^-20, within a relative 2^-64: r = r0 +
// RN(zl - kd ln2/4096's second part) (|r| < 2^-13.45) is off by 2^-66.5 (its sum) + 2^-72.
template <class Product>
[[gnu::always_inline]] inline void quickExpOfSum(double zh, double zl, double& h, double& l, int& e) {
  const ExpReduction red = reduceExp<Product>(zh);
  quickExpOf<Product>(red, red.r0 + Product::mulAdd(-red.kd, kLn2By4096[1], zl), h, l, e);
}

// Ziv's test for the quick exp with err = h kQuickExpError: 2^-64 above, plus the test's own
// rounding of l +- err (2^-53 |l| < 2^-66), 3.5 times over. pow adds |y| kQuickPowErrorPerY for the
// error of the quick log times y (2^-70.6 |y| and, from y l, 2^-70).
constexpr double kQuickExpError = 0x1p-62;
constexpr double kQuickPowErrorPerY = 0x1p-69;

// exp(zh + zl) = 2^e (h + l) for |zh| < 746, |zl| <= 2^-40 |zh|, h in [0.99, 2.01], within a
// relative 2^-77: careful.
template <class Product>
[[gnu::always_inline]] inline void expCore(double zh, double zl, double& h, double& l, int& e) {
  // z = (4096 e + 64 i + j) ln2/4096 + r, |r| <= ln2/8192 (+ rounding), |k| < 2^23.
  const ExpReduction red = reduceExp<Product>(zh);
  const double kd = red.kd;
  const double r0 = red.r0;
  e = red.e;
  double pl;
  const double ph = Product::twoProdShort(kLn2By4096[1], kd, pl);  // |kd| < 2^23
  // |ph| < 2^-24: where |r0| is smaller still, the sum's error term is far below the bound.
  double se;
  const double s = fastTwoSum(r0, -ph, se);
  double rl;
  const double rh = fastTwoSum(s, ((se - pl) - kd * kLn2By4096[2]) + zl, rl);
  // 2^(i/64) 2^(j/4096) = th + tl.
  const double th = red.th;
  const double tl = red.tl;
  // exp(r) - 1 = rh + rl + rh rl + rh^2 (1/2 + rh/6 + rh^2/24 + rh^3/120); the rest is below 2^-90.
  const double poly = Product::mulAdd(rh, Product::mulAdd(rh, Product::mulAdd(rh, 1.0 / 120, 1.0 / 24), 1.0 / 6), 0.5);
  const double low = Product::mulAdd(rh * rh, poly, Product::mulAdd(rh, rl, rl));
  // (th + tl) (1 + rh + low).
  double me;
  const double m = Product::twoProd(th, rh, me);
  double he;
  const double h0 = fastTwoSum(th, m, he);
  // h + l with |l| < 2^-50 |h|, not normalised further (every use takes the pair as it is).
  h = h0;
  l = he + me + Product::mulAdd(th, low, Product::mulAdd(tl, rh, tl));
}

template <class Product>
double exp(double x) {
  const u64 ax = bitsOf(x) & ~kSignBit;
  if (ax >= 0x4086231EB851EB85ULL) {  // |x| >= 708.39, infinite or NaN
    if (ax > kInfinityBits) return x + x;
    if (ax == kInfinityBits) return x > 0 ? x : 0.0;
    if (x > 709.79) return 0x1p1023 * 2.0;
    if (x < -745.2) return 0.0;
    if (x < 0) return accurateExp(x);  // results near and below the smallest normal
  }
  if (ax < 0x3C90000000000000ULL) return 1.0 + x;  // |x| < 2^-54
  double h, l;
  int e;
  double y;
  quickExp<Product>(x, h, l, e);
  // e is 0 (scaled already), below -960 or 1024 (x > 709.78). Below, the result is normal: x > -708.39
  // gives y > 1 at e = -1022.
  if (roundsOnce(h, l, h * kQuickExpError, y)) return e == 0 ? y : e < 0 ? scaledNormal(y, e) : scaled(y, e);
  expCore<Product>(x, 0.0, h, l, e);
  if (!roundsOnce(h, l, h * kExpError, y)) return accurateExp(x);
  return scaled(y, e);
}

// True for x that is not a positive normal finite number.
[[gnu::always_inline]] inline bool outsidePositiveNormal(u64 u) { return u - 0x0010000000000000ULL >= 0x7FE0000000000000ULL; }

// NaN, infinities and the arguments without a logarithm; false for the others (subnormals among them).
[[gnu::always_inline]] inline bool logSpecial(double x, double& result) {
  const u64 u = bitsOf(x);
  if (!outsidePositiveNormal(u)) return false;
  if (x != x || u == kInfinityBits) {
    result = x + x;
  } else if ((u << 1) == 0) {
    result = -__builtin_inf();  // log(+-0): pole
  } else if ((u >> 63) != 0) {
    result = __builtin_nan("");
  } else {
    return false;
  }
  return true;
}

template <class Product>
double log(double x) {
  double special;
  if (logSpecial(x, special)) return special;
  if (x == 1.0) return 0.0;
  double h, l;
  logCore<Product>(x, h, l);
  double y;
  if (roundsOnce(h, l, absolute(h) * kLogError, y)) return y;
  return accurateLog(x, h, l);
}

template <class Product>
double log10(double x) {
  double special;
  if (logSpecial(x, special)) return special;
  if (x == 1.0) return 0.0;
  double h, l;
  logCore<Product>(x, h, l);
  double ml;
  const double mh = Product::twoProd(h, kInvLn10[0], ml);
  ml += h * kInvLn10[1] + l * kInvLn10[0];
  double dl;
  const double dh = fastTwoSum(mh, ml, dl);
  double y;
  if (roundsOnce(dh, dl, absolute(dh) * kLog10Error, y)) return y;
  return accurateLog10(x, h, l);
}

// 0 for a y that is not an integer, 1 for an odd integer, 2 for an even one (finite y).
[[gnu::always_inline]] inline int integerKind(double y) {
  const u64 u = bitsOf(y);
  const int e = static_cast<int>((u >> 52) & 0x7FF) - 1023;
  if (e < 0) return (u << 1) == 0 ? 2 : 0;
  if (e > 52) return 2;
  const u64 mantissa = (u & ((u64{1} << 52) - 1)) | (u64{1} << 52);
  if ((mantissa & ((u64{1} << (52 - e)) - 1)) != 0) return 0;
  return ((mantissa >> (52 - e)) & 1) != 0 ? 1 : 2;
}

// x^y by the quick log and exp, for finite x > 0, x != 1, finite y != 0; false where the result may
// be subnormal or infinite, the low part of y log x is not small (|y| < 2^6 always gives
// |zl| < 2^-20), or Ziv's test fails.
template <class Product>
[[gnu::always_inline]] inline bool quickPow(double x, double y, double& result) {
  double lh, ll;
  quickLog<Product>(x, lh, ll);
  double zl;
  const double zh = Product::twoProd(y, lh, zl);
  if (!(zh > -708.3 && zh < 709.7)) return false;
  zl = Product::mulAdd(y, ll, zl);
  if (!(absolute(zl) < 0x1p-20)) return false;
  double h, l;
  int e;
  quickExpOfSum<Product>(zh, zl, h, l, e);
  double r;
  if (!roundsOnce(h, l, h * Product::mulAdd(absolute(y), kQuickPowErrorPerY, kQuickExpError), r)) return false;
  result = e == 0 ? r : scaledNormal(r, e);  // e < -960: normal, as r > 1.09 at e = -1022
  return true;
}

// x^y for finite x > 0, x != 1, finite y != 0.
template <class Product>
[[gnu::always_inline]] inline double powPositive(double x, double y) {
  if (double quick; quickPow<Product>(x, y, quick)) return quick;
  double lh, ll;
  logCore<Product>(x, lh, ll);
  const double approx = y * lh;
  if (approx > 709.79) return 0x1p1023 * 2.0;
  if (approx < -745.2) return 0.0;
  if (approx < -708.3) return accuratePow(x, y, lh, ll);  // results near and below the smallest normal
  double zl;
  const double zh0 = Product::twoProd(y, lh, zl);
  zl += y * ll;
  double zlo;
  const double zh = fastTwoSum(zh0, zl, zlo);
  double h, l;
  int e;
  expCore<Product>(zh, zlo, h, l, e);
  // The error of log(x), times |z|, adds to the error of exp.
  double r;
  if (!roundsOnce(h, l, h * (kExpError + absolute(zh) * kLogError), r)) return accuratePow(x, y, lh, ll);
  return scaled(r, e);
}

template <class Product>
double pow(double x, double y) {
  const u64 ux = bitsOf(x);
  const u64 uy = bitsOf(y);
  // The common case first: x positive and normal, y normal, neither a shortcut below.
  if (!outsidePositiveNormal(ux) && ((uy & ~kSignBit) - 0x0010000000000000ULL) < 0x7FE0000000000000ULL &&
      ux != 0x3FF0000000000000ULL && y != 1.0 && y != 2.0 && y != -1.0 && y != 0.5) {
    return powPositive<Product>(x, y);
  }
  if ((uy << 1) == 0 || ux == 0x3FF0000000000000ULL) return 1.0;  // x^0 and 1^y, NaN too
  if (x != x || y != y) return x + y;
  const double ax = absolute(x);
  if ((uy & ~kSignBit) == kInfinityBits) {
    if (ax == 1.0) return 1.0;
    return (ax < 1.0) == (y < 0) ? __builtin_inf() : 0.0;
  }
  const int kind = integerKind(y);
  if (ax == 0.0) {
    if (y < 0) return kind == 1 ? 1.0 / x : __builtin_inf();
    return kind == 1 ? x : 0.0;
  }
  if ((ux & ~kSignBit) == kInfinityBits) {
    if (x > 0) return y < 0 ? 0.0 : x;
    if (y < 0) return kind == 1 ? -0.0 : 0.0;
    return kind == 1 ? x : __builtin_inf();
  }
  bool negative = false;
  if (x < 0) {
    if (kind == 0) return __builtin_nan("");
    negative = kind == 1;
  }
  double r;
  if (ax == 1.0) {
    r = 1.0;
  } else if (y == 1.0) {
    r = ax;
  } else if (y == 2.0) {
    r = ax * ax;
  } else if (y == -1.0) {
    r = 1.0 / ax;
  } else if (y == 0.5) {
    r = __builtin_sqrt(ax);
  } else {
    r = powPositive<Product>(ax, y);
  }
  return negative ? -r : r;
}

}  // namespace
}  // namespace fennow::math::detail
