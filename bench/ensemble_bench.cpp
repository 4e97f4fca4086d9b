// A 100-draw ensemble of three regulations (uncertain growth, catchability and recruitment) against
// one deterministic evaluation of the same regulations, all in each iteration so that the ratios come
// from one run: "per_draw_ratio" is one draw's time on one thread over the evaluation's on one thread
// (a draw also runs its own burn-in), "speed_up" the ensemble on one thread over the ensemble on every
// core.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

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

}  // namespace
