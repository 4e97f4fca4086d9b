// The floor of a piece of work: what its calls of exp, pow and log and its formatted numbers cost at
// their per-call costs measured in this run, on the arguments the work itself gave them. Every figure
// of the summary is a ratio to a floor measured in the same run, so the figures hold on any machine.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace fennow::bench {

// Nanoseconds per call of call(i) for i over 0..count-1: the fastest of several passes of at least
// a few milliseconds each, so that a busy machine's interruptions fall out.
template <typename Call>
double nanosecondsPerCall(std::size_t count, Call call) {
  if (count == 0) return 0.0;
  double best = std::numeric_limits<double>::infinity();
  for (int pass = 0; pass < 7; ++pass) {
    std::size_t calls = 0;
    const auto start = std::chrono::steady_clock::now();
    auto now = start;
    do {
      for (std::size_t i = 0; i < count; ++i) call(i);
      calls += count;
      now = std::chrono::steady_clock::now();
    } while (now - start < std::chrono::milliseconds(5));
    best = std::min(best, std::chrono::duration<double, std::nano>(now - start).count() / static_cast<double>(calls));
  }
  return best;
}

// Keeps a value alive so that the timed calls are made.
inline volatile double sink = 0.0;

// Nanoseconds per call of function on the kept arguments of a sample of calls (math_counts.h).
template <typename Sample, typename Function>
double perCall(const Sample& sample, Function function) {
  double sum = 0.0;
  const double ns = nanosecondsPerCall(sample.keptCount(), [&](std::size_t i) { sum += function(sample.kept[i]); });
  sink = sum;
  return ns;
}

// Calls made, and their cost at the per-call costs of this run.
struct Floor {
  uint64_t exps = 0;
  uint64_t pows = 0;
  uint64_t logs = 0;  // log and log10
  uint64_t numbers = 0;
  double milliseconds = 0.0;
  bool counted = false;  // false where the C library's math calls cannot be counted (no glibc)
};

// Runs work once on this thread with the math calls counted, then counts the numbers in the files of
// directory (none when it is empty) and prices everything at per-call costs measured on the
// arguments and numbers the work produced.
Floor measureFloor(const std::function<void()>& work, const std::string& directory = {});

// One line of the summary: a benchmark's wall time as a ratio to a floor. Benchmarks of other files
// (a batch of sweeps, say) add their line with addRatioFigure before the benchmarks run.
struct RatioFigure {
  std::string label;
  std::string benchmark;  // the benchmark's name as registered
  // The floor of one iteration; called once, before the report needs it.
  std::function<Floor()> floor;
  std::string target;  // e.g. "<= 2.0x its floor"; empty for none
};
void addRatioFigure(RatioFigure figure);
const std::vector<RatioFigure>& ratioFigures();

}  // namespace fennow::bench
