#include "core/float_environment.h"

#include <cfenv>
#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define FENNOW_X86_ASM 1
#endif

namespace fennow {

namespace {

#if defined(FENNOW_X86_ASM)
// Round to nearest, all six exceptions masked; precision control 53 bits (0x27F) or 64 bits (0x37F).
#if defined(_WIN32)
constexpr std::uint16_t kX87Control = 0x27F;
#else
constexpr std::uint16_t kX87Control = 0x37F;
#endif
// Round to nearest, all exceptions masked, no flags, denormals neither flushed nor read as zero.
constexpr std::uint32_t kMxcsr = 0x1F80;

struct SavedState {
  unsigned char x87[28];  // fnstenv: control, status and tag words, last instruction and operand
  std::uint32_t mxcsr;
};
#else
using SavedState = std::fenv_t;
#endif
static_assert(sizeof(SavedState) <= 64, "the saved state does not fit the guard");

}  // namespace

FloatEnvironmentGuard::FloatEnvironmentGuard() {
  SavedState saved;
#if defined(FENNOW_X86_ASM)
  // fnstenv also masks every x87 exception, so no pending x87 flag can trap before the control word
  // is set; fnclex then drops the caller's flags for the time of the call.
  __asm__ __volatile__("fnstenv %0" : "=m"(saved.x87) : : "memory");
  __asm__ __volatile__("stmxcsr %0" : "=m"(saved.mxcsr) : : "memory");
  const std::uint16_t control = kX87Control;
  const std::uint32_t mxcsr = kMxcsr;
  __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(control) : "memory");
  __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr) : "memory");
#else
  // Other compilers and processors: saves the environment, clears the flags and masks every exception,
  // then rounds to nearest (flush-to-zero and any x87 precision control are left as the caller set them).
  std::feholdexcept(&saved);
  std::fesetround(FE_TONEAREST);
#endif
  std::memcpy(saved_, &saved, sizeof saved);
}

FloatEnvironmentGuard::~FloatEnvironmentGuard() {
  SavedState saved;
  std::memcpy(&saved, saved_, sizeof saved);
#if defined(FENNOW_X86_ASM)
  // The caller's control words and flags as they were; the flags of the call are dropped.
  __asm__ __volatile__("fldenv %0" : : "m"(saved.x87) : "memory");
  __asm__ __volatile__("ldmxcsr %0" : : "m"(saved.mxcsr) : "memory");
#else
  std::fesetenv(&saved);
#endif
}

}  // namespace fennow
