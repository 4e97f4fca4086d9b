#include "core/exact_math.h"
#include "population/growth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/lake_test_support.h"

namespace fennow {
namespace {

using testing::emptyLake;
using testing::setFish;

// Only the median group (relative growth 1) is used unless a test says otherwise.
GroupValues medianOnly() {
  GroupValues r{};
  r.fill(1.0);
  return r;
}

TEST(Growth, IncrementsScaleWithGroupDensityAndOrigin) {
  struct Case { double bTotal; double growthFactor; double relGrowthStocked; };
  for (const Case& c : {Case{0.0, 1.0, 1.0}, Case{0.0, 1.2, 1.0}, Case{150.0, 1.0, 0.5}, Case{37.5, 0.8, 1.3}}) {
    SCOPED_TRACE(c.bTotal);
    const SpeciesBiology species = kSpeciesTable[0];
    SpeciesStocking stocking = kStockingTable[0];
    stocking.relGrowthStocked = c.relGrowthStocked;
    auto lake = emptyLake(species, 0);
    lake->header.bTotal = c.bTotal;
    const GroupValues relGrowth = testing::testRelGrowth();
    growthRates(*lake, species, stocking, c.growthFactor, relGrowth);
    const double density = 1.0 + species.growthDensityCoef * c.bTotal;
    for (int a : {0, 7, species.maxAge}) {
      for (int i = 0; i < kLengthGroups; ++i) {
        EXPECT_EQ(lake->wild[cohortIndex(a, i)].hMax,
                  relGrowth[i] * (c.growthFactor * species.growthIncrement) / density);
        EXPECT_EQ(lake->stocked[cohortIndex(a, i)].hMax,
                  relGrowth[i] * (c.growthFactor * species.growthIncrement) * c.relGrowthStocked / density);
        EXPECT_EQ(lake->wild[cohortIndex(a, i)].growthFraction, 1.0);  // immature
      }
    }
    // Without density the median group grows by exactly the (scaled) species increment.
    if (c.bTotal == 0.0) {
      EXPECT_EQ(lake->wild[cohortIndex(3, 5)].hMax, c.growthFactor * species.growthIncrement);
    }
  }
}

// Pike's threshold falls with age: 30.1 cm for a fish growing into age 2, 23.6 cm into age 4. A fish
// of length L reaching it at the mature fraction grows to (L + h) x 3 / (g + 3), so at h = 24 the
// threshold lengths before growth are about 11.919 and 4.163 cm.
TEST(Growth, PikeMaturesAtTheAgeDependentThreshold) {
  struct Case { int32_t age; double length; double n; int32_t maturity; int32_t expected; };
  const Case cases[] = {
      {1, 11.92, 10.0, 0, 1}, {1, 11.91, 10.0, 0, 0},  // into age 2: 30.1 cm
      {3, 4.17, 10.0, 0, 1},  {3, 4.15, 10.0, 0, 0},   // into age 4: 23.6 cm
      {1, 4.17, 10.0, 0, 0},                           // too short for the younger fish
      {1, 20.0, 0.0, 0, 0},                            // no fish, no maturation
      {1, 10.0, 10.0, 1, 1},                           // never goes back
      // Grows past the threshold at the full increment but not at the mature fraction.
      {1, 10.0, 10.0, 0, 0},
  };
  const SpeciesBiology species = kSpeciesTable[0];
  const double g = species.gsi * species.investmentFactor;
  const double q = g / (g + 3.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "age " << c.age << " length " << c.length);
    auto lake = emptyLake(species, 0);
    Cohort& w = lake->wild[cohortIndex(c.age, 5)];
    setFish(w, c.length, c.n, species);
    w.maturity = c.maturity;
    lake->header.bTotal = 0.0;
    growthRates(*lake, species, kStockingTable[0], 1.0, medianOnly());
    EXPECT_EQ(w.maturity, c.expected);
    const double fraction = 1.0 - q * (c.length / 24.0 + 1.0);
    // A fish that matures this year already grows at the mature fraction.
    EXPECT_EQ(w.growthFraction, c.expected == 1 ? fraction : 1.0);
  }
}

TEST(Growth, MatureStepMatchesTheBiphasicClosedForm) {
  struct Case { int speciesIndex; double length; double bTotal; };
  const Case cases[] = {{0, 40.0, 0.0}, {0, 45.0, 120.0}, {2, 15.0, 0.0}, {2, 18.0, 500.0}, {6, 55.0, 30.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "species " << c.speciesIndex << " length " << c.length);
    const SpeciesBiology species = kSpeciesTable[static_cast<std::size_t>(c.speciesIndex)];
    auto lake = emptyLake(species, c.speciesIndex);
    for (int32_t origin = 0; origin < 2; ++origin) {
      Cohort& r = origin == 0 ? lake->wild[cohortIndex(5, 5)] : lake->stocked[cohortIndex(5, 5)];
      setFish(r, c.length, 3.0, species);
      r.maturity = 1;
    }
    lake->header.bTotal = c.bTotal;
    growthRates(*lake, species, kStockingTable[0], 1.0, medianOnly());
    growInLength(*lake, species);
    const double h = species.growthIncrement / (1.0 + species.growthDensityCoef * c.bTotal);
    const double g = species.gsi * species.investmentFactor;
    const double closedForm = 3.0 * (c.length + h) / (g + 3.0);
    for (const Cohort* r : {&lake->wild[cohortIndex(5, 5)], &lake->stocked[cohortIndex(5, 5)]}) {
      EXPECT_NEAR(r->length, closedForm, 1e-12 * closedForm);
      EXPECT_EQ(r->weight, species.weightA * fennow::math::pow(r->length, species.weightB));
      EXPECT_EQ(r->B, r->N * r->weight / 1000.0);
      EXPECT_EQ(r->L2, r->length * r->N * r->length);
    }
  }
}

TEST(Growth, LongMatureFishAndEmptyRecordsKeepTheirLength) {
  const SpeciesBiology species = kSpeciesTable[0];
  auto lake = emptyLake(species, 0);
  const double g = species.gsi * species.investmentFactor;
  const double q = g / (g + 3.0);
  const double stopLength = 24.0 * (1.0 / q - 1.0);  // the mature fraction reaches 0 here
  Cohort& longFish = lake->wild[cohortIndex(8, 5)];
  setFish(longFish, stopLength + 5.0, 2.0, species);
  longFish.maturity = 1;
  longFish.B = longFish.L2 = -3.0;  // stale values must be recomputed
  Cohort& empty = lake->stocked[cohortIndex(4, 5)];
  empty.length = 33.0;
  empty.weight = 44.0;
  empty.B = empty.L2 = -3.0;

  lake->header.bTotal = 0.0;
  growthRates(*lake, species, kStockingTable[0], 1.0, medianOnly());
  growInLength(*lake, species);

  EXPECT_EQ(longFish.growthFraction, 0.0);
  EXPECT_EQ(longFish.length, stopLength + 5.0);
  EXPECT_EQ(longFish.B, longFish.N * longFish.weight / 1000.0);
  EXPECT_EQ(longFish.L2, longFish.length * longFish.N * longFish.length);
  EXPECT_EQ(empty.maturity, 0);
  EXPECT_EQ(empty.length, 33.0);
  EXPECT_EQ(empty.weight, 44.0);
  EXPECT_EQ(empty.B, 0.0);
  EXPECT_EQ(empty.L2, 0.0);
}

TEST(Growth, ImmatureFishGrowByTheFullIncrement) {
  const SpeciesBiology species = kSpeciesTable[7];  // Roach
  auto lake = emptyLake(species, 7);
  const GroupValues relGrowth = testing::testRelGrowth();
  for (int i = 0; i < kLengthGroups; ++i) setFish(lake->wild[cohortIndex(0, i)], species.recruitLength, 4.0, species);
  lake->header.bTotal = 20.0;
  growthRates(*lake, species, kStockingTable[7], 1.0, relGrowth);
  growInLength(*lake, species);
  for (int i = 0; i < kLengthGroups; ++i) {
    const Cohort& c = lake->wild[cohortIndex(0, i)];
    EXPECT_EQ(c.maturity, 0);
    EXPECT_EQ(c.length, c.hMax + species.recruitLength);
  }
}

}  // namespace
}  // namespace fennow
