// The reference build of the four functions (FENNOW_MPFR_MATH, Linux): each call computed by MPFR
// and rounded once to double, correctly rounded by construction and independent of the library's
// own code. It writes the test goldens.
#if defined(FENNOW_MPFR_MATH)
#include <mpfr.h>

#include "core/exact_math_paths.h"

namespace fennow::math::detail {

namespace {

// One rounding to double, with the double range's subnormals and overflow.
template <class Compute>
double rounded(Compute compute) {
  const mpfr_exp_t emin = mpfr_get_emin();
  const mpfr_exp_t emax = mpfr_get_emax();
  mpfr_set_emin(-1073);
  mpfr_set_emax(1024);
  mpfr_t r;
  mpfr_init2(r, 53);
  int inexact = compute(r);
  inexact = mpfr_subnormalize(r, inexact, MPFR_RNDN);
  const double d = mpfr_get_d(r, MPFR_RNDN);
  mpfr_clear(r);
  mpfr_set_emin(emin);
  mpfr_set_emax(emax);
  return d;
}

// f(x) for one of MPFR's functions of one argument.
double roundedUnary(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), double x) {
  return rounded([f, x](mpfr_t r) {
    mpfr_t a;
    mpfr_init2(a, 53);
    mpfr_set_d(a, x, MPFR_RNDN);
    const int inexact = f(r, a, MPFR_RNDN);
    mpfr_clear(a);
    return inexact;
  });
}

}  // namespace

double mpfrExp(double x) { return roundedUnary(mpfr_exp, x); }
double mpfrLog(double x) { return roundedUnary(mpfr_log, x); }
double mpfrLog10(double x) { return roundedUnary(mpfr_log10, x); }

double mpfrPow(double x, double y) {
  return rounded([x, y](mpfr_t r) {
    mpfr_t a, b;
    mpfr_init2(a, 53);
    mpfr_init2(b, 53);
    mpfr_set_d(a, x, MPFR_RNDN);
    mpfr_set_d(b, y, MPFR_RNDN);
    const int inexact = mpfr_pow(r, a, b, MPFR_RNDN);
    mpfr_clear(a);
    mpfr_clear(b);
    return inexact;
  });
}

}  // namespace fennow::math::detail
#endif
