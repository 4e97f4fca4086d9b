// The read-back's empty-field repair on a row of "5" followed by a run of commas, from 16 KiB up to the
// line bound, fitted to a time proportional to the length: a small RMS at the end says the time grows
// linearly (a search restarted after each replacement grows with its square: seconds at 1 MiB).
#include <benchmark/benchmark.h>

#include <string>

#include "host/read_back.h"

namespace {

void BM_FillEmptyFieldsOfACommaRun(benchmark::State& state) {
  const std::string row = "5" + std::string(static_cast<std::size_t>(state.range(0)) - 1, ',');
  for (auto _ : state) {
    std::string line = row;
    fennow::fillEmptyFields(line);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FillEmptyFieldsOfACommaRun)
    ->RangeMultiplier(4)
    ->Range(16 << 10, static_cast<int64_t>(fennow::kMaxReadBackLine))
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace
