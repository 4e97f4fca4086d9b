#include "output/capture.h"

#include "output/catalogue.h"

namespace fennow {

void captureLevelResults(const PlannedSimulation& level, const PlannedScenario& scenario, const LakeState& endOfYear,
                         double adultStockedDensity, OutputRecords& output) {
  const Management& management = level.management;
  const SpeciesBiology& species = level.species;
  const auto k = static_cast<std::size_t>(level.level);
  const auto j = static_cast<std::size_t>(level.repetition);
  LevelSettings& levels = output.levels;
  levels.levelLicNha[k] = management.lakeLicenceDensity;
  levels.levelLicCost[k] = management.licenceCost;
  levels.levelBagLimit[k] = management.bagLimit;
  levels.levelPropMsl[k] = management.mslFraction;
  levels.levelMslCm[k] = management.mslFraction * species.lengthMax;
  levels.levelUslCm[k] = management.uslFraction * species.lengthMax;
  levels.levelYoyStockDensity[k] = management.yoyStockingLevel;
  // A level that stocks no older fish shows 0.
  levels.levelNonYoyStockDensity[k] = adultStockedDensity;

  // With adult stocking as the repetition axis the table shows what was actually stocked; the last
  // level of the repetition leaves its value.
  if (scenario.stockedAxis) output.axisValues[j] = adultStockedDensity;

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
