// The slow, very accurate evaluation behind the fast paths of exact_math: 256-bit arithmetic, for
// the rare arguments whose fast result lies too near the midpoint between two doubles to be rounded
// with certainty, and for results that may be subnormal.
#pragma once

namespace fennow::math::detail {

// exp(x) for finite x.
double accurateExp(double x);
// log(x) and log10(x) for finite x > 0, x != 1; h + l is an approximation of log(x) within 2^-40.
double accurateLog(double x, double h, double l);
double accurateLog10(double x, double h, double l);
// |x|^y for finite x > 0 (not 1) and finite y with |y log x| < 746, positive; h + l is an
// approximation of log(x) within 2^-40. Exact results and midpoints between doubles are found exactly.
double accuratePow(double x, double y, double h, double l);

}  // namespace fennow::math::detail
