// The library's exp, log, log10 and pow: correctly rounded (the double nearest the exact value, ties
// to even), so that every machine, compiler and C library gives the same bits. The model calls these,
// never <cmath>'s. Special values follow C's annex F. Built with FENNOW_PLATFORM_MATH they are the
// C library's functions instead (to reproduce files written before).
#pragma once

namespace fennow::math {

// One implementation of the four functions.
struct Functions {
  double (*exp)(double);
  double (*log)(double);
  double (*log10)(double);
  double (*pow)(double, double);
  const char* name;
};

namespace detail {
// Chosen once at start-up: the code for the FMA instruction when the processor has it, else the
// code with exact products by splitting (both give the same bits). FENNOW_MATH_PATH=generic in the
// environment forces the latter. The benchmarks set it to compare the builds in one run.
extern Functions active;
}  // namespace detail

inline double exp(double x) { return detail::active.exp(x); }
inline double log(double x) { return detail::active.log(x); }
inline double log10(double x) { return detail::active.log10(x); }
inline double pow(double x, double y) { return detail::active.pow(x, y); }

// The implementation in use ("fma", "generic", "platform" or "mpfr").
const char* activePath();
// The correctly rounded code without FMA, and with it (nullptr when the processor lacks FMA or the
// build has no code for it).
const Functions& genericFunctions();
const Functions* fmaFunctions();
// The C library's functions (for comparisons of speed and with files written before).
const Functions& platformFunctions();

}  // namespace fennow::math
