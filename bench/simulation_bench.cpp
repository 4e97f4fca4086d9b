// Time of one 150-year simulation, the unit of work of a sweep (a type-4 sweep runs 144 of them), and
// of one that resumes from a kept burn-in in the first angling year, as the simulations of a sweep of a
// species with natural reproduction do.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/model.h"
#include "floor.h"
#include "simulation/simulation.h"
#include "sweep/sweep_start.h"

namespace fennow {
namespace {

// The management a sweep start and a baseline reset leave for a species code, with anglers at 5
// licences per ha (one Generic group, or a mix of 50, 30 and 20 %); the benchmarks then switch one
// kind of stocking on.
std::unique_ptr<Model> modelFor(int32_t code, bool mixedClasses) {
  auto model = std::make_unique<Model>();
  RunSettings& settings = model->settings;
  settings.speciesCode = code;
  settings.classMix = mixedClasses ? 1 : 0;
  settings.class1Percent = 50;
  settings.class2Percent = 30;
  settings.class3Percent = 20;
  startSweep(settings, model->sweep, model->population);
  resetForBaseline(model->sweep, model->population.currentSpecies, settings.licenceDensity, kLeverMsl);
  return model;
}

void stockYoungOfYear(Model& model, double length) {
  const SpeciesStocking& s = model.population.currentStocking;
  Management& c = model.sweep.management;
  c.stockYoy = true;
  c.yoyStockingLength = length;
  c.yoyStockingLevel = 100.0 / (s.costCoef * std::pow(length, s.costExponent));
}

void runSimulations(benchmark::State& state, Model& model, const BurnIn* burnIn = nullptr) {
  const Management settings = model.sweep.management;
  for (auto _ : state) {
    model.sweep.management = settings;  // the simulation lowers a few management for stocked-only lakes
    simulateScenario(model.population, model.angling, model.sweep.management, {}, burnIn);
    benchmark::DoNotOptimize(model.population.snapshots[kEndOfYear].header.nTotal);
    benchmark::ClobberMemory();
  }
}

void BM_PikeWithFryStocking(benchmark::State& state) {
  auto model = modelFor(5, false);
  stockYoungOfYear(*model, model->population.currentStocking.fryLength);
  runSimulations(state, *model);
}
BENCHMARK(BM_PikeWithFryStocking)->Unit(benchmark::kMillisecond);

// The same simulation in the summary, as a ratio to its floor (its math calls; it writes no numbers).
const bool kOneSimulationFigure = [] {
  bench::addRatioFigure({"one simulation (Pike, fry stocking)", "BM_PikeWithFryStocking",
                         [] {
                           auto model = modelFor(5, false);
                           stockYoungOfYear(*model, model->population.currentStocking.fryLength);
                           return bench::measureFloor([&] {
                             simulateScenario(model->population, model->angling, model->sweep.management);
                           });
                         },
                         ""});
  return true;
}();

// The same simulation from year 101 on, after the burn-in it shares with the sweep's other simulations.
void BM_PikeWithFryStockingFromKeptBurnIn(benchmark::State& state) {
  auto model = modelFor(5, false);
  stockYoungOfYear(*model, model->population.currentStocking.fryLength);
  auto burnIn = std::make_unique<BurnIn>();
  Management management = model->sweep.management;
  if (!keepBurnIn(*burnIn, model->population, model->angling, management)) {
    state.SkipWithError("the simulation has no burn-in to keep");
    return;
  }
  runSimulations(state, *model, burnIn.get());
}
BENCHMARK(BM_PikeWithFryStockingFromKeptBurnIn)->Unit(benchmark::kMillisecond);

void BM_PikeMixedClassesWithAdultStocking(benchmark::State& state) {
  auto model = modelFor(5, true);
  Management& c = model->sweep.management;
  c.stockAdults = true;
  c.adultStockingAge = model->population.currentStocking.adultAge;
  c.adultStockingLength = model->population.currentStocking.adultLength;
  c.adultStockingLevel = 100.0;
  runSimulations(state, *model);
}
BENCHMARK(BM_PikeMixedClassesWithAdultStocking)->Unit(benchmark::kMillisecond);

// A lake without natural reproduction (Carp kept up by fingerlings), stocked from year 1.
void BM_StockedOnlyCarpWithFingerlings(benchmark::State& state) {
  auto model = modelFor(12, false);
  stockYoungOfYear(*model, model->population.currentStocking.fingerlingLength);
  runSimulations(state, *model);
}
BENCHMARK(BM_StockedOnlyCarpWithFingerlings)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fennow
