// The package's numbers must equal those of the C++ library bit for bit, so the library's sources
// must be compiled without value-changing optimisations. Makevars adds -ffp-contract=off; this file
// stops the build when R's own compiler flags (or ~/.R/Makevars) ask for fast math.
#if defined(__FAST_MATH__)
#error "fennow must be compiled without -ffast-math (or -Ofast): remove it from CXX20FLAGS in ~/.R/Makevars"
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "fennow must be compiled without -ffinite-math-only: remove it from CXX20FLAGS in ~/.R/Makevars"
#endif
#if defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__)
#error "fennow must be compiled without -fassociative-math or -freciprocal-math"
#endif

extern "C" int fennow_r_exact_build(void) { return 1; }
