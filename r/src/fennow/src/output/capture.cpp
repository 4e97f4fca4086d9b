#include "output/capture.h"

#include "output/catalogue.h"

namespace fennow {

void captureLevelResults(int32_t k, int32_t j, const LakeState& endOfYear, double adultStockedDensity,
                         const SpeciesBiology& species, SweepRecords& sweep, OutputRecords& output) {
  const Management& controls = sweep.controls;
  LevelSettings& levels = output.levels;
  levels.levelLicNha[k] = controls.lakeLicenceDensity;
  levels.levelLicCost[k] = controls.licenceCost;
  levels.levelBagLimit[k] = controls.bagLimit;
  levels.levelPropMsl[k] = controls.mslFraction;
  levels.levelMslCm[k] = controls.mslFraction * species.lengthMax;
  levels.levelUslCm[k] = controls.uslFraction * species.lengthMax;
  levels.levelYoyStockDensity[k] = controls.yoyStockingLevel;
  // A level that stocks no older fish shows 0.
  levels.levelNonYoyStockDensity[k] = adultStockedDensity;

  // With adult stocking as the repetition axis the table shows what was actually stocked; the last
  // level of the repetition leaves its value.
  if (sweep.currentRepetitionAxis == kLeverStkAdult) sweep.repetitionAxisValues[j] = adultStockedDensity;

  for (int v = 0; v < kLakeVariableCount; ++v) {
    output.lakeGrids[v][k][j] = kLakeVariables[v].value(endOfYear.header);
  }
  // All three groups, also when only group 0 fishes; the writers decide which tables exist.
  for (int g = 0; g < kAnglerGroups; ++g) {
    for (int v = 0; v < kAnglerVariableCount; ++v) {
      output.anglerGrids[g][v][k][j] = kAnglerVariables[v].value(endOfYear.groups[g]);
    }
  }
}

}  // namespace fennow
