// The management levers: level and repetition positions turned into the management the simulation reads.
#include "core/exact_math.h"
#include "sweep/levers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/model.h"
#include "sweep/sweep_start.h"

namespace fennow {
namespace {

// The row of Pike in the species and stocking tables, which is not the same as its species code 5.
constexpr std::size_t kPike = 0;

// The sweep records as the sweep start leaves them for Pike (L = 120).
struct PikeLevers : ::testing::Test {
  // Each test gets its own Model, so lever changes do not carry over between tests. Only the sweep
  // start has run; no baseline reset follows.
  void SetUp() override {
    model->settings.speciesCode = 5;
    startSweep(model->settings, model->sweep, model->population);
  }
  // Takes a level position from 0 to 10 and writes the resulting value into the management.
  void level(int32_t lever, int32_t k) {
    setLevelLever(model->sweep, model->population.currentSpecies, model->population.currentStocking, lever,
                  k);
  }
  // Takes an index into the repetition levels. Besides the management it also records the value
  // and the name of the axis in the sweep records.
  void axis(int32_t lever, int32_t j) {
    setRepetitionAxis(model->sweep, model->population.currentSpecies, model->population.currentStocking,
                      lever, j);
  }
  Management& management() { return model->sweep.management; }
  std::unique_ptr<Model> model = std::make_unique<Model>();
};

// The fraction refers to the maximum length, so level 10 puts the minimum size at the full 120 cm.
TEST_F(PikeLevers, MinimumSizeLimitRisesInTenths) {
  for (int32_t k = 0; k <= 10; ++k) {
    level(kLeverMsl, k);
    EXPECT_EQ(management().mslFraction, k / 10.0) << k;
  }
  EXPECT_EQ(management().mslFraction, 1.0);
}

// The upper limit covers the range from 1.0 to 0.42 in ten equal steps: level 5 gives 1 - 5 *
// 0.058 = 0.71. At level 10 it meets the minimum of 50.4 / 120 = 0.42, apart from rounding.
TEST_F(PikeLevers, UpperSizeLimitFallsToTheFixedMinimum) {
  // 1.0 down to 0.42 in steps of 0.058, with the rounding of the formula.
  const double expected[] = {1.0,
                             0.942,
                             0.884,
                             0.826,
                             0.768,
                             0.71,
                             0.6519999999999999,
                             0.594,
                             0.5359999999999999,
                             0.478,
                             0.41999999999999993};
  for (int32_t k = 0; k <= 10; ++k) {
    level(kLeverUsl, k);
    EXPECT_EQ(management().mslFraction, 50.4 / 120.0) << k;
    EXPECT_EQ(management().uslFraction, expected[k]) << k;
  }
  // The sweep starts at the maximum length itself, not at the 240 cm ceiling that applies under
  // the other levers.
  EXPECT_EQ(model->sweep.ranges.uslStartCm, 120.0);
}

// In doubles 1 - 0.7 is 0.30000000000000004, and ten times that gives 3.0000000000000004. The
// literals must keep these digits, because a tidy 3.0 would not compare equal.
TEST_F(PikeLevers, BagLimitFallsWithTheRoundingOfItsFormula) {
  const double expected[] = {
      10.0, 9.0, 8.0, 7.0, 6.0, 5.0, 4.0, 3.0000000000000004, 1.9999999999999996, 0.9999999999999998, 0.0};
  for (int32_t k = 0; k <= 10; ++k) {
    level(kLeverBag, k);
    EXPECT_EQ(management().bagLimit, expected[k]) << k;
  }
}

// The value 7.0 is arbitrary and differs from the default, which makes it visible which lever
// keeps it and which one resets it to 50.4 cm.
TEST_F(PikeLevers, NonUslLeverRestoresTheDefaultMinimumAndTheCeiling) {
  management().fixedMslCm = 7.0;
  level(kLeverUsl, 3);
  EXPECT_EQ(management().fixedMslCm, 7.0);  // held while the upper limit sweeps
  level(kLeverBag, 3);
  EXPECT_EQ(management().fixedMslCm, 0.42 * 120.0);
  EXPECT_EQ(model->sweep.ranges.uslStartCm, 240.0);
}

TEST_F(PikeLevers, FryLevelsBuyTenthsOfTheBudget) {
  // The cost of one fish of length 2: about 0.0315, so a budget of 100 buys about 3,174. Each
  // level adds a tenth of that number.
  const double u = 0.009459 * fennow::math::pow(2.0, 1.736);
  for (int32_t k = 0; k <= 10; ++k) {
    level(kLeverStkFry, k);
    EXPECT_EQ(management().yoyStockingLevel, (k / 10.0) * (100.0 / u)) << k;
  }
  EXPECT_EQ(management().stockYoy, 1);
  EXPECT_EQ(management().stockAdults, 0);
  EXPECT_EQ(management().yoyStockingLength, 2.0);
  EXPECT_NEAR(management().yoyStockingLevel, 3174.0, 1.0);  // about 3,174 fry per ha at level 10
  // The top of the range is the number bought with the whole budget, and it does not depend on the
  // level last set.
  EXPECT_EQ(model->sweep.ranges.stockingTop, 100.0 / u);

  // A longer fish costs more: at length 20 about 1.716 each, so the same budget buys only about
  // 58.
  level(kLeverStkFinger, 10);
  EXPECT_EQ(management().yoyStockingLength, 20.0);
  EXPECT_EQ(management().yoyStockingLevel, 100.0 / (0.009459 * fennow::math::pow(20.0, 1.736)));
}

TEST_F(PikeLevers, AdultLevelsAreTheBudgetItself) {
  // Switched on beforehand to show that the adult lever turns young-of-year stocking off; the two
  // kinds exclude each other.
  management().stockYoy = true;
  level(kLeverStkAdult, 7);
  EXPECT_EQ(management().stockAdults, 1);
  EXPECT_EQ(management().stockYoy, 0);
  // The level is an amount of money here and not a number of fish: level 7 spends 70 of the 100.
  EXPECT_EQ(management().adultStockingLevel, 0.7 * 100.0);
  EXPECT_EQ(management().adultStockingAge, kStockingTable[kPike].adultAge);
  EXPECT_EQ(management().adultStockingLength, kStockingTable[kPike].adultLength);
}

// A kind that is neither fry nor fingerling leaves the length as set, and the range is still
// worked out from it: at length 9 a fish costs about 0.429, so the top is about 233.
TEST_F(PikeLevers, AYoyKindOtherThanFryOrFingerlingKeepsTheLength) {
  management().yoyStockingLength = 9.0;
  prepareYoyStocking(model->sweep, model->population.currentStocking, 5);
  EXPECT_EQ(management().yoyStockingLength, 9.0);
  EXPECT_EQ(model->sweep.ranges.stockingTop, 100.0 / (0.009459 * fennow::math::pow(9.0, 1.736)));
}

// An axis uses the same conversion as the level lever but takes its position from the repetition
// levels instead of k / 10. A position of 0.7 on the bag axis therefore gives the same
// 3.0000000000000004 as level 7.
TEST_F(PikeLevers, RepetitionAxesTakeTheirValuesFromTheRepetitionLevels) {
  model->sweep.repetitionLevels = {0.0, 0.7, 0.9, 1.0};
  const double bags[] = {10.0, 3.0000000000000004, 0.9999999999999998, 0.0};
  for (int32_t j = 0; j < 4; ++j) {
    axis(kLeverBag, j);
    EXPECT_EQ(management().bagLimit, bags[j]) << j;
    EXPECT_EQ(model->sweep.repetitionAxisValues[static_cast<std::size_t>(j)], bags[j]) << j;
  }
  EXPECT_EQ(model->sweep.repetitionAxisName, "Bag");

  model->sweep.repetitionLevels = {0.0, 0.25, 0.5, 0.75};
  // Position 0.25 gives 1 - 0.25 * 0.58 = 0.855. The management holds the fraction, while the axis
  // records centimetres: 0.855 * 120 = 102.6.
  const double usl[] = {1.0, 0.855, 0.71, 0.565};
  for (int32_t j = 0; j < 4; ++j) {
    axis(kLeverUsl, j);
    EXPECT_EQ(management().uslFraction, usl[j]) << j;
    EXPECT_EQ(management().mslFraction, 50.4 / 120.0) << j;
    EXPECT_EQ(model->sweep.repetitionAxisValues[static_cast<std::size_t>(j)], usl[j] * 120.0) << j;
  }
  EXPECT_EQ(model->sweep.repetitionAxisName, "USL");

  // For the minimum size limit the repetition level is itself the fraction, so 0.42 is recorded as
  // 50.4 cm.
  model->sweep.repetitionLevels = {0.42, 0.5, 0.666, 1.0};
  for (int32_t j = 0; j < 4; ++j) {
    const double q = model->sweep.repetitionLevels[static_cast<std::size_t>(j)];
    axis(kLeverMsl, j);
    EXPECT_EQ(management().mslFraction, q) << j;
    EXPECT_EQ(model->sweep.repetitionAxisValues[static_cast<std::size_t>(j)], management().mslFraction * 120.0);
  }
  EXPECT_EQ(model->sweep.repetitionAxisName, "MSL");
}

TEST_F(PikeLevers, StockingAxesCoverNothingAPartAndAllOfTheRange) {
  // Only the first three positions are used; the fourth just fills the array. For adults, 0.05 of
  // the budget of 100 is 5.
  model->sweep.repetitionLevels = {0.0, 0.05, 1.0, 0.0};
  const double adults[] = {0.0, 5.0, 100.0};
  for (int32_t j = 0; j < 3; ++j) {
    axis(kLeverStkAdult, j);
    EXPECT_EQ(management().adultStockingLevel, adults[j]) << j;
    EXPECT_EQ(model->sweep.repetitionAxisValues[static_cast<std::size_t>(j)], adults[j]);
  }
  EXPECT_EQ(model->sweep.repetitionAxisName, "Stk_adult");
  const double u = 0.009459 * fennow::math::pow(20.0, 1.736);
  axis(kLeverStkFinger, 1);
  // The part applies to the number of fish that the whole budget buys, so 0.05 of about 58
  // fingerlings is just under 3 per ha.
  EXPECT_EQ(management().yoyStockingLevel, 0.05 * (100.0 / u));
  EXPECT_EQ(management().stockYoy, 1);
  EXPECT_EQ(management().stockAdults, 0);
  EXPECT_EQ(model->sweep.repetitionAxisName, "Stk_finger");
}

// The sweep sets the axis once and then runs through the levels, so a level lever must not clear
// settings that belong to another lever.
TEST_F(PikeLevers, AStockingAxisStaysInForceThroughTheLevelsOfAnotherLever) {
  model->sweep.repetitionLevels = {0.0, 0.05, 1.0, 0.0};
  axis(kLeverStkFry, 2);
  const double stocked = management().yoyStockingLevel;
  for (int32_t k = 0; k <= 10; ++k) {
    level(kLeverMsl, k);
    EXPECT_EQ(management().stockYoy, 1);
    EXPECT_EQ(management().yoyStockingLevel, stocked);
  }
  // Likewise a bag axis under the stocking lever.
  model->sweep.repetitionLevels = {0.0, 0.7, 0.9, 1.0};
  axis(kLeverBag, 1);
  // Adult stocking replaces the young-of-year stocking left from above, but the bag limit set by
  // the axis has to survive it.
  level(kLeverStkAdult, 4);
  EXPECT_EQ(management().bagLimit, 3.0000000000000004);
}

// Type 2 multiplies the active alpha by the factor, type 3 divides the active beta by it, and type
// 0 keeps both and sets the factor back to 1. With type 3 and a factor of 0.5 beta doubles.
TEST(ApplyHabitat, RescalesOnlyTheActivePairFromTheSavedValues) {
  struct Case {
    int32_t habitatType;
    double m;
    double alphaFactor;  // active alpha = alphaFactor * saved alpha
    bool betaDivided;    // active beta = saved beta / m
  };
  const Case cases[] = {{0, 0.5, 1.0, false}, {2, 0.75, 0.75, false}, {3, 0.5, 1.0, true}};
  for (const std::size_t row : {std::size_t{0}, std::size_t{7}}) {  // Pike (Ricker), Roach (Beverton-Holt)
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "row " << row << " type " << c.habitatType);
      SpeciesBiology species = kSpeciesTable[row];
      const SpeciesBiology& table = kSpeciesTable[row];
      // The order is fixed: Beverton-Holt alpha and beta, then Ricker alpha and beta.
      const std::array<double, 4> saved{table.bhAlpha, table.bhBeta, table.rickerAlpha, table.rickerBeta};
      Management management;
      management.habitatType = c.habitatType;
      management.habitatFactor = c.m;
      // Calls do not compound: each starts from the saved values.
      applyHabitat(species, management, saved);
      // If the second call started from the current values, a factor of 0.5 under type 3 would
      // give four times the saved beta instead of twice.
      applyHabitat(species, management, saved);
      const bool ricker = table.rickerRecruitment == 1;
      const double alpha0 = ricker ? table.rickerAlpha : table.bhAlpha;
      const double beta0 = ricker ? table.rickerBeta : table.bhBeta;
      EXPECT_EQ(ricker ? species.rickerAlpha : species.bhAlpha, c.alphaFactor == 1.0 ? alpha0 : c.m * alpha0);
      EXPECT_EQ(ricker ? species.rickerBeta : species.bhBeta, c.betaDivided ? beta0 / c.m : beta0);
      // The pair of the recruitment form that the species does not use has to keep its table
      // values.
      EXPECT_EQ(ricker ? species.bhAlpha : species.rickerAlpha, ricker ? table.bhAlpha : table.rickerAlpha);
      EXPECT_EQ(ricker ? species.bhBeta : species.rickerBeta, ricker ? table.bhBeta : table.rickerBeta);
      EXPECT_EQ(management.habitatFactor, c.habitatType == 0 ? 1.0 : c.m);
    }
  }
}

// The alpha of 1.5 differs from both the table and the saved 9.0, so it shows that an unknown type
// neither rescales nor restores the saved values. The factor stays at 2.0, unlike under type 0,
// which resets it.
TEST(ApplyHabitat, AnUnknownTypeChangesNothing) {
  SpeciesBiology species = kSpeciesTable[0];
  species.rickerAlpha = 1.5;
  Management management;
  management.habitatType = 1;
  management.habitatFactor = 2.0;
  applyHabitat(species, management, {9.0, 9.0, 9.0, 9.0});
  EXPECT_EQ(species.rickerAlpha, 1.5);
  EXPECT_EQ(species.rickerBeta, kSpeciesTable[0].rickerBeta);
  EXPECT_EQ(management.habitatFactor, 2.0);
}

}  // namespace
}  // namespace fennow
