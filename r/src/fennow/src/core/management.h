// The management of the lake in force for one simulation: set by the sweep start, the baseline reset
// and the levers, read by the year loop (which never writes it), the angling model and the writers.
#pragma once

#include <array>
#include <cstdint>

#include "core/dimensions.h"

namespace fennow {

struct Management {
  int32_t referenceYear = kReferenceYear;
  bool excludeStocked = true;
  double initialDensityScale = 5.0;
  int32_t firstYoyStockingYear = kFirstAnglingYear;
  int32_t firstAdultStockingYear = kFirstAnglingYear;
  int32_t stockingInterval = 1;
  double growthFactor = 1.0;
  int32_t habitatType = 0;
  double habitatFactor = 1.0;
  bool mixedClasses = true;
  int32_t singleClass = 0;
  std::array<double, 3> groupShares{0.0, 0.0, 0.0};
  double mslFraction = 0.0;
  double uslFraction = 0.0;
  double fixedMslCm = 0.0;
  double bagLimit = 0.0;
  double lakeLicenceDensity = 0.0;
  double licenceCost = 0.0;
  double yoyStockingLevel = 130.0;
  double adultStockingLevel = 0.65;
  bool stockYoy = false;
  bool stockAdults = false;
  double yoyStockingLength = 4.0;
  int32_t adultStockingAge = 2;
  double adultStockingLength = 22.0;
  bool baselineRun = false;
  // false: adultStockingLevel is a budget per ha, spent at the price of a fish of the stocked adults'
  // mean length (the sweep's levels); true: it is the number of adults per ha (a regulation's).
  bool adultStockingInFish = false;
};

}  // namespace fennow
