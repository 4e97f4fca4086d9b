// A Model set up by the sweep start and a baseline reset for one species code: working copies of the
// species rows, one Generic angler group, 5 licences per ha, no size limit, bag limit 10, no stocking.
// Tests change the management from there to set a lever.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "core/exact_math.h"
#include "engine/model.h"
#include "sweep/sweep_start.h"

namespace fennow::fixture {

inline void configureForSpeciesCode(Model& model, int32_t code, int32_t stockingInterval = 1) {
  // Everything an earlier configuration or simulation left in the settings and management goes.
  model.settings = RunSettings{};
  model.sweep = SweepRecords{};
  RunSettings& settings = model.settings;
  settings.speciesCode = code;
  settings.stockingIntervalIndex = stockingInterval - 1;
  settings.classMix = 0;
  settings.anglerClass = 0;
  startSweep(settings, model.sweep, model.population);
  resetForBaseline(model.sweep, model.population.currentSpecies, settings.licenceDensity, kLeverMsl);
}

inline std::unique_ptr<Model> modelForSpeciesCode(int32_t code, int32_t stockingInterval = 1) {
  auto model = std::make_unique<Model>();
  configureForSpeciesCode(*model, code, stockingInterval);
  return model;
}

// Young-of-year stocking of the given length bought with `fraction` of a budget of 100 per ha.
inline void stockYoungOfYear(Model& model, double length, double fraction) {
  const SpeciesStocking& s = model.population.currentStocking;
  Management& c = model.sweep.management;
  c.stockYoy = true;
  c.stockAdults = false;
  c.yoyStockingLength = length;
  c.yoyStockingLevel = fraction * (100.0 / (s.costCoef * fennow::math::pow(length, s.costExponent)));
}

inline void stockFry(Model& model, double fraction) {
  stockYoungOfYear(model, model.population.currentStocking.fryLength, fraction);
}

inline void stockFingerlings(Model& model, double fraction) {
  stockYoungOfYear(model, model.population.currentStocking.fingerlingLength, fraction);
}

// Adult stocking with a budget per ha and event.
inline void stockAdults(Model& model, double budget) {
  const SpeciesStocking& s = model.population.currentStocking;
  Management& c = model.sweep.management;
  c.stockYoy = false;
  c.stockAdults = true;
  c.adultStockingAge = s.adultAge;
  c.adultStockingLength = s.adultLength;
  c.adultStockingLevel = budget;
}

}  // namespace fennow::fixture
