// The floating-point state the library computes in, whatever state the calling thread has set.
#pragma once

#include <cstdint>

namespace fennow {

// While alive, the calling thread computes with round-to-nearest and every floating-point exception
// masked (a host runtime that unmasks them gets no trap from the library); on x86 (GCC, Clang, MinGW)
// also without flush-to-zero and with the x87 precision control the platform's C library is written
// for: 53 bits on Windows (where MinGW's exp, log and pow use the x87 unit), 64 bits elsewhere. The
// caller's state, with its exception flags, is saved on entry and given back when the guard goes out
// of scope, on every exit. Every exported call that computes holds one; threads it starts inherit the
// pinned state (Linux) or start with the platform's default, which is the same (Windows).
class FloatEnvironmentGuard {
 public:
  FloatEnvironmentGuard();
  ~FloatEnvironmentGuard();
  FloatEnvironmentGuard(const FloatEnvironmentGuard&) = delete;
  FloatEnvironmentGuard& operator=(const FloatEnvironmentGuard&) = delete;

 private:
  // Large enough for the x87 environment and the SSE control register, or the C library's fenv_t.
  alignas(16) unsigned char saved_[64];
};

}  // namespace fennow
