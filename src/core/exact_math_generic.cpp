// The correctly rounded functions with exact products by Veltkamp's splitting and Dekker's product,
// for processors without FMA.
#include "core/exact_math_kernels.h"
#include "core/exact_math_paths.h"

namespace fennow::math::detail {

namespace {

struct SplitProduct {
  // hi + lo = a * b exactly (for |a|, |b| < 2^995 and products far from underflow).
  [[gnu::always_inline]] static double twoProd(double a, double b, double& lo) {
    const double p = a * b;
    const double ca = 134217729.0 * a;  // 2^27 + 1
    const double ah = ca - (ca - a);
    const double al = a - ah;
    const double cb = 134217729.0 * b;
    const double bh = cb - (cb - b);
    const double bl = b - bh;
    lo = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    return p;
  }
  // The same for a b with at most 26 significant bits: only a is split.
  [[gnu::always_inline]] static double twoProdShort(double a, double b, double& lo) {
    const double p = a * b;
    const double ca = 134217729.0 * a;
    const double ah = ca - (ca - a);
    const double al = a - ah;
    lo = (ah * b - p) + al * b;
    return p;
  }
  // m c - 1 for an m c near 1 whose difference is a double (c with at most 26 bits): exact.
  [[gnu::always_inline]] static double productMinusOne(double m, double c) {
    double pl;
    const double ph = twoProdShort(m, c, pl);
    return (ph - 1.0) + pl;
  }
  // a * b + c, rounded once or twice (both within the error bounds of the kernels).
  [[gnu::always_inline]] static double mulAdd(double a, double b, double c) { return a * b + c; }
  // n - q d exactly, for a q d near n whose difference is a double (d with at most 26 bits).
  [[gnu::always_inline]] static double residual(double q, double d, double n) {
    double v;
    const double u = twoProdShort(q, d, v);
    return (n - u) - v;
  }
};

}  // namespace

double genericExp(double x) { return exp<SplitProduct>(x); }
double genericLog(double x) { return log<SplitProduct>(x); }
double genericLog10(double x) { return log10<SplitProduct>(x); }
double genericPow(double x, double y) { return pow<SplitProduct>(x, y); }

}  // namespace fennow::math::detail
