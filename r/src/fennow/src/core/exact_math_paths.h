// The builds of the four functions that exact_math.cpp chooses from.
#pragma once

#include "core/exact_math.h"

namespace fennow::math::detail {

// Correctly rounded, exact products by splitting: any processor (exact_math_generic.cpp).
double genericExp(double x);
double genericLog(double x);
double genericLog10(double x);
double genericPow(double x, double y);

// Correctly rounded, exact products by the FMA instruction (exact_math_fma.cpp); nullptr when this
// build has no code for it.
const Functions* fmaCode();

// Each call computed with MPFR and rounded once to double (exact_math_mpfr.cpp, in builds with
// FENNOW_MPFR_MATH only): an independent reference.
double mpfrExp(double x);
double mpfrLog(double x);
double mpfrLog10(double x);
double mpfrPow(double x, double y);

}  // namespace fennow::math::detail
