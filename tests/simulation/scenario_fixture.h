// A Model set up the way a sweep start and a baseline reset leave it for one species code: working
// copies of the species rows, one Generic angler group, no size limit, bag limit 10, no stocking.
// Tests change the controls from there to set a lever.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/model.h"
#include "core/species.h"

namespace fennow::fixture {

inline void configureForSpeciesCode(Model& model, int32_t code, int32_t stockingInterval = 1) {
  const auto row = static_cast<std::size_t>(speciesRowForCode(code).value());
  PopulationRecords& population = model.population;
  population.speciesIndex = static_cast<int32_t>(row);
  population.currentSpecies = kSpeciesTable[row];
  population.currentSpecies.naturalRecruitment = naturalRecruitmentForCode(code);
  population.currentStocking = kStockingTable[row];

  SweepControls& c = model.sweep.controls;
  c = SweepControls{};
  c.referenceYear = referenceYearForCode(code);
  c.excludeStocked = code <= 10 ? 1 : 0;
  c.initialDensityScale = 5.0;
  c.firstYoyStockingYear = 101;
  c.firstAdultStockingYear = 101;
  c.stockingInterval = stockingInterval;
  c.growthFactor = 1.0;
  c.mixedClasses = 0;
  c.singleClass = 0;
  c.groupShares = {1.0, 0.0, 0.0};

  const double lengthMax = population.currentSpecies.lengthMax;
  c.mslFraction = 0.0 / lengthMax;
  c.uslFraction = 2.0;
  c.fixedMslCm = 0.42 * lengthMax;
  c.bagLimit = 10.0;
  c.yoyStockingLevel = 0.0;
  c.adultStockingLevel = 0.0;
  c.lakeLicenceDensity = 5.0;
  c.licenceCost = 100.0;
  c.stockYoy = 0;
  c.stockAdults = 0;
  c.baselineRun = 1;
}

inline std::unique_ptr<Model> modelForSpeciesCode(int32_t code, int32_t stockingInterval = 1) {
  auto model = std::make_unique<Model>();
  configureForSpeciesCode(*model, code, stockingInterval);
  return model;
}

// Young-of-year stocking of the given length bought with `fraction` of a budget of 100 per ha.
inline void stockYoungOfYear(Model& model, double length, double fraction) {
  const SpeciesStocking& s = model.population.currentStocking;
  SweepControls& c = model.sweep.controls;
  c.stockYoy = 1;
  c.stockAdults = 0;
  c.yoyStockingLength = length;
  c.yoyStockingLevel = fraction * (100.0 / (s.costCoef * std::pow(length, s.costExponent)));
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
  SweepControls& c = model.sweep.controls;
  c.stockYoy = 0;
  c.stockAdults = 1;
  c.adultStockingAge = s.adultAge;
  c.adultStockingLength = s.adultLength;
  c.adultStockingLevel = budget;
}

}  // namespace fennow::fixture
