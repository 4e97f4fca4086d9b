// Counts the library's calls of exp, pow, log and log10 while counting is on, and keeps a sample of
// their arguments. The library's own functions are counted by putting counting ones into their table
// for the time of the count. The C library's are counted where this executable's definitions take
// their place for the library code linked into it (glibc): every call is handed on to the C library's
// own function, and off, a call costs one test more than the call through the dynamic linker it
// replaces.
#include "math_counts.h"

#include "core/exact_math.h"

#if defined(__GLIBC__)
#include <dlfcn.h>
#endif

namespace fennow::bench {

namespace {

bool counting = false;
math::Functions saved{};

MathFunctions platformFunctions() {
#if defined(__GLIBC__)
  return MathFunctions{reinterpret_cast<double (*)(double)>(dlsym(RTLD_NEXT, "exp")),
                       reinterpret_cast<double (*)(double, double)>(dlsym(RTLD_NEXT, "pow")),
                       reinterpret_cast<double (*)(double)>(dlsym(RTLD_NEXT, "log")),
                       reinterpret_cast<double (*)(double)>(dlsym(RTLD_NEXT, "log10"))};
#else
  return MathFunctions{};
#endif
}

double countedExp(double x) {
  mathCalls().project.exps.add(x);
  return saved.exp(x);
}
double countedLog(double x) {
  mathCalls().project.logs.add(x);
  return saved.log(x);
}
double countedLog10(double x) {
  mathCalls().project.log10s.add(x);
  return saved.log10(x);
}
double countedPow(double x, double y) {
  mathCalls().project.pows.add(x, y);
  return saved.pow(x, y);
}

}  // namespace

MathCalls& mathCalls() {
  static MathCalls calls;
  static const bool found = [] {
    calls.platform.functions = platformFunctions();
    return true;
  }();
  static_cast<void>(found);
  return calls;
}

void startCounting() {
  MathCalls& calls = mathCalls();
  calls.platform.clear();
  calls.project.clear();
  saved = math::detail::active;
  calls.project.functions = MathFunctions{saved.exp, saved.pow, saved.log, saved.log10};
  math::detail::active = math::Functions{countedExp, countedLog, countedLog10, countedPow, saved.name};
  counting = true;
}

void stopCounting() {
  counting = false;
  math::detail::active = saved;
}

bool platformCallsCounted() { return mathCalls().platform.functions.exp != nullptr; }

bool countingOn() { return counting; }

}  // namespace fennow::bench

#if defined(__GLIBC__)

using fennow::bench::mathCalls;

namespace fennow::bench {
bool countingOn();
}

extern "C" double exp(double x) noexcept {
  if (fennow::bench::countingOn()) mathCalls().platform.exps.add(x);
  return mathCalls().platform.functions.exp(x);
}

extern "C" double pow(double x, double y) noexcept {
  if (fennow::bench::countingOn()) mathCalls().platform.pows.add(x, y);
  return mathCalls().platform.functions.pow(x, y);
}

extern "C" double log(double x) noexcept {
  if (fennow::bench::countingOn()) mathCalls().platform.logs.add(x);
  return mathCalls().platform.functions.log(x);
}

extern "C" double log10(double x) noexcept {
  if (fennow::bench::countingOn()) mathCalls().platform.log10s.add(x);
  return mathCalls().platform.functions.log10(x);
}

#endif
