// The math calls of the library while counting is on (see math_counts.cpp), for the floor.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace fennow::bench {

// The number of calls of one function and the arguments of a sample of them (the latest calls, which
// come from the same kind of work as the others).
template <int Arguments>
struct CallSample {
  static constexpr std::size_t kKept = 1 << 16;
  std::atomic<uint64_t> calls{0};
  std::array<std::array<double, Arguments>, kKept> kept{};

  template <typename... A>
  void add(A... arguments) {
    const uint64_t n = calls.fetch_add(1, std::memory_order_relaxed);
    kept[n % kKept] = {arguments...};
  }
  std::size_t keptCount() const {
    const uint64_t n = calls.load(std::memory_order_relaxed);
    return n < kKept ? static_cast<std::size_t>(n) : kKept;
  }
  void clear() { calls.store(0, std::memory_order_relaxed); }
};

// One implementation of the four functions.
struct MathFunctions {
  double (*exp)(double) = nullptr;
  double (*pow)(double, double) = nullptr;
  double (*log)(double) = nullptr;
  double (*log10)(double) = nullptr;
};

// The calls of one implementation, and the implementation to time them with.
struct FunctionCalls {
  CallSample<1> exps;
  CallSample<2> pows;
  CallSample<1> logs;
  CallSample<1> log10s;
  MathFunctions functions;
  void clear() {
    exps.clear();
    pows.clear();
    logs.clear();
    log10s.clear();
  }
};

// The C library's functions (counted where this executable can stand in for them: glibc) and the
// library's own correctly rounded ones (counted through their table of functions).
struct MathCalls {
  FunctionCalls platform;
  FunctionCalls project;
};

MathCalls& mathCalls();
// Counting is meant for work on one thread; the counts stay right on several.
void startCounting();
void stopCounting();
// False where the C library's calls cannot be counted.
bool platformCallsCounted();

}  // namespace fennow::bench
