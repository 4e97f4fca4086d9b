// The management of the lake as the simulation, the angling model and the writers see it.
#pragma once

#include <array>
#include <cstdint>

namespace fennow {

// Carries a sweep's settings as plain data, without checks or logic of its own. Every field has a
// default, so a caller changes just the ones that differ. The stocking levels, lengths and age
// hold nonzero defaults even though stockYoy and stockAdults both start at 0.
struct SweepControls {
  int32_t referenceYear = 90;
  int32_t excludeStocked = 1;
  double initialDensityScale = 5.0;
  int32_t firstYoyStockingYear = 101;
  int32_t firstAdultStockingYear = 101;
  int32_t stockingInterval = 1;
  double growthFactor = 1.0;
  int32_t habitatType = 0;
  double habitatFactor = 1.0;
  int32_t mixedClasses = 1;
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
  int32_t stockYoy = 0;
  int32_t stockAdults = 0;
  double yoyStockingLength = 4.0;
  int32_t adultStockingAge = 2;
  double adultStockingLength = 22.0;
  double adultStockedDensity = 0.0;
  int32_t baselineRun = 0;
};

}  // namespace fennow
