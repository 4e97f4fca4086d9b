/*
 * Checks that capturing one simulated level copies the end-of-year snapshot into the result grids,
 * the level settings and the repetition's axis value. The fixture plants recognisable numbers in
 * the snapshot and management settings, and its capture helper sets the level and repetition
 * before calling captureLevelResults on the model's output. Each test then reads that output back
 * by variable, level and repetition, and looks at neighbouring cells for stray writes. Comparisons
 * are exact, because the values are expected to be copied or computed by the same expression.
 */
#include "output/capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/model.h"
#include "output/catalogue.h"

namespace fennow {
namespace {

// A model whose end-of-year snapshot holds a distinct value in every field the capture reads.
class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LakeHeader& h = endOfYear().header;
    h.aveLStocked = 1.0;
    h.bStockedIn = 2.0;
    h.densityStocked = 3.0;
    h.effortTotal = 4.0;
    h.tUtility = 5.0;
    h.welfare = 6.0;
    h.stockCostTotal = 7.0;
    h.stockCostPerFish = 8.0;
    h.costPerAdult = 9.0;
    h.costPerSurvivor = -99.0;  // not an output: must not appear anywhere
    h.netBenefit = 10.0;
    h.nTotal = 11.0;
    h.nAdult = 12.0;
    h.bTotal = 13.0;
    h.bAdult = 14.0;
    h.l2Total = 15.0;
    // The expected list reads these as entries 0, 2, 4, then 1, 3, 5, with a ratio after each
    // later pair: 18 / (2 + 18) = 0.9 and 19 / (1 + 19) = 0.95.
    h.lakeCatch = {16.0, 17.0, 18.0, 19.0, 2.0, 1.0};
    // The second entry alone is an output; a -99 in a grid would show that a wrong element was
    // read.
    h.groupSums = {-99.0, 20.0, -99.0, -99.0, -99.0, -99.0, -99.0, -99.0, -99.0, -99.0};
    for (int g = 0; g < kAnglerGroups; ++g) {
      AnglerGroup& group = endOfYear().groups[g];
      // Fields are filled in catalogue order, so group g holds 100 (g + 1) + v + 1 for variable v:
      // trophyCatch, v = 3, is 204 for the second group.
      const double base = 100.0 * (g + 1);
      group.crowding = base + 1;
      group.meanLength = base + 2;
      group.topLength = base + 3;
      group.trophyCatch = base + 4;
      group.wildShare = base + 5;
      group.utility = base + 6;
      group.willingnessToPay = base + 7;
      group.participation = base + 8;
      group.effort = base + 9;
      group.catchPerAngler = base + 10;
      group.harvestPerAngler = base + 11;
      group.hookDeathsPerAngler = base + 12;
    }
    // The same species record the settings test takes lengthMax from, so the limits in cm can be
    // compared exactly.
    level.species = model->population.currentSpecies;
    Management& c = level.management;
    c.lakeLicenceDensity = 2.5;
    c.licenceCost = 30.0;
    c.bagLimit = 4.0;
    c.mslFraction = 0.5;
    c.uslFraction = 0.75;
    c.yoyStockingLevel = 130.0;
  }

  LakeState& endOfYear() { return model->population.snapshots[kEndOfYear]; }
  void capture(int32_t k, int32_t j, double adultStockedDensity = 0.8) {
    level.level = k;
    level.repetition = j;
    captureLevelResults(level, scenario, endOfYear(), adultStockedDensity, model->output);
  }

  std::unique_ptr<Model> model = std::make_unique<Model>();
  PlannedSimulation level;
  PlannedScenario scenario;
};

