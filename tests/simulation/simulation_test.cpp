/*
 * Exercises the simulation through a Model: what set-up leaves in the lake, when the reference is
 * taken, which years stock fish, how costs and welfare are derived, and whether runs repeat
 * exactly. A test takes a configured Model, pulls its levers on the management and then either
 * runs all years in one call or sets up a ScenarioRun and advances it year by year. Levers have to
 * be set before set-up, because set-up reads the management. Results are read from the live lake
 * state or from the start- and end-of-year snapshots, which the next simulation in the same Model
 * overwrites. Most comparisons are exact, so the order of operations in an expected value matters.
 */
#include "core/exact_math.h"
#include "simulation/simulation.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "scenario_fixture.h"

namespace fennow {
namespace {

using fixture::modelForSpeciesCode;

// Chosen for what they exercise: 5 recruits by the Ricker form, 8 by Beverton-Holt, and 12 has no
// natural recruitment, so fish get into its lake by stocking alone.
constexpr int32_t kPikeCode = 5;
constexpr int32_t kRoachCode = 8;
constexpr int32_t kStockedCarpCode = 12;

// Default stream formatting keeps six significant digits, so a comparison through this text
// ignores rounding in the last bits: a value one unit in the last place away from 0.7 still prints
// as "0.7".
std::string printed(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Has to come before the first step. The returned run carries the length groups and the next
// stocking years, so the same object must be passed to all later steps of this model.
ScenarioRun setUp(Model& model) {
  return setUpScenario(model.population, model.angling, model.sweep.management);
}

// Changes both the run and the lake in place. Years have to be stepped in ascending order from 1,
// since stocking clocks and cohorts build on the year before.
void step(Model& model, ScenarioRun& run, int32_t year) {
  simulateYear(year, run, model.population, model.angling, model.sweep.management);
}

// Does set-up and all years in one call. No ScenarioRun comes back, so tests that need the
// stocking clocks use setUp and step instead.
SimulationResult simulate(Model& model) {
  return simulateScenario(model.population, model.angling, model.sweep.management);
}

// Runs the whole simulation year by year and calls `observe` after every year with current.
void simulateObserving(Model& model, ScenarioRun& run,
                       const std::function<void(int32_t, const LakeState&)>& observe) {
  // The last year is included. The observer gets a reference to the live state, which the next
  // step overwrites, so anything needed later has to be copied out, as the tests below do with the
  // year numbers.
  for (int32_t year = 1; year <= kSimulationYears; ++year) {
    step(model, run, year);
    observe(year, model.population.current);
  }
}

// Adds the groups in ascending order. The cost test compares quotients built on this sum with
// exact equality, and another order of additions could change the last bit.
double stockedN(const LakeState& lake, int32_t age) {
  double sum = 0.0;
  for (int g = 0; g < kLengthGroups; ++g) sum += lake.stocked[cohortIndex(age, g)].N;
  return sum;
}

// Stricter than ==: 0.0 and -0.0 count as different, while a NaN equals a NaN with the same bit
// pattern. A run that repeats itself must therefore repeat even these.
bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// Compares member by member because the record mixes integers with doubles, which can leave
// padding bytes of no defined value. A field added to Cohort has to be added here too, or a
// difference in it goes unnoticed.
bool sameCohort(const Cohort& a, const Cohort& b) {
  return a.speciesIndex == b.speciesIndex && a.origin == b.origin && a.age == b.age &&
         a.sizeGroup == b.sizeGroup && a.maturity == b.maturity && sameBits(a.length, b.length) &&
         sameBits(a.weight, b.weight) && sameBits(a.fecIndiv, b.fecIndiv) && sameBits(a.N, b.N) &&
         sameBits(a.B, b.B) && sameBits(a.L2, b.L2) && sameBits(a.fecSize, b.fecSize) &&
         sameBits(a.hMax, b.hMax) && sameBits(a.growthFraction, b.growthFraction);
}

// Compares the class first, then the yearly values by their bits, then the catch tables. The first
// difference decides the result.
bool sameGroup(const AnglerGroup& a, const AnglerGroup& b) {
  if (a.classIndex != b.classIndex || a.params.className != b.params.className) return false;
  // The yearly values that the outputs read, then every catch record (plain doubles, no padding).
  const double* fieldsA[] = {&a.utility, &a.participation, &a.effort, &a.bagFactor, &a.catchPerDay,
                             &a.meanLength, &a.topLength, &a.trophyCatch, &a.wildShare,
                             &a.catchPerAngler, &a.harvestPerAngler, &a.referenceUtility,
                             &a.willingnessToPay, &a.weightedUtility, &a.weightedWillingnessToPay};
  // Must list the same members in the same order as fieldsA: the loop pairs the two arrays by
  // position and takes its length from fieldsA alone.
  const double* fieldsB[] = {&b.utility, &b.participation, &b.effort, &b.bagFactor, &b.catchPerDay,
                             &b.meanLength, &b.topLength, &b.trophyCatch, &b.wildShare,
                             &b.catchPerAngler, &b.harvestPerAngler, &b.referenceUtility,
                             &b.willingnessToPay, &b.weightedUtility, &b.weightedWillingnessToPay};
  for (std::size_t i = 0; i < std::size(fieldsA); ++i) {
    if (!sameBits(*fieldsA[i], *fieldsB[i])) return false;
  }
  // Covers the full tables, including ages the species never reaches, so entries left over from
  // another species would show up as a difference.
  for (int a2 = 0; a2 < kAges; ++a2) {
    for (int g = 0; g < kLengthGroups; ++g) {
      if (std::memcmp(&a.wildCatch[a2][g], &b.wildCatch[a2][g], sizeof(CatchRecord)) != 0 ||
          std::memcmp(&a.stockedCatch[a2][g], &b.stockedCatch[a2][g], sizeof(CatchRecord)) != 0) {
        return false;
      }
    }
  }
  return true;
}

// Bit-for-bit equality of the parts of two states that the outputs read.
::testing::AssertionResult sameState(const LakeState& a, const LakeState& b) {
  // Comparing raw bytes takes in a newly added header field without a change here, unlike the
  // member lists used for cohorts and groups.
  if (std::memcmp(&a.header, &b.header, sizeof(LakeHeader)) != 0) {
    return ::testing::AssertionFailure() << "headers differ";
  }
  // Runs over all record slots, not just the ages up to the species' maximum, so the unused slots
  // have to agree as well.
  for (int i = 0; i < kCohorts; ++i) {
    if (!sameCohort(a.wild[i], b.wild[i])) return ::testing::AssertionFailure() << "wild record " << i;
    if (!sameCohort(a.stocked[i], b.stocked[i])) {
      return ::testing::AssertionFailure() << "stocked record " << i;
    }
  }
  for (int g = 0; g < kAnglerGroups; ++g) {
    if (!sameGroup(a.groups[g], b.groups[g])) return ::testing::AssertionFailure() << "group " << g;
  }
  return ::testing::AssertionSuccess();
}

TEST(LengthGroups, SharesFollowTheNormalWeightsAndMirrorAroundTheMedian) {
  struct Case {
    double h;
    std::array<const char*, 6> shares;  // groups 0..5
  };
  for (const Case& c :
       {Case{24.0, {"7.56461e-06", "0.000369253", "0.00759679", "0.0658728", "0.240742", "0.370823"}},
        Case{5.0, {"0.0181798", "0.0408666", "0.0767316", "0.120339", "0.15764", "0.172486"}}}) {
    SCOPED_TRACE(c.h);
    const LengthGroups groups = lengthGroupsFor(c.h);
    // There are eleven groups, so 10 - i is the mirror image of i: groups 0 and 10 share one
    // expected text, and i = 5 checks the median twice.
    for (int i = 0; i <= 5; ++i) {
      EXPECT_EQ(printed(groups.groupWeight[i]), c.shares[i]) << "group " << i;
      EXPECT_EQ(printed(groups.groupWeight[10 - i]), c.shares[i]) << "group " << 10 - i;
    }
    // The median group grows at exactly the species' rate. The outermost groups, 30 percent slower
    // and faster, are compared as text because their factors may carry rounding.
    EXPECT_EQ(groups.relGrowth[5], 1.0);
    EXPECT_EQ(printed(groups.relGrowth[0]), "0.7");
    EXPECT_EQ(printed(groups.relGrowth[10]), "1.3");
    double sum = 0.0;
    for (double w : groups.groupWeight) sum += w;
    // Doubles just above 1 are about 2.2e-16 apart, so the tolerance leaves room for a few
    // rounding errors from eleven additions and no more.
    EXPECT_NEAR(sum, 1.0, 1e-15);
  }
}

// Checks the lake before any year is simulated: wild fish exist at age 0 only, their length
// already includes the first year's growth, and all other slots up to the maximum age are empty.
TEST(ScenarioSetUp, StartsFromOneGrownYearClassOfWildFish) {
  auto model = modelForSpeciesCode(kPikeCode);
  model->sweep.management.mslFraction = 0.5;
  model->sweep.management.growthFactor = 0.9;
  const ScenarioRun run = setUp(*model);
  const LakeState& lake = model->population.current;
  const SpeciesBiology& pike = model->population.currentSpecies;

  EXPECT_EQ(model->angling.potentialEffort, 300.0);
  // Half of Pike's maximum length of 120 cm. The upper limit below is 240 cm, twice that maximum,
  // which is the ceiling used when no upper limit is being swept.
  EXPECT_EQ(lake.header.mslLength, 60.0);
  EXPECT_EQ(lake.header.uslLength, 240.0);
  EXPECT_EQ(lake.header.bagInForce, 10.0);
  EXPECT_EQ(lake.header.srAlpha, pike.rickerAlpha);  // Pike recruits by the Ricker form
  EXPECT_EQ(lake.header.srBeta, pike.rickerBeta);
  EXPECT_EQ(lake.groups[0].classIndex, 0);
  // Both clocks stand at year 101 although nothing is stocked here, so they come from the first
  // stocking year and not from an active stocking lever.
  EXPECT_EQ(run.nextYoyYear, 101);
  EXPECT_EQ(run.nextAdultYear, 101);

  double nTotal = 0.0;
  for (int g = 0; g < kLengthGroups; ++g) {
    SCOPED_TRACE(g);
    const Cohort& yoy = lake.wild[cohortIndex(0, g)];
    // The shares add up to 1 within rounding, so the whole year class holds about 5 fish, split
    // over the groups by weight.
    EXPECT_EQ(yoy.N, run.lengthGroups.groupWeight[g] * 5.0);
    // Immature in its first year: the full increment of its group, scaled by the growth factor.
    EXPECT_EQ(yoy.maturity, 0);
    EXPECT_EQ(yoy.growthFraction, 1.0);
    // The growth factor scales the increment but not the added 0.8. The median group gets 0.9 * 24
    // * 1.0 + 0.8 = 22.4, the slowest 0.9 * 24 * 0.7 + 0.8 = 15.92 and the fastest 28.88.
    EXPECT_EQ(yoy.length, 0.9 * 24.0 * run.lengthGroups.relGrowth[g] + 0.8);
    EXPECT_EQ(yoy.weight, pike.weightA * fennow::math::pow(yoy.length, pike.weightB));
    EXPECT_EQ(yoy.B, yoy.N * yoy.weight / 1000.0);
    // The factors stand in this order because the comparison is exact: N * length * length can
    // round differently.
    EXPECT_EQ(yoy.L2, yoy.length * yoy.N * yoy.length);
    nTotal += yoy.N;
    const Cohort& stockedYoy = lake.stocked[cohortIndex(0, g)];
    EXPECT_EQ(stockedYoy.N, 0.0);
    EXPECT_EQ(stockedYoy.length, 0.0);
    EXPECT_EQ(stockedYoy.origin, 1);
    for (int32_t a = 1; a <= pike.maxAge; ++a) {
      const Cohort& older = lake.wild[cohortIndex(a, g)];
      EXPECT_EQ(older.N, 0.0);
      // An older wild slot without fish carries length -1, while the empty stocked slot of age 0
      // above has length 0. Code that looks for fish has to go by N, which is 0 in both.
      EXPECT_EQ(older.length, -1.0);
      EXPECT_EQ(older.age, a);
      EXPECT_EQ(lake.stocked[cohortIndex(a, g)].N, 0.0);
    }
    EXPECT_EQ(lake.wild[cohortIndex(pike.maxAge + 1, g)].age, -1);  // beyond maxAge: not set
  }
  // Allows four units in the last place, so the header may add up its total in another order than
  // this loop.
  EXPECT_DOUBLE_EQ(lake.header.nTotal, nTotal);
  EXPECT_EQ(lake.header.nStocked, 0.0);
}

// Without reproduction, set-up overrides two settings for this run: the starting density becomes 0
// and stocking begins in year 1 instead of year 101. The overrides live in the run and not in the
// management, which later simulations reuse.
TEST(ScenarioSetUp, LakeWithoutReproductionStartsEmptyAndIsStockedFromYearOne) {
  auto model = modelForSpeciesCode(kStockedCarpCode);
  fixture::stockFry(*model, 1.0);
  // A copy by value, taken before set-up, so that the comparison below would reveal a write to the
  // management.
  const Management before = model->sweep.management;
  ScenarioRun run = setUp(*model);
  EXPECT_EQ(run.initialDensityScale, 0.0);
  EXPECT_EQ(run.firstYoyYear, 1);
  EXPECT_EQ(run.firstAdultYear, 1);
  EXPECT_EQ(run.nextYoyYear, 1);
  // The management in force is left as it was.
  EXPECT_EQ(model->sweep.management.initialDensityScale, before.initialDensityScale);
  EXPECT_EQ(model->sweep.management.firstYoyStockingYear, before.firstYoyStockingYear);
  EXPECT_EQ(model->population.current.header.nTotal, 0.0);
  EXPECT_EQ(model->population.current.header.srAlpha, model->population.currentSpecies.rickerAlpha);

  step(*model, run, 1);
  const LakeHeader& year1 = model->population.current.header;
  EXPECT_GT(year1.stockCostTotal, 0.0);
  EXPECT_GT(year1.nStocked, 0.0);
  // Stocked fish leave no wild offspring in this lake, so all fish present come from the stocking
  // event.
  EXPECT_EQ(year1.nWild, 0.0);
  // The interval is 1, so the event in year 1 moves the clock to year 2.
  EXPECT_EQ(run.nextYoyYear, 2);
}

// The reference falls in year 50 here instead of year 90. Its L2 is the species' own constant and
// not a value measured in the lake, while the age-1 count is taken from the stocked fish present
// by then.
TEST(ReferenceYear, LakeWithoutReproductionTakesItsReferenceInYearFifty) {
  auto model = modelForSpeciesCode(kStockedCarpCode);
  fixture::stockFry(*model, 1.0);
  const double l2Reference = model->population.currentSpecies.l2Reference;
  ScenarioRun run = setUp(*model);
  simulateObserving(*model, run, [&](int32_t year, const LakeState& lake) {
    SCOPED_TRACE(year);
    if (year < 50) {
      // Until the reference exists the header holds placeholders: -1 for the exponent and for the
      // age-1 count, 0 for L2.
      EXPECT_EQ(lake.header.mExponent, -1.0);
      EXPECT_EQ(lake.header.refL2, 0.0);
      EXPECT_EQ(lake.header.refNAge1, -1.0);
    } else {
      EXPECT_EQ(lake.header.refL2, l2Reference);
      EXPECT_GT(lake.header.refNAge1, 0.0);  // stocked fish were there by year 50
    }
    // The exponent already leaves -1 in the reference year itself, whereas a reproducing lake
    // keeps -1 through its reference year and changes in the year after.
    if (year == 50) {
      EXPECT_TRUE(std::isfinite(lake.header.mExponent));
      EXPECT_NE(lake.header.mExponent, -1.0);
    }
    EXPECT_EQ(lake.header.nWild, 0.0);
  });
}

// Pins the order of events for reproducing species: in year 89 the reference is still unset, by
// the end of year 90 it has been taken while the exponent is still -1, and in year 91 the exponent
// first departs from it.
TEST(ReferenceYear, ExponentIsExactlyMinusOneUpToAndInTheReferenceYear) {
  for (int32_t code : {kPikeCode, kRoachCode}) {  // Ricker and Beverton-Holt recruitment
    SCOPED_TRACE(code);
    auto model = modelForSpeciesCode(code);
    ScenarioRun run = setUp(*model);
    const SpeciesBiology& species = model->population.currentSpecies;
    // Stops one year after the reference year. Stepping by hand allows a partial run, which a call
    // to simulate does not.
    for (int32_t year = 1; year <= 91; ++year) {
      step(*model, run, year);
      const LakeHeader& h = model->population.current.header;
      EXPECT_EQ(h.mortLengthRef, species.lengthMax);
      EXPECT_EQ(h.mInf, species.growthIncrement / species.lengthMax);
      if (year <= 90) {
        // An assertion and not an expectation, so a wrong exponent ends the test at the first bad
        // year instead of failing again in the years after it.
        ASSERT_EQ(h.mExponent, -1.0) << "year " << year;
      } else {
        EXPECT_TRUE(std::isfinite(h.mExponent));
        EXPECT_NE(h.mExponent, -1.0);
      }
      if (year < 90) {
        EXPECT_EQ(h.refL2, 0.0) << "year " << year;
      }
    }
    const LakeHeader& h = model->population.current.header;
    EXPECT_GT(h.refL2, 0.0);
    EXPECT_GT(h.refNAge1, 0.0);
    EXPECT_GT(h.refEggsWild, 0.0);
    EXPECT_GT(h.refRecruitsWild, 0.0);
  }
}

// With an interval of 3 the events fall in 101, 104 and so on up to 149, seventeen in all, and the
// clock then points to 152, beyond the last year. The clock of the kind that is not stocked stays
// at 101.
TEST(StockingYears, EventsFollowTheIntervalFromTheFirstStockingYear) {
  std::vector<int32_t> everyThirdYear;
  for (int32_t year = 101; year <= 150; year += 3) everyThirdYear.push_back(year);
  struct Case {
    const char* name;
    std::function<void(Model&)> lever;
    std::vector<int32_t> costYears;  // years with a stocking cost
    int32_t nextYoyYear;
    int32_t nextAdultYear;
  };
  const std::vector<Case> cases{
      {"fry", [](Model& m) { fixture::stockFry(m, 0.5); }, everyThirdYear, 152, 101},
      {"adults", [](Model& m) { fixture::stockAdults(m, 50.0); }, everyThirdYear, 101, 152},
      // Level 0 stocks nothing and costs nothing, but its stocking year still advances.
      {"adults at level 0", [](Model& m) { fixture::stockAdults(m, 0.0); }, {}, 101, 152},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto model = modelForSpeciesCode(kPikeCode, 3);
    c.lever(*model);
    ScenarioRun run = setUp(*model);
    std::vector<int32_t> costYears;
    simulateObserving(*model, run, [&](int32_t year, const LakeState& lake) {
      // This works as a marker for event years because the cost in the header returns to 0 in
      // years without an event.
      if (lake.header.stockCostTotal > 0.0) costYears.push_back(year);
    });
    EXPECT_EQ(costYears, c.costYears);
    EXPECT_EQ(run.nextYoyYear, c.nextYoyYear);
    EXPECT_EQ(run.nextAdultYear, c.nextAdultYear);
  }
}

// Level 0 still moves the stocking clock, so this checks that such empty events leave no trace in
// cohorts, anglers or costs. Both models use interval 2, which leaves the lever as their only
// difference.
TEST(StockingYears, AdultStockingAtLevelZeroLeavesTheLakeAsWithoutIt) {
  auto withLevelZero = modelForSpeciesCode(kPikeCode, 2);
  fixture::stockAdults(*withLevelZero, 0.0);
  const SimulationResult result = simulate(*withLevelZero);
  auto without = modelForSpeciesCode(kPikeCode, 2);
  simulate(*without);
  EXPECT_EQ(result.adultStockedDensity, 0.0);
  for (int s : {kStartOfYear, kEndOfYear}) {
    EXPECT_TRUE(sameState(withLevelZero->population.snapshots[s], without->population.snapshots[s]));
  }
}

// Recomputes both cost ratios from the end-of-year state. The divisions are compared exactly, so
// the grouping of the factors must stay as written.
TEST(StockingEconomics, CostsRelateTheYearsCostToTheSurvivingStockedFish) {
  struct Case {
    const char* name;
    std::function<void(Model&)> lever;
    int32_t interval;
    // With interval 2 the events fall in odd years, 101 to 149, so year 150 has none.
    bool stockedInYear150;
  };
  const std::vector<Case> cases{
      {"fry every year", [](Model& m) { fixture::stockFry(m, 1.0); }, 1, true},
      {"fingerlings every year", [](Model& m) { fixture::stockFingerlings(m, 0.3); }, 1, true},
      {"adults every year", [](Model& m) { fixture::stockAdults(m, 100.0); }, 1, true},
      {"fry every other year", [](Model& m) { fixture::stockFry(m, 1.0); }, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto model = modelForSpeciesCode(kPikeCode, c.interval);
    c.lever(*model);
    simulate(*model);
    const LakeState& end = model->population.snapshots[kEndOfYear];
    const LakeHeader& h = end.header;
    const Management& management = model->sweep.management;
    const StockingLedgers& ledgers = model->population.ledgers;
    EXPECT_EQ(h.netBenefit, h.welfare - h.stockCostTotal);
    // Without an event in the final year the ratios are reported as 0, even though fish stocked
    // earlier may still be alive.
    if (!c.stockedInYear150) {
      EXPECT_EQ(h.stockCostTotal, 0.0);
      EXPECT_EQ(h.costPerSurvivor, 0.0);
      EXPECT_EQ(h.costPerAdult, 0.0);
      continue;
    }
    ASSERT_GT(h.stockCostTotal, 0.0);
    // The snapshot is taken before the fish move on to the next age, so this year's survivors are
    // still found at the age at which they were stocked.
    const int32_t survivorAge = management.stockYoy == 1 ? 0 : management.adultStockingAge;
    EXPECT_EQ(h.costPerSurvivor, h.stockCostTotal / (h.stockedShare * stockedN(end, survivorAge)));
    const int32_t mature = model->population.currentSpecies.ageMaturation;
    // The cost per adult uses the ledger entries and the stocked fish at the age of maturation,
    // not the final year's own cost, so it relates a year class to what was booked for it.
    const double denominator = ledgers.shareLedger[mature] * stockedN(end, mature);
    ASSERT_GT(denominator, 0.0);
    EXPECT_EQ(h.costPerAdult, ledgers.costLedger[mature] / denominator);
  }
}

// A level run with the same management as its baseline must reproduce the baseline's utilities
// exactly, which makes the willingness to pay exactly 0 and not merely small. The second run takes
// its reference utilities from the first, so both have to use the same model.
TEST(Welfare, LevelRepeatingTheBaselineEndsWithZeroWillingnessToPay) {
  auto model = modelForSpeciesCode(kPikeCode, 2);
  Management& management = model->sweep.management;
  management.mixedClasses = true;
  management.groupShares = {0.5, 0.3, 0.2};
  management.mslFraction = 0.4;
  fixture::stockFry(*model, 0.6);
  // Saved before the first run and put back in full before the second, so that nothing the
  // simulation may write to the management can make the two runs differ.
  const Management settings = management;

  simulate(*model);
  // A copy is needed because the second simulation writes its own results into the same snapshots.
  const auto baseline = std::make_unique<LakeState>(model->population.snapshots[kEndOfYear]);
  management = settings;
  management.baselineRun = false;
  simulate(*model);
  const LakeState& level = model->population.snapshots[kEndOfYear];
  for (int g = 0; g < kAnglerGroups; ++g) {
    SCOPED_TRACE(g);
    EXPECT_GT(level.groups[g].effort, 0.0);
    EXPECT_EQ(level.groups[g].utility, baseline->groups[g].utility);
    EXPECT_EQ(level.groups[g].referenceUtility, baseline->groups[g].utility);
    EXPECT_EQ(level.groups[g].willingnessToPay, 0.0);
  }
  EXPECT_EQ(level.header.welfare, 0.0);
  EXPECT_EQ(level.header.tUtility, baseline->header.tUtility);
}

// Guards against state carried from one simulation to the next within a Model, which would make
// results depend on the order in which scenarios are run.
TEST(Simulation, RepeatedRunsInOneModelGiveIdenticalBits) {
  auto model = modelForSpeciesCode(kPikeCode, 2);
  // Applies the complete configuration each time. The fixture resets the settings and the
  // management, so the levers have to be set again after it.
  const auto configureFirst = [&] {
    fixture::configureForSpeciesCode(*model, kPikeCode, 2);
    model->sweep.management.mixedClasses = true;
    model->sweep.management.groupShares = {0.6, 0.4, 0.0};
    model->sweep.management.mslFraction = 0.3;
    fixture::stockFingerlings(*model, 0.5);
  };
  configureFirst();
  simulate(*model);
  const auto firstStart = std::make_unique<LakeState>(model->population.snapshots[kStartOfYear]);
  const auto firstEnd = std::make_unique<LakeState>(model->population.snapshots[kEndOfYear]);

  // A different simulation in between: another species, adult stocking, a bag limit.
  fixture::configureForSpeciesCode(*model, kStockedCarpCode, 3);
  fixture::stockAdults(*model, 80.0);
  model->sweep.management.bagLimit = 2.0;
  simulate(*model);

  configureFirst();
  simulate(*model);
  // The comparison includes record slots that Pike does not use, so remains of the Carp run in
  // those would fail as well.
  EXPECT_TRUE(sameState(model->population.snapshots[kStartOfYear], *firstStart));
  EXPECT_TRUE(sameState(model->population.snapshots[kEndOfYear], *firstEnd));
}

// Shows that stepping through the years by hand and running the whole scenario are equivalent, so
// tests may use whichever suits them.
TEST(Simulation, YearStepsLeaveCurrentAsTheEndOfYearSnapshot) {
  auto stepped = modelForSpeciesCode(kRoachCode, 2);
  fixture::stockFry(*stepped, 0.7);
  ScenarioRun run = setUp(*stepped);
  for (int32_t year = 1; year <= kSimulationYears; ++year) step(*stepped, run, year);
  EXPECT_TRUE(sameState(stepped->population.current, stepped->population.snapshots[kEndOfYear]));

  auto whole = modelForSpeciesCode(kRoachCode, 2);
  fixture::stockFry(*whole, 0.7);
  simulate(*whole);
  // Equality here means that simulateScenario adds nothing to the end state beyond set-up and the
  // year steps.
  EXPECT_TRUE(
      sameState(whole->population.snapshots[kEndOfYear], stepped->population.snapshots[kEndOfYear]));
  // The start-of-year snapshot is taken before angling: it still holds the year's eggs and the fish
  // that die in the year; the efforts are already fixed.
  const LakeHeader& start = whole->population.snapshots[kStartOfYear].header;
  const LakeHeader& end = whole->population.snapshots[kEndOfYear].header;
  EXPECT_GT(start.eggsWild, 0.0);
  // The eggs are used up within the year, so egg counts have to be read from the start-of-year
  // snapshot.
  EXPECT_EQ(end.eggsWild, 0.0);
  EXPECT_GT(start.nAge1, end.nAge1);
  EXPECT_GT(start.effortTotal, 0.0);
  EXPECT_EQ(start.effortTotal, end.effortTotal);
}

// Every species code and a range of levers run to year 150 with a consistent population.
TEST(Simulation, EverySpeciesAndLeverReachesYear150) {
  struct Lever {
    const char* name;
    std::function<void(Model&)> apply;
  };
  // Each lever is applied after the fixture's baseline reset, so it changes only what it names and
  // the rest stays at the defaults.
  const std::vector<Lever> levers{
      {"baseline", [](Model&) {}},
      {"minimum size limit", [](Model& m) { m.sweep.management.mslFraction = 0.6; }},
      {"upper size limit",
       [](Model& m) {
         // For Pike this leaves fish between 0.42 * 120 = 50.4 cm and 0.7 * 120 = 84 cm between
         // the two limits.
         m.sweep.management.mslFraction = 0.42;
         m.sweep.management.uslFraction = 0.7;
       }},
      {"bag limit 0", [](Model& m) { m.sweep.management.bagLimit = 0.0; }},
      {"fry", [](Model& m) { fixture::stockFry(m, 1.0); }},
      {"fingerlings every 3rd year",
       [](Model& m) {
         // Written straight to the management because the sweep start has already run, and a
         // change to the settings would no longer reach it.
         m.sweep.management.stockingInterval = 3;
         fixture::stockFingerlings(m, 0.5);
       }},
      {"adults, mixed classes, level simulation",
       [](Model& m) {
         fixture::stockAdults(m, 100.0);
         m.sweep.management.mixedClasses = true;
         m.sweep.management.groupShares = {0.5, 0.3, 0.2};
         // No baseline has been simulated in this model, so the checks below also cover a level
         // run without one before it.
         m.sweep.management.baselineRun = false;
       }},
  };
  // Twelve species codes times seven levers give 84 simulations, each in a fresh Model so that a
  // failure cannot stem from an earlier combination.
  for (int32_t code = 1; code <= 13; ++code) {
    if (code == 10) continue;
    for (const Lever& lever : levers) {
      SCOPED_TRACE(std::to_string(code) + " " + lever.name);
      auto model = modelForSpeciesCode(code);
      lever.apply(*model);
      simulate(*model);
      const SpeciesBiology& species = model->population.currentSpecies;
      for (const LakeState& lake : model->population.snapshots) {
        // Stops at the species' maximum age, since the slots beyond it are unset and carry age -1.
        for (int32_t a = 0; a <= species.maxAge; ++a) {
          for (int g = 0; g < kLengthGroups; ++g) {
            for (const Cohort* c : {&lake.wild[cohortIndex(a, g)], &lake.stocked[cohortIndex(a, g)]}) {
              ASSERT_EQ(c->age, a);
              ASSERT_TRUE(std::isfinite(c->N) && c->N >= 0.0) << "age " << a << " group " << g;
              ASSERT_TRUE(std::isfinite(c->B) && c->B >= 0.0) << "age " << a << " group " << g;
            }
          }
        }
        EXPECT_TRUE(std::isfinite(lake.header.nTotal));
        EXPECT_TRUE(std::isfinite(lake.header.effortTotal));
      }
      const LakeHeader& end = model->population.snapshots[kEndOfYear].header;
      EXPECT_EQ(end.netBenefit, end.welfare - end.stockCostTotal);
      // Holds under a bag limit of 0 too: anglers still fish when they may keep nothing.
      EXPECT_GT(end.effortTotal, 0.0);
      // The other species have no wild fish to expect, so they are left out of this check.
      if (species.naturalRecruitment == 1) {
        EXPECT_GT(end.nWild, 0.0);
      }
    }
  }
}

}  // namespace
}  // namespace fennow
