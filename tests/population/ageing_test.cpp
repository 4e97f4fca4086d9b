/*
 * Tests the yearly turnover of a lake's fish, from last year's spawners to this year's age 0. The
 * ageing tests run spawn and then age on one copy of a lake and compare it with an untouched copy,
 * because both functions change the records in place. Eggs link the steps: spawn stores them in
 * the records and sums them in the header, recruit turns the header sums into numbers of recruits,
 * and placeRecruits spreads those over the length groups at age 0. The recruitment tests set the
 * header by hand, so they need no spawning first.
 */
#include "core/exact_math.h"
#include "population/ageing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/lake_test_support.h"

namespace fennow {
namespace {

using testing::emptyLake;
using testing::setFish;

// A Pike lake of ages 0..3 with fish in every record at the start of the year (previous, kept to
// compare with) and current, the same lake that spawning and ageing work on in place. The records
// above maxAge hold values that only the eggs of the oldest fish may change.
class Ageing : public ::testing::Test {
 protected:
  // Fills previous completely before copying it, so that the two lakes differ only in the header
  // values set afterwards on current.
  void SetUp() override {
    species = kSpeciesTable[0];
    species.maxAge = 3;
    previous = emptyLake(species, 0);
    for (int a = 0; a <= species.maxAge; ++a) {
      for (int g = 0; g < kLengthGroups; ++g) {
        // Within a length group, length and number differ by age and origin, so a record taken
        // from the wrong place shows up. For age 2 and group 3, wild fish get length 33 and number
        // 60, stocked fish length 34 and number 7.
        setFish(previous->wild[cohortIndex(a, g)], 10.0 + a * 10.0 + g, 100.0 - a * 20.0, species);
        setFish(previous->stocked[cohortIndex(a, g)], 11.0 + a * 10.0 + g, 5.0 + a, species);
        previous->wild[cohortIndex(a, g)].hMax = 3.0 + a;
        previous->wild[cohortIndex(a, g)].growthFraction = 0.5;
        // Ages 2 and 3 are mature, so there are spawners both below maxAge and at maxAge; the
        // latter need the record above it for their eggs.
        previous->wild[cohortIndex(a, g)].maturity = a >= 2 ? 1 : 0;
        previous->stocked[cohortIndex(a, g)].maturity = a >= 2 ? 1 : 0;
      }
    }
    for (int a = species.maxAge + 1; a < kAges; ++a) {
      for (int g = 0; g < kLengthGroups; ++g) {
        setFish(previous->wild[cohortIndex(a, g)], 55.0, 9.0, species);
        setFish(previous->stocked[cohortIndex(a, g)], 44.0, 8.0, species);
      }
    }
    // Copies the whole state by value. Later changes to current leave previous as it was, which
    // the comparisons depend on.
    current = std::make_unique<LakeState>(*previous);
    // The header values and ledgers start away from zero, so that clearing them can be seen.
    current->header.wildTally.fill(3.0);
    current->header.stockedTally.fill(4.0);
    current->header.stockCostTotal = 12.0;
    current->header.effortGroup = {1.0, 2.0, 3.0};
    // Each slot holds a value of its own, so a shift by one place is visible: after ageing, slot 5
    // must hold 104 and 0.04, the former values of slot 4.
    for (int n = 0; n < kAges; ++n) {
      ledgers.costLedger[n] = 100.0 + n;
      ledgers.shareLedger[n] = n / 100.0;
    }
  }

