// A batch of 100 different type-0 sweeps (results in memory) on every core through the batch call,
// against the same sweeps one after another on one thread, both in each iteration so that the ratio
// (counter "speed_up") comes from one run.
#include <benchmark/benchmark.h>

#include <chrono>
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

void BM_BatchOf100Type0Sweeps(benchmark::State& state) {
  const std::vector<fennow_settings> settings = batchSettings();
  double oneByOne = 0.0;
  double batched = 0.0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (fennow_settings one : settings) {
      one.threads = 1;
      const std::unique_ptr<fennow_engine> engine = makeEngine(std::nullopt);
      if (runEngine(*engine, one) != FENNOW_OK) state.SkipWithError(engine->error.c_str());
    }
    oneByOne += secondsSince(start);

    fennow_batch batch;
    for (const fennow_settings& one : settings) batch.members.push_back(sweepMember(one, std::nullopt));
    start = std::chrono::steady_clock::now();
    if (runBatch(batch, 0) != FENNOW_OK) state.SkipWithError(batch.error.c_str());
    batched += secondsSince(start);
  }
  state.counters["one_by_one_s"] = oneByOne / static_cast<double>(state.iterations());
  state.counters["batch_s"] = batched / static_cast<double>(state.iterations());
  state.counters["speed_up"] = oneByOne / batched;
}

}  // namespace

BENCHMARK(BM_BatchOf100Type0Sweeps)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
