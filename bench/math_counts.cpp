// Counts the library's calls of the C library's exp, pow, log and log10 while counting is on, and keeps
// a sample of their arguments: this executable's definitions take the place of the C library's for
// the library code linked into it, and hand every call on to the C library's own function. Off, a call
// costs one test more than the call through the dynamic linker it replaces.
#include "math_counts.h"

#if defined(__GLIBC__)
#include <dlfcn.h>

namespace fennow::bench {

namespace {

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

MathCalls& mathCalls() {
  static MathCalls calls;
  return calls;
}

const MathFunctions& mathFunctions() {
  static const MathFunctions functions{next<double (*)(double)>("exp"), next<double (*)(double, double)>("pow"),
                                       next<double (*)(double)>("log"), next<double (*)(double)>("log10")};
  return functions;
}

bool mathCallsCounted() { return true; }

}  // namespace fennow::bench

using fennow::bench::mathCalls;
using fennow::bench::mathFunctions;

extern "C" double exp(double x) noexcept {
  if (mathCalls().on) mathCalls().exps.add(x);
  return mathFunctions().exp(x);
}

extern "C" double pow(double x, double y) noexcept {
  if (mathCalls().on) mathCalls().pows.add(x, y);
  return mathFunctions().pow(x, y);
}

extern "C" double log(double x) noexcept {
  if (mathCalls().on) mathCalls().logs.add(x);
  return mathFunctions().log(x);
}

extern "C" double log10(double x) noexcept {
  if (mathCalls().on) mathCalls().log10s.add(x);
  return mathFunctions().log10(x);
}

#else

namespace fennow::bench {

MathCalls& mathCalls() {
  static MathCalls calls;
  return calls;
}

const MathFunctions& mathFunctions() {
  static const MathFunctions functions{};
  return functions;
}

bool mathCallsCounted() { return false; }

}  // namespace fennow::bench

#endif