  SpeciesBiology species{};
  SpeciesStocking stocking = kStockingTable[0];
  // State at the start of the year; the tests only read it after SetUp.
  std::unique_ptr<LakeState> previous;
  std::unique_ptr<LakeState> current;
  StockingLedgers ledgers;
};

TEST_F(Ageing, ClearsTheYearsBookkeepingAndShiftsTheLedgers) {
  age(*current, species, 0, ledgers);
  const LakeHeader& h = current->header;
  EXPECT_EQ(h.wildTally, Tally{});
  EXPECT_EQ(h.stockedTally, Tally{});
  EXPECT_EQ(h.stockCostTotal, 0.0);
  EXPECT_EQ(h.effortGroup, (std::array<double, 3>{0.0, 0.0, 0.0}));
  EXPECT_EQ(ledgers.costLedger[0], 0.0);
  EXPECT_EQ(ledgers.shareLedger[0], 0.0);
  // Slot n must take the old value of slot n - 1. The value that stood in the last slot has
  // nowhere to go and drops out.
  for (int n = 1; n < kAges; ++n) {
    EXPECT_EQ(ledgers.costLedger[n], 100.0 + (n - 1));
    EXPECT_EQ(ledgers.shareLedger[n], (n - 1) / 100.0);
  }
}

TEST_F(Ageing, MovesEveryYearClassUpAndEmptiesAgeZero) {
  age(*current, species, 0, ledgers);
  for (int g = 0; g < kLengthGroups; ++g) {
    SCOPED_TRACE(g);
    for (int origin = 0; origin < 2; ++origin) {
      const auto& now = origin == 0 ? current->wild : current->stocked;
      // The source has to come from previous, since ageing has already overwritten the same record
      // in current.
      const auto& before = origin == 0 ? previous->wild : previous->stocked;
      const Cohort& young = now[cohortIndex(0, g)];
      // An emptied record still has to say which species, origin, age and group it stands for;
      // only the fish in it go to zero.
      EXPECT_EQ(young.speciesIndex, 0);
      EXPECT_EQ(young.origin, origin);
      EXPECT_EQ(young.age, 0);
      EXPECT_EQ(young.sizeGroup, g);
      EXPECT_EQ(young.maturity, 0);
      for (double v : {young.length, young.weight, young.fecIndiv, young.N, young.B, young.L2, young.fecSize}) {
        EXPECT_EQ(v, 0.0);
      }
      // The growth values are left for the growth step to recompute.
      EXPECT_EQ(young.hMax, before[cohortIndex(0, g)].hMax);
      EXPECT_EQ(young.growthFraction, before[cohortIndex(0, g)].growthFraction);
      for (int a = 1; a <= species.maxAge; ++a) {
        const Cohort& c = now[cohortIndex(a, g)];
        const Cohort& src = before[cohortIndex(a - 1, g)];
        EXPECT_EQ(c.age, a);
        EXPECT_EQ(c.length, src.length);
        EXPECT_EQ(c.N, src.N);
        EXPECT_EQ(c.B, src.B);
        EXPECT_EQ(c.maturity, src.maturity);
        EXPECT_EQ(c.hMax, src.hMax);
        EXPECT_EQ(c.growthFraction, src.growthFraction);
      }
    }
    // The fish at maxAge are gone; the record above maxAge is not touched.
    EXPECT_EQ(current->wild[cohortIndex(species.maxAge, g)].length,
              previous->wild[cohortIndex(species.maxAge - 1, g)].length);
    EXPECT_EQ(current->wild[cohortIndex(species.maxAge + 1, g)].length, 55.0);
  }
}

TEST_F(Ageing, MatureEelsLeaveWhileTheirEggsStillCount) {
  SpeciesBiology eel = builtinProfileForRow(kEelIndex).biology;
  // Keeps the fixture's age range, so the records filled in SetUp match the ages that spawn and
  // age work on.
  eel.maxAge = species.maxAge;
  // Spawning must come first: ageing removes the mature eels, and their eggs could not be counted
  // afterwards.
  spawn(*current, 10, 90, eel);
  age(*current, eel, kEelIndex, ledgers);

  double expectedWildEggs = 0.0;
  for (int a = 0; a <= eel.maxAge; ++a) {
    for (int g = 0; g < kLengthGroups; ++g) {
      const Cohort& parent = previous->wild[cohortIndex(a, g)];
      if (parent.maturity == 1) {
        // Eggs per fish come from the parent's weight and the eel's values, then are multiplied by
        // the number of fish and the female fraction. The parent is read from previous because its
        // number in current is gone by now.
        expectedWildEggs += parent.N * ((eel.gsi * parent.weight) / eel.eggWeight * eel.eggFactor) * eel.femaleFraction;
      }
      // Age 0 is empty after ageing, so the check for remaining fish below would fail there.
      if (a == 0) continue;
      for (const auto* now : {&current->wild, &current->stocked}) {
        const Cohort& c = (*now)[cohortIndex(a, g)];
        // Maturity moves up with the fish. Only the former age 2 arrives mature within maxAge, so
        // age 3 must be empty while ages 1 and 2 keep their fish.
        if (c.maturity == 1) {
          EXPECT_EQ(c.N, 0.0);
          EXPECT_EQ(c.B, 0.0);
          EXPECT_EQ(c.L2, 0.0);
        } else {
          EXPECT_GT(c.N, 0.0);
        }
      }
    }
  }
  // Without spawners the next check would compare zero with zero and prove nothing.
  EXPECT_GT(expectedWildEggs, 0.0);
  EXPECT_DOUBLE_EQ(current->header.eggsWild, expectedWildEggs);
  // The mature fish gone at age 3 were the spawners of age 2.
  EXPECT_GT(current->wild[cohortIndex(3, 4)].fecSize, 0.0);
}

TEST_F(Ageing, SpawningWritesEggsOfLastYearsFishOneAgeUp) {
  spawn(*current, 10, 90, species);
  age(*current, species, 0, ledgers);
  double wild = 0.0;
  double stocked = 0.0;
  for (int a = 0; a <= species.maxAge; ++a) {
    for (int g = 0; g < kLengthGroups; ++g) {
      const Cohort& parent = previous->wild[cohortIndex(a, g)];
      // Spawn has already written the eggs one age up, and ageing then brings the parents to the
      // same record. For parents at maxAge 3 that is record 4, which receives the eggs but not the
      // fish.
      const Cohort& aged = current->wild[cohortIndex(a + 1, g)];
      const double e = parent.maturity == 1 ? (species.gsi * parent.weight) / species.eggWeight * species.eggFactor : 0.0;
      EXPECT_EQ(aged.fecIndiv, e);
      EXPECT_EQ(aged.fecSize, parent.N * e * species.femaleFraction);
      wild += aged.fecSize;
      stocked += current->stocked[cohortIndex(a + 1, g)].fecSize;
    }
    EXPECT_EQ(current->wild[cohortIndex(0, a)].fecSize, 0.0);
  }
  // The oldest fish spawn into the record above maxAge, which keeps its other values.
  EXPECT_GT(current->wild[cohortIndex(species.maxAge + 1, 0)].fecSize, 0.0);
  EXPECT_EQ(current->wild[cohortIndex(species.maxAge + 1, 0)].N, 9.0);
  // Compared exactly, so the sums above must add in the same order as spawn: changing the loop
  // order could change the last digits.
  EXPECT_EQ(current->header.eggsWild, wild);
  EXPECT_EQ(current->header.eggsStocked, stocked);
  EXPECT_GT(stocked, 0.0);
}

TEST_F(Ageing, RelativeEggsOnlyAfterTheReferenceYear) {
  struct Case { int32_t year; int32_t referenceYear; bool relative; };
  for (const Case& c : {Case{89, 90, false}, Case{90, 90, false}, Case{91, 90, true}, Case{51, 50, true}}) {
    SCOPED_TRACE(c.year);
    // Set again for each case, so that the divisor is 1000 whatever an earlier call left. Both
    // ratios use this wild reference, the total one included.
    current->header.refEggsWild = 1000.0;
    spawn(*current, c.year, c.referenceYear, species);
    const LakeHeader& h = current->header;
    // The reference year itself still gives 1; the ratio starts the year after, as 90 and 91 show
    // for reference year 90.
    EXPECT_EQ(h.relEggsWild, c.relative ? h.eggsWild / 1000.0 : 1.0);
    EXPECT_EQ(h.relEggsTotal, c.relative ? (h.eggsStocked + h.eggsWild) / 1000.0 : 1.0);
  }
  current->header.refEggsWild = 0.0;  // not guarded
  spawn(*current, 91, 90, species);
  EXPECT_TRUE(std::isinf(current->header.relEggsWild));
}

TEST(Recruitment, StockRecruitmentForms) {
  struct Case {
    const char* what;
    int32_t ricker;
    int32_t natural;
    double eggsWild, eggsStocked;
    double alpha, beta;
    double perEgg, recruitsWild, recruitsStocked;
  };
  const double a = 0.002;
  // Chosen so that 10000 eggs times beta is 1. Ricker then scales alpha by exp(-1) and
  // Beverton-Holt by 1 / (1 + 1), giving 0.001 recruits per egg, or 6 wild and 4 stocked.
  const double b = 1e-4;
  const Case cases[] = {
      {"Ricker without eggs", 1, 1, 0.0, 0.0, a, b, a, 0.0, 0.0},
      {"Beverton-Holt without eggs", 0, 1, 0.0, 0.0, a, b, a, 0.0, 0.0},
      {"Ricker", 1, 1, 6000.0, 4000.0, a, b, a * fennow::math::exp(-1.0), a * fennow::math::exp(-1.0) * 6000.0, a * fennow::math::exp(-1.0) * 4000.0},
      {"Beverton-Holt", 0, 1, 6000.0, 4000.0, a, b, a / 2.0, a / 2.0 * 6000.0, a / 2.0 * 4000.0},
      {"no natural reproduction", 1, 0, 6000.0, 4000.0, a, b, a, 0.0, 0.0},
  };
  SpeciesStocking stocking = kStockingTable[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpeciesBiology species = kSpeciesTable[0];
    species.rickerRecruitment = c.ricker;
    species.naturalRecruitment = c.natural;
    auto lake = std::make_unique<LakeState>();
    construct(*lake);
    lake->header.eggsWild = c.eggsWild;
    lake->header.eggsStocked = c.eggsStocked;
    // The curve's parameters are read from the lake header, not from the species, so they must be
    // set before recruit is called.
    lake->header.srAlpha = c.alpha;
    lake->header.srBeta = c.beta;
    recruit(*lake, species, stocking);
    const LakeHeader& h = lake->header;
    EXPECT_DOUBLE_EQ(h.recruitsPerEgg, c.perEgg);
    EXPECT_DOUBLE_EQ(h.recruitsWild, c.recruitsWild);
    EXPECT_DOUBLE_EQ(h.recruitsStocked, c.recruitsStocked);
    EXPECT_EQ(h.addedRecruitsWild, h.recruitsWild);
    EXPECT_EQ(h.addedRecruitsStocked, h.recruitsStocked);
    EXPECT_EQ(h.eggsStocked, c.eggsStocked);  // stocked fish still spawn without reproduction
  }
}

TEST(Recruitment, EggsChangeOriginOnlyWhenStockedFishSpawn) {
  SpeciesBiology species = kSpeciesTable[0];
  SpeciesStocking stocking = kStockingTable[0];
  stocking.wildToStockedEggs = 0.5;
  stocking.stockedToWildEggs = 0.25;
  stocking.relEggSurvival = 0.5;
  stocking.relRecruitSurvival = 0.5;
  // With stocked eggs, wild keeps 100 x 0.5 = 50 and gains 35 x 0.25 = 8.75, leaving 26.25
  // stocked. Without them all 100 stay wild, despite the transfer share of 0.5.
  struct Case { double eggsStocked; double effWild; double effStocked; };
  // With stocked eggs: stocked origin (100 x 0.5 + 20) x 0.5 = 35, of which a quarter counts as wild.
  for (const Case& c : {Case{0.0, 100.0, 0.0}, Case{20.0, 50.0 + 8.75, 26.25}}) {
    SCOPED_TRACE(c.eggsStocked);
    auto lake = std::make_unique<LakeState>();
    construct(*lake);
    lake->header.eggsWild = 100.0;
    lake->header.eggsStocked = c.eggsStocked;
    lake->header.srAlpha = 0.01;
    // No density effect, so recruits per egg equal alpha. The stocked recruits are then 26.25 x
    // 0.5 x 0.01, the 0.5 being the recruit survival applied on top of the egg survival.
    lake->header.srBeta = 0.0;
    recruit(*lake, species, stocking);
    EXPECT_EQ(lake->header.effEggsWild, c.effWild);
    EXPECT_EQ(lake->header.effEggsStocked, c.effStocked);
    EXPECT_DOUBLE_EQ(lake->header.recruitsStocked, c.effStocked * 0.5 * 0.01);
  }
}

TEST(Recruitment, PlacingSpreadsOverTheGroupsAndOverwrites) {
  const SpeciesBiology species = kSpeciesTable[0];
  auto lake = emptyLake(species, 0);
  lake->header.recruitsWild = 200.0;
  lake->header.recruitsStocked = 40.0;
  // The second pass starts from filled records and must give the same numbers, which fails if
  // placing adds to what is there.
  for (int pass = 0; pass < 2; ++pass) {
    placeRecruits(*lake, species, testing::kTestGroupWeight);
    for (int g = 0; g < kLengthGroups; ++g) {
      SCOPED_TRACE(g);
      const Cohort& w = lake->wild[cohortIndex(0, g)];
      const Cohort& s = lake->stocked[cohortIndex(0, g)];
      EXPECT_EQ(w.N, 200.0 * testing::kTestGroupWeight[g]);
      EXPECT_EQ(s.N, 40.0 * testing::kTestGroupWeight[g]);
      // Groups with no share hold no fish and keep the empty year-class's zero length.
      const double length = testing::kTestGroupWeight[g] > 0.0 ? species.recruitLength : 0.0;
      for (const Cohort* c : {&w, &s}) {
        EXPECT_EQ(c->length, length);
        EXPECT_EQ(c->weight, length > 0.0 ? species.weightA * fennow::math::pow(species.recruitLength, species.weightB) : 0.0);
        EXPECT_EQ(c->B, c->N * c->weight / 1000.0);
        EXPECT_EQ(c->L2, c->length * c->N * c->length);
      }
    }
  }
}

TEST(Recruitment, ClearFecundityEmptiesAgesOneToAboveMaxAge) {
  SpeciesBiology species = kSpeciesTable[0];
  species.maxAge = 3;
  auto lake = emptyLake(species, 0);
  for (auto* cohorts : {&lake->wild, &lake->stocked}) {
    for (Cohort& c : *cohorts) c.fecIndiv = c.fecSize = 5.0;
  }
  clearFecundity(*lake, species.maxAge);
  for (int g = 0; g < kLengthGroups; ++g) {
    for (const auto* cohorts : {&lake->wild, &lake->stocked}) {
      EXPECT_EQ((*cohorts)[cohortIndex(0, g)].fecSize, 5.0);
      // The range runs to maxAge + 1 because the oldest fish leave their eggs there. With maxAge
      // 3, ages 1 to 4 are cleared while ages 0 and 5 keep their 5.0.
      for (int a = 1; a <= species.maxAge + 1; ++a) {
        EXPECT_EQ((*cohorts)[cohortIndex(a, g)].fecIndiv, 0.0);
        EXPECT_EQ((*cohorts)[cohortIndex(a, g)].fecSize, 0.0);
      }
      EXPECT_EQ((*cohorts)[cohortIndex(species.maxAge + 2, g)].fecSize, 5.0);
    }
  }
}

}  // namespace
}  // namespace fennow
