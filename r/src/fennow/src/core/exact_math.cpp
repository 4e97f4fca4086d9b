#include "core/exact_math.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/exact_math_paths.h"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <cpuid.h>
#define FENNOW_CPUID 1
#endif

namespace fennow::math {

namespace {

constexpr Functions kGeneric = {detail::genericExp, detail::genericLog, detail::genericLog10,
                                detail::genericPow, "generic"};

double platformExp(double x) { return std::exp(x); }
double platformLog(double x) { return std::log(x); }
double platformLog10(double x) { return std::log10(x); }
double platformPow(double x, double y) { return std::pow(x, y); }
constexpr Functions kPlatform = {platformExp, platformLog, platformLog10, platformPow, "platform"};

#if defined(FENNOW_PLATFORM_MATH)
constexpr Functions kStart = kPlatform;
#elif defined(FENNOW_MPFR_MATH)
constexpr Functions kStart = {detail::mpfrExp, detail::mpfrLog, detail::mpfrLog10, detail::mpfrPow, "mpfr"};
#else
constexpr Functions kStart = kGeneric;
#endif

// The processor executes FMA instructions and the system saves the AVX registers.
bool processorHasFma() {
#if defined(FENNOW_CPUID)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  const unsigned fma = 1u << 12, osxsave = 1u << 27, avx = 1u << 28;
  if ((ecx & (fma | osxsave | avx)) != (fma | osxsave | avx)) return false;
  unsigned lo = 0, hi = 0;
  __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (lo & 6u) == 6u;  // the SSE and AVX states
#else
  return false;
#endif
}

const Functions* usableFma() { return processorHasFma() ? detail::fmaCode() : nullptr; }

// The correctly rounded builds switch to FMA once, before main (the start value is the generic
// build, so that a call during another file's start-up gets the same bits).
bool choosePath() {
#if !defined(FENNOW_PLATFORM_MATH) && !defined(FENNOW_MPFR_MATH)
  const char* path = std::getenv("FENNOW_MATH_PATH");
  const bool generic = path != nullptr && std::strcmp(path, "generic") == 0;
  if (const Functions* fma = usableFma(); fma != nullptr && !generic) detail::active = *fma;
#endif
  return true;
}

}  // namespace

namespace detail {
Functions active = kStart;
}  // namespace detail

namespace {
const bool chosen = choosePath();
}  // namespace

const char* activePath() { return chosen ? detail::active.name : "none"; }
const Functions& genericFunctions() { return kGeneric; }
const Functions* fmaFunctions() { return usableFma(); }
const Functions& platformFunctions() { return kPlatform; }

}  // namespace fennow::math
