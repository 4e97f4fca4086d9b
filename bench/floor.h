// The floor of a piece of work: what its calls of exp, pow and log and its formatted numbers cost at
// their per-call costs measured in this run, on the arguments the work itself gave them. Every figure
// of the summary is a ratio to a floor measured in the same run, so the figures hold on any machine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fennow::bench {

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
