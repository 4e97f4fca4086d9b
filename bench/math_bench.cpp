// Whole Pike sweeps (type 0 and type 4) on one thread, results in memory, with each build of exp,
// log, log10 and pow: the C library's, the library's own correctly rounded with FMA, and without it.
// The three run in turn within every iteration, so that they share the machine's state; the counters
// give each own build's time as a ratio to the C library's (targets: FMA <= 1.15, without <= 2).
// Then nanoseconds per call of each function in each build, on the arguments of a type-0 sweep.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/exact_math.h"
#include "engine/engine_run.h"
#include "floor.h"
#include "math_counts.h"

namespace {

using fennow::math::Functions;

void sweepWithEachMathBuild(benchmark::State& state, int32_t scenarioType) {
  const std::unique_ptr<fennow_engine> engine = fennow::makeEngine(std::nullopt);
  fennow_settings settings = fennow::initialSettings();
  settings.scenario_type = scenarioType;
  settings.threads = 1;
  const Functions* fma = fennow::math::fmaFunctions();
  const std::vector<Functions> builds = {fennow::math::platformFunctions(), fma != nullptr ? *fma : fennow::math::genericFunctions(),
                                         fennow::math::genericFunctions()};
  const Functions saved = fennow::math::detail::active;
  std::vector<double> seconds(builds.size(), 0.0);
  for (auto _ : state) {
    for (std::size_t b = 0; b < builds.size(); ++b) {
      fennow::math::detail::active = builds[b];
      const auto start = std::chrono::steady_clock::now();
      if (fennow::runEngine(*engine, settings) != FENNOW_OK) state.SkipWithError(engine->error.c_str());
      seconds[b] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  }
  fennow::math::detail::active = saved;
  state.counters["fma/platform"] = seconds[1] / seconds[0];
  state.counters["generic/platform"] = seconds[2] / seconds[0];
  if (fma == nullptr) state.SetLabel("no FMA on this processor: the fma column is the generic build");
}

// The latest 65536 calls of each function of a type-0 sweep, timed one after the other (calls
// independent of each other, as the model's mostly are) in each build; counters in nanoseconds, the
// fastest of five rounds that take the builds in turn, so that a busy machine weighs on all alike.
void BM_CallsOfEachMathBuild(benchmark::State& state) {
  const std::unique_ptr<fennow_engine> engine = fennow::makeEngine(std::nullopt);
  fennow_settings settings = fennow::initialSettings();
  settings.threads = 1;
  fennow::bench::startCounting();
  const bool ran = fennow::runEngine(*engine, settings) == FENNOW_OK;
  fennow::bench::stopCounting();
  if (!ran) state.SkipWithError(engine->error.c_str());
  const fennow::bench::FunctionCalls& calls = fennow::bench::mathCalls().project;
  const Functions* fma = fennow::math::fmaFunctions();
  const std::vector<Functions> builds = {fennow::math::platformFunctions(), fma != nullptr ? *fma : fennow::math::genericFunctions(),
                                         fennow::math::genericFunctions()};
  const char* names[] = {"glibc", "fma", "generic"};
  const auto fastest = [&](const std::string& counter, double ns) {
    const auto found = state.counters.find(counter);
    if (found == state.counters.end() || ns < found->second.value) state.counters[counter] = ns;
  };
  for (auto _ : state) {
    for (int round = 0; round < 5; ++round) {
      for (std::size_t b = 0; b < builds.size(); ++b) {
        const Functions& f = builds[b];
        const std::string name = names[b];
        fastest("exp_" + name, fennow::bench::perCall(calls.exps, [&](const auto& a) { return f.exp(a[0]); }));
        fastest("log_" + name, fennow::bench::perCall(calls.logs, [&](const auto& a) { return f.log(a[0]); }));
        fastest("log10_" + name, fennow::bench::perCall(calls.log10s, [&](const auto& a) { return f.log10(a[0]); }));
        fastest("pow_" + name, fennow::bench::perCall(calls.pows, [&](const auto& a) { return f.pow(a[0], a[1]); }));
      }
    }
  }
  if (fma == nullptr) state.SetLabel("no FMA on this processor: the fma columns are the generic build");
}

void BM_Type0SweepMathBuilds(benchmark::State& state) { sweepWithEachMathBuild(state, 0); }
void BM_Type4SweepMathBuilds(benchmark::State& state) { sweepWithEachMathBuild(state, 4); }

}  // namespace

BENCHMARK(BM_Type0SweepMathBuilds)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Type4SweepMathBuilds)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_CallsOfEachMathBuild)->Unit(benchmark::kMillisecond)->Iterations(1);
