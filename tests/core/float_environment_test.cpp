// The floating-point state of the library's computing calls, whatever the calling thread has set.
#include "core/float_environment.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace fennow {
namespace {

#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__i386__))

std::uint16_t x87Control() {
  std::uint16_t word;
  __asm__ __volatile__("fnstcw %0" : "=m"(word));
  return word;
}
void setX87Control(std::uint16_t word) { __asm__ __volatile__("fldcw %0" : : "m"(word)); }

struct Seen {
  int rounding;
  int trapping;
  unsigned mxcsr;
  std::uint16_t x87;
  std::uint64_t third;  // the bits of 1/3
  double halfOfSmallest;  // the smallest normal halved: a subnormal unless flushed to zero
};

// The thread's state, without its exception flags; with compute, also two divisions made in it (the
// caller's state may trap on them).
Seen look(bool compute) {
  Seen seen{std::fegetround(), fegetexcept(), _mm_getcsr() & ~0x3Fu, x87Control(), 0, 0.0};
  if (compute) {
    volatile double one = 1.0;
    volatile double three = 3.0;
    volatile double smallest = 2.2250738585072014e-308;
    const double third = one / three;
    std::memcpy(&seen.third, &third, sizeof third);
    seen.halfOfSmallest = smallest / 2.0;
  }
  return seen;
}

TEST(FloatEnvironmentGuard, PinsTheStateForTheCallAndGivesTheCallersBack) {
  struct Case {
    const char* what;
    int rounding;
    int trapping;
    unsigned extraMxcsr;  // flush-to-zero (0x8000) and denormals-are-zero (0x40)
    std::uint16_t x87;
  };
  const Case cases[] = {
      {"upward, every exception trapping", FE_UPWARD, FE_ALL_EXCEPT, 0, 0x37F},
      {"toward zero, flush to zero, x87 at 24 bits", FE_TOWARDZERO, 0, 0x8040, 0x07F},
      {"downward, invalid and overflow trapping, x87 at 53 bits", FE_DOWNWARD, FE_INVALID | FE_OVERFLOW, 0,
       0x27F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Seen inside{};
    Seen before{};
    Seen after{};
    {
      setX87Control(c.x87);  // precision control; rounding and masks are set next
      std::fesetround(c.rounding);
      feenableexcept(c.trapping);
      _mm_setcsr(_mm_getcsr() | c.extraMxcsr);
      before = look(false);
      {
        const FloatEnvironmentGuard guard;
        inside = look(true);
      }
      after = look(false);
      std::fesetenv(FE_DFL_ENV);
    }
    EXPECT_EQ(inside.rounding, FE_TONEAREST);
    EXPECT_EQ(inside.trapping, 0);
    EXPECT_EQ(inside.mxcsr, 0x1F80u);
    EXPECT_EQ(inside.x87, 0x37F);
    EXPECT_EQ(inside.third, 0x3FD5555555555555u);
    EXPECT_GT(inside.halfOfSmallest, 0.0);
    EXPECT_EQ(after.rounding, before.rounding);
    EXPECT_EQ(after.trapping, before.trapping);
    EXPECT_EQ(after.mxcsr, before.mxcsr);
    EXPECT_EQ(after.x87, before.x87);
  }
}

#endif

}  // namespace
}  // namespace fennow