TEST_F(CaptureTest, StoresEverySnapshotValueInItsCellOnly) {
  capture(10, 3);
  // In catalogue order: the grid index is the variable's position.
  const double lakeExpected[kLakeVariableCount] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,          12,
                                                   13, 14, 15, 16, 18, 2,  18.0 / (2.0 + 18.0), 17, 19, 1,
                                                   19.0 / (1.0 + 19.0), 20};
  for (int v = 0; v < kLakeVariableCount; ++v) {
    SCOPED_TRACE(kLakeVariables[v].name);
    EXPECT_EQ(model->output.lakeGrids[v][10][3], lakeExpected[v]);
    // The neighbouring repetition and the neighbouring level must still hold their initial 0.
    EXPECT_EQ(model->output.lakeGrids[v][10][2], 0.0);
    EXPECT_EQ(model->output.lakeGrids[v][9][3], 0.0);
  }
  for (int g = 0; g < kAnglerGroups; ++g) {
    for (int v = 0; v < kAnglerVariableCount; ++v) {
      SCOPED_TRACE(kAnglerVariables[v].name);
      EXPECT_EQ(model->output.anglerGrids[g][v][10][3], 100.0 * (g + 1) + v + 1);
      EXPECT_EQ(model->output.anglerGrids[g][v][0][0], 0.0);
    }
  }
}

TEST_F(CaptureTest, RecordsTheLevelSettingsInForce) {
  capture(4, 1);
  const LevelSettings& l = model->output.levels;
  const double lengthMax = model->population.currentSpecies.lengthMax;
  EXPECT_EQ(l.levelLicNha[4], 2.5);
  EXPECT_EQ(l.levelLicCost[4], 30.0);
  EXPECT_EQ(l.levelBagLimit[4], 4.0);
  EXPECT_EQ(l.levelPropMsl[4], 0.5);
  EXPECT_EQ(l.levelMslCm[4], 0.5 * lengthMax);
  EXPECT_EQ(l.levelUslCm[4], 0.75 * lengthMax);
  EXPECT_EQ(l.levelYoyStockDensity[4], 130.0);
  EXPECT_EQ(l.levelNonYoyStockDensity[4], 0.8);
  EXPECT_EQ(l.levelLicNha[3], 0.0);
}

TEST_F(CaptureTest, EfficiencyWithoutHarvestAndHookDeathsIsNotANumber) {
  endOfYear().header.lakeCatch = {5.0, 6.0, 0.0, 0.0, 0.0, 0.0};
  capture(0, 0);
  // Both ratios become 0 / (0 + 0). NaN is unequal to itself, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(model->output.lakeGrids[lakeVariableIndex("efficiencyN")][0][0]));
  EXPECT_TRUE(std::isnan(model->output.lakeGrids[lakeVariableIndex("efficiencyB")][0][0]));
}

// The adult density a level's simulation stocked is reported for that level, and becomes the
// repetition's axis value only when the repetitions vary adult stocking.
TEST_F(CaptureTest, AdultStockedDensityIsRecordedPerLevelAndFeedsOnlyTheAdultAxis) {
  for (int32_t axis : {kLeverMsl, kLeverStkFry, kLeverStkAdult, kNoAxis}) {
    SCOPED_TRACE(axis);
    scenario.repetitionAxis = axis;
    scenario.stockedAxis = axis == kLeverStkAdult;
    // Reset in each pass, because the adult pass overwrites entry 2 and the pass after it expects
    // 7 there. The -1 and the 7s differ from both densities used, so a write is visible.
    model->output.axisValues = {-1.0, 7.0, 7.0, 7.0};
    capture(9, 2, 0.8);
    EXPECT_EQ(model->output.levels.levelNonYoyStockDensity[9], 0.8);
    EXPECT_EQ(model->output.axisValues[2], axis == kLeverStkAdult ? 0.8 : 7.0);

    // Level 10 stocks no older fish: 0 in the settings and, with the adult axis, in the axis value.
    capture(10, 2, 0.0);
    EXPECT_EQ(model->output.levels.levelNonYoyStockDensity[10], 0.0);
    EXPECT_EQ(model->output.axisValues[2], axis == kLeverStkAdult ? 0.0 : 7.0);
    EXPECT_EQ(model->output.axisValues[1], 7.0);
  }
}

}  // namespace
}  // namespace fennow
