// A fresh Model holds the values the records have when the library is loaded.
#include <gtest/gtest.h>

#include <memory>

#include "model.h"

namespace fennow {
namespace {

// Pins the values a newly built Model starts with, so that a changed initializer fails here. Each
// test that needs a Model builds its own and only reads it, which makes the order of tests
// irrelevant. The index settings checked first are positions in the multiplier tables checked
// further down, so the two sets of expectations belong together.
TEST(ModelAtLoad, RunSettingsHoldTheirLoadValues) {
  const auto model = std::make_unique<Model>();
  const RunSettings& s = model->host.settings;
  EXPECT_EQ(s.speciesCode, 0);
  EXPECT_EQ(s.licenceDensity, 5.0);
  EXPECT_EQ(s.scenarioType, 0);
  EXPECT_EQ(s.stockingIntervalIndex, 0);
  EXPECT_EQ(s.habitatDdSameIndex, 2);
  EXPECT_EQ(s.habitatSlopeSameIndex, 2);
  EXPECT_EQ(s.growthIndex, 2);
  EXPECT_EQ(s.survivalIndex, 3);
  EXPECT_EQ(s.classMix, 0);
  EXPECT_EQ(s.class1Percent, 0);
  EXPECT_EQ(s.class2Percent, 0);
  EXPECT_EQ(s.class3Percent, 0);
  EXPECT_EQ(s.anglerClass, 0);
  EXPECT_EQ(s.outputVariable, 0);
  EXPECT_EQ(s.seriesCount, 0);
  for (int32_t column : s.seriesColumn) EXPECT_EQ(column, 0);
}

TEST(ModelAtLoad, HostRecordsStartEmptyWithCounterAtOne) {
  const auto model = std::make_unique<Model>();
  EXPECT_EQ(model->host.progress.load(), 1);
  EXPECT_EQ(model->host.meanLengthStocked, 0.0);
  // 10 * 10 * 21 positions.
  ASSERT_EQ(model->host.series.values.size(), 2100u);
  // ASSERT stops at the first wrong value, where EXPECT could report 2100 failures.
  for (double v : model->host.series.values) ASSERT_EQ(v, 0.0);
}

// The index values at load pick the neutral entry: position 2 of the habitat and growth tables and
// position 3 of the survival tables are all 1.0. Reordering a table would therefore change what a
// fresh model computes.
TEST(ModelAtLoad, MultiplierTablesSelectedByTheIndexSettings) {
  EXPECT_EQ(kHabitatMultipliers, (std::array<double, 4>{0.5, 0.75, 1.0, 2.0}));
  EXPECT_EQ(kGrowthMultipliers, (std::array<double, 4>{0.6, 0.8, 1.0, 1.2}));
  // One expectation serves all four survival tables; a table that gets values of its own needs its
  // own array.
  const std::array<double, 4> survival{0.5, 0.75, 0.9, 1.0};
  EXPECT_EQ(kEggSurvivalMultipliers, survival);
  EXPECT_EQ(kRecruitSurvivalMultipliers, survival);
  EXPECT_EQ(kImmatureSurvivalMultipliers, survival);
  EXPECT_EQ(kMatureSurvivalMultipliers, survival);
}

TEST(ModelAtLoad, SweepControlsHoldTheirLoadValues) {
  const auto model = std::make_unique<Model>();
  const SweepControls& c = model->sweep.controls;
  EXPECT_EQ(c.referenceYear, 90);
  EXPECT_EQ(c.excludeStocked, 1);
  EXPECT_EQ(c.initialDensityScale, 5.0);
  EXPECT_EQ(c.firstYoyStockingYear, 101);
  EXPECT_EQ(c.firstAdultStockingYear, 101);
  EXPECT_EQ(c.stockingInterval, 1);
  EXPECT_EQ(c.growthFactor, 1.0);
  EXPECT_EQ(c.habitatType, 0);
  EXPECT_EQ(c.habitatFactor, 1.0);
  EXPECT_EQ(c.mixedClasses, 1);
  EXPECT_EQ(c.singleClass, 0);
  EXPECT_EQ(c.groupShares, (std::array<double, 3>{0.0, 0.0, 0.0}));
  EXPECT_EQ(c.mslFraction, 0.0);
  EXPECT_EQ(c.uslFraction, 0.0);
  EXPECT_EQ(c.fixedMslCm, 0.0);
  EXPECT_EQ(c.bagLimit, 0.0);
  EXPECT_EQ(c.lakeLicenceDensity, 0.0);
  EXPECT_EQ(c.licenceCost, 0.0);
  // The stocking levels, lengths and age are filled in even though stockYoy and stockAdults load
  // as 0.
  EXPECT_EQ(c.yoyStockingLevel, 130.0);
  EXPECT_EQ(c.adultStockingLevel, 0.65);
  EXPECT_EQ(c.stockYoy, 0);
  EXPECT_EQ(c.stockAdults, 0);
  EXPECT_EQ(c.yoyStockingLength, 4.0);
  EXPECT_EQ(c.adultStockingAge, 2);
  EXPECT_EQ(c.adultStockingLength, 22.0);
  EXPECT_EQ(c.adultStockedDensity, 0.0);
  EXPECT_EQ(c.baselineRun, 0);
}

TEST(ModelAtLoad, RunWideSweepValuesAndLeverNumbers) {
  const auto model = std::make_unique<Model>();
  const SweepRecords& sweep = model->sweep;
  EXPECT_EQ(sweep.scenarioCount, 3);
  EXPECT_EQ(sweep.repetitionCount, 4);
  EXPECT_EQ(sweep.repetitionAxisName, "");
  // One slot for each of the four repetitions above.
  EXPECT_EQ(sweep.repetitionAxisValues, (std::array<double, 4>{0.0, 0.0, 0.0, 0.0}));
  // The suffix composed for a run starts with this text and adds scenario type and licence
  // density, as in _Harv_regsvar0lic5.
  EXPECT_EQ(sweep.resultSuffix, "_Harv_regs");

  // These numbers index kLeverNames, so a lever and its name must move together.
  EXPECT_EQ(kLeverMsl, 0);
  EXPECT_EQ(kLeverUsl, 1);
  EXPECT_EQ(kLeverBag, 2);
  EXPECT_EQ(kLeverStkFry, 3);
  EXPECT_EQ(kLeverStkFinger, 4);
  EXPECT_EQ(kLeverStkAdult, 5);
  // One past the last lever, so adding a lever means moving this number as well.
  EXPECT_EQ(kNoAxis, 6);
  // The spelling reaches the result tables, where an axis name such as Bag fills a cell.
  EXPECT_EQ(kLeverNames[kLeverMsl], "MSL");
  EXPECT_EQ(kLeverNames[kLeverUsl], "USL");
  EXPECT_EQ(kLeverNames[kLeverBag], "Bag");
  EXPECT_EQ(kLeverNames[kLeverStkFry], "Stk_fry");
  EXPECT_EQ(kLeverNames[kLeverStkFinger], "Stk_finger");
  EXPECT_EQ(kLeverNames[kLeverStkAdult], "Stk_adult");
}

}  // namespace
}  // namespace fennow
