// A batch of 100 different type-0 sweeps (results in memory) on every core through the batch call,
// against the same sweeps one after another on one thread, both in each iteration so that the ratio
// (counter "speed_up", wall time) comes from one run. "cpu_ratio" is the processor time of the sweeps
// one by one over that of the batch: below 1 the batch does more work for the same sweeps (waiting for
// memory, shared caches), which bounds the speed-up at cpu_ratio x cores even on an idle machine.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

#include "engine/batch_run.h"
#include "engine/engine_run.h"

namespace {

using namespace fennow;

// 100 sweeps: four species at 25 licence densities.
std::vector<fennow_settings> batchSettings() {
  std::vector<fennow_settings> all;
  for (const int32_t species : {5, 3, 1, 7}) {
    for (int i = 0; i < 25; ++i) {
      fennow_settings settings = initialSettings();
      settings.species_code = species;
      settings.licence_density = 1.0 + 0.5 * i;
      all.push_back(settings);
    }
  }
  return all;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The processor time of the whole process so far, every thread's.
double processorSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void BM_BatchOf100Type0Sweeps(benchmark::State& state) {
  const std::vector<fennow_settings> settings = batchSettings();
  double oneByOne = 0.0;
  double batched = 0.0;
  double oneByOneProcessor = 0.0;
  double batchedProcessor = 0.0;
  for (auto _ : state) {
    double processor = processorSeconds();
    auto start = std::chrono::steady_clock::now();
    for (fennow_settings one : settings) {
      one.threads = 1;
      const std::unique_ptr<fennow_engine> engine = makeEngine(std::nullopt);
      if (runEngine(*engine, one) != FENNOW_OK) state.SkipWithError(engine->error.c_str());
    }
    oneByOne += secondsSince(start);
    oneByOneProcessor += processorSeconds() - processor;

    fennow_batch batch;
    for (const fennow_settings& one : settings) batch.members.push_back(sweepMember(one, std::nullopt));
    processor = processorSeconds();
    start = std::chrono::steady_clock::now();
    if (runBatch(batch, 0) != FENNOW_OK) state.SkipWithError(batch.error.c_str());
    batched += secondsSince(start);
    batchedProcessor += processorSeconds() - processor;
  }
  state.counters["one_by_one_s"] = oneByOne / static_cast<double>(state.iterations());
  state.counters["batch_s"] = batched / static_cast<double>(state.iterations());
  state.counters["speed_up"] = oneByOne / batched;
  state.counters["cpu_ratio"] = oneByOneProcessor / batchedProcessor;
}

}  // namespace

BENCHMARK(BM_BatchOf100Type0Sweeps)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
