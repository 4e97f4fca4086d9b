// The correctly rounded functions with exact products by the FMA instruction. The build compiles
// this file alone for FMA (-mfma on x86-64); exact_math.cpp calls it only when the processor has it.
#include "core/exact_math_paths.h"

#if defined(__FMA__)
#include "core/exact_math_kernels.h"

namespace fennow::math::detail {

namespace {

struct FmaProduct {
  // hi + lo = a * b exactly: lo is the product's rounding error, from one fused multiply-add.
  [[gnu::always_inline]] static double twoProd(double a, double b, double& lo) {
    const double p = a * b;
    lo = __builtin_fma(a, b, -p);
    return p;
  }
  [[gnu::always_inline]] static double twoProdShort(double a, double b, double& lo) { return twoProd(a, b, lo); }
  // m c - 1 for an m c near 1 whose difference is a double: exact.
  [[gnu::always_inline]] static double productMinusOne(double m, double c) { return __builtin_fma(m, c, -1.0); }
  // a * b + c, rounded once or twice (both within the error bounds of the kernels).
  [[gnu::always_inline]] static double mulAdd(double a, double b, double c) { return __builtin_fma(a, b, c); }
  // n - q d exactly, for a q d near n whose difference is a double (d with at most 26 bits).
  [[gnu::always_inline]] static double residual(double q, double d, double n) { return __builtin_fma(-q, d, n); }
};

double fmaExp(double x) { return exp<FmaProduct>(x); }
double fmaLog(double x) { return log<FmaProduct>(x); }
double fmaLog10(double x) { return log10<FmaProduct>(x); }
double fmaPow(double x, double y) { return pow<FmaProduct>(x, y); }

const Functions kFmaFunctions = {fmaExp, fmaLog, fmaLog10, fmaPow, "fma"};

}  // namespace

const Functions* fmaCode() { return &kFmaFunctions; }

}  // namespace fennow::math::detail

#else

namespace fennow::math::detail {

const Functions* fmaCode() { return nullptr; }

}  // namespace fennow::math::detail

#endif
