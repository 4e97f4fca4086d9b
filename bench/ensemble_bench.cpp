// Also a 100-draw ensemble of the type-0 sweep (6,600 level simulations of draws), on one thread as a
// ratio to 100 deterministic sweeps in memory on one thread, and on every core as a ratio to 3 s.
//
// A 100-draw ensemble of three regulations (uncertain growth, catchability and recruitment) against
// one deterministic evaluation of the same regulations, all in each iteration so that the ratios come
// from one run: "per_draw_ratio" is one draw's time on one thread over the evaluation's on one thread
// (a draw also runs its own burn-in), "speed_up" the ensemble on one thread over the ensemble on every
// core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "floor.h"
#include "fennow/engine.h"

namespace {

constexpr int kDraws = 100;

struct EngineFree {
  void operator()(fennow_engine* engine) const { fennow_engine_free(engine); }
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_EnsembleOf100DrawsOfRegulations(benchmark::State& state) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  fennow_regulation regulations[3];
  fennow_regulation_init(&regulations[0], "today");
  fennow_regulation_set(&regulations[0], "min_size_cm", 45);
  fennow_regulation_set(&regulations[0], "bag", 3);
  fennow_regulation_init(&regulations[1], "slot");
  fennow_regulation_set(&regulations[1], "min_size_cm", 50);
  fennow_regulation_set(&regulations[1], "max_size_cm", 80);
  fennow_regulation_set(&regulations[1], "bag", 3);
  fennow_regulation_init(&regulations[2], "stocked");
  fennow_regulation_set(&regulations[2], "min_size_cm", 60);
  fennow_regulation_set(&regulations[2], "fingerlings", 200);
  fennow_ensemble ensemble;
  fennow_ensemble_init(&ensemble);
  ensemble.draws = kDraws;
  ensemble.uncertainty =
      "{\"biology.growthIncrement\": {\"dist\": \"lognormal\", \"cv\": 0.1},"
      " \"angling.catchability\": {\"dist\": \"lognormal\", \"cv\": 0.2},"
      " \"recruitment\": {\"sd\": 0.3, \"autocorrelation\": 0.5}}";
  const std::unique_ptr<fennow_engine, EngineFree> engine(fennow_engine_new(nullptr));
  double evaluation = 0.0;
  double single = 0.0;
  double parallel = 0.0;
  for (auto _ : state) {
    settings.threads = 1;
    auto start = std::chrono::steady_clock::now();
    if (fennow_engine_evaluate(engine.get(), &settings, regulations, 3, 0) != FENNOW_OK) {
      state.SkipWithError(fennow_engine_error(engine.get()));
    }
    evaluation += secondsSince(start);
    start = std::chrono::steady_clock::now();
    if (fennow_engine_ensemble(engine.get(), &settings, &ensemble, regulations, 3, 0) != FENNOW_OK) {
      state.SkipWithError(fennow_engine_error(engine.get()));
    }
    single += secondsSince(start);
    settings.threads = 0;
    start = std::chrono::steady_clock::now();
    if (fennow_engine_ensemble(engine.get(), &settings, &ensemble, regulations, 3, 0) != FENNOW_OK) {
      state.SkipWithError(fennow_engine_error(engine.get()));
    }
    parallel += secondsSince(start);
  }
  state.counters["per_draw_ratio"] = single / kDraws / evaluation;
  state.counters["speed_up"] = single / parallel;
  state.counters["ensemble_all_cores_s"] = parallel / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EnsembleOf100DrawsOfRegulations)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

constexpr const char* kSweepUncertainty =
    "{\"biology.growthIncrement\": {\"dist\": \"lognormal\", \"cv\": 0.1},"
    " \"angling.catchability\": {\"dist\": \"lognormal\", \"cv\": 0.2},"
    " \"recruitment\": {\"sd\": 0.3, \"autocorrelation\": 0.5}}";

void sweepEnsembleOn(benchmark::State& state, int32_t threads) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  settings.threads = threads;
  fennow_ensemble ensemble;
  fennow_ensemble_init(&ensemble);
  ensemble.draws = kDraws;
  ensemble.uncertainty = kSweepUncertainty;
  const std::unique_ptr<fennow_engine, EngineFree> engine(fennow_engine_new(nullptr));
  for (auto _ : state) {
    if (fennow_engine_ensemble_sweep(engine.get(), &settings, &ensemble) != FENNOW_OK) {
      state.SkipWithError(fennow_engine_error(engine.get()));
      break;
    }
  }
  state.counters["level_simulations"] = static_cast<double>(fennow_engine_ensemble_count(engine.get())) * (kDraws + 1);
}

void BM_SweepEnsembleOf100DrawsOneThread(benchmark::State& state) { sweepEnsembleOn(state, 1); }
BENCHMARK(BM_SweepEnsembleOf100DrawsOneThread)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
void BM_SweepEnsembleOf100DrawsAllCores(benchmark::State& state) { sweepEnsembleOn(state, 0); }
BENCHMARK(BM_SweepEnsembleOf100DrawsAllCores)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The deterministic type-0 sweep in memory on one thread, the fastest of five, times the draws.
fennow::bench::Floor hundredDeterministicSweeps() {
  fennow_settings settings;
  fennow_settings_init(&settings);
  settings.threads = 1;
  const std::unique_ptr<fennow_engine, EngineFree> engine(fennow_engine_new(nullptr));
  double fastest = 1e300;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    fennow_engine_run(engine.get(), &settings);
    fastest = std::min(fastest, secondsSince(start));
  }
  fennow::bench::Floor floor;
  floor.milliseconds = fastest * 1e3 * kDraws;
  floor.counted = true;
  return floor;
}

const bool kSweepEnsembleFigures = [] {
  fennow::bench::addRatioFigure({"type-0 sweep ensemble of 100 draws on one thread (floor: 100 deterministic "
                                 "type-0 sweeps in memory on one thread; no math calls counted)",
                                 "BM_SweepEnsembleOf100DrawsOneThread", hundredDeterministicSweeps, "<= 1.0x"});
  fennow::bench::addRatioFigure({"type-0 sweep ensemble of 100 draws on all cores (floor: 3 s; no math calls "
                                 "counted)",
                                 "BM_SweepEnsembleOf100DrawsAllCores",
                                 [] {
                                   fennow::bench::Floor floor;
                                   floor.milliseconds = 3000.0;
                                   floor.counted = true;
                                   return floor;
                                 },
                                 "<= 1.0x on 15 cores"});
  return true;
}();

}  // namespace
