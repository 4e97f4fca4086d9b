// The sweep start: the species, the derived management and the plan that a sweep takes from the settings.
#include <gtest/gtest.h>

#include <memory>

#include "engine/model.h"
#include "sweep/sweep_start.h"

namespace fennow {
namespace {

// Googletest builds a new fixture, and so a new Model, for each test, so nothing carries over
// between tests. Within a test, repeated startSweep calls work on the same sweep and population
// records, which the checks of kept or reset values depend on.
struct SweepStart : ::testing::Test {
  RunSettings& settings() { return model->settings; }
  std::unique_ptr<Model> model = std::make_unique<Model>();
};

TEST_F(SweepStart, SelectsTheSpeciesRowAndTheReproductionMode) {
  struct Case {
    int32_t code;
    int32_t row;
    int32_t naturalRecruitment;
    int32_t referenceYear;
    int32_t excludeStocked;
  };
  // Code 10 keeps the row of the sweep before it (Carp, from code 12).
  const Case cases[] = {
      {5, 0, 1, 90, 1}, {12, 4, 0, 50, 0}, {10, 4, 1, 90, 1}, {1, 6, 1, 90, 1}, {13, 5, 0, 50, 0}};
  // The cases share one model, so their order matters: code 10 must directly follow code 12 to
  // find row 4. Only the recruitment mode then differs, 0 becoming 1, and the reference year goes
  // from 50 to 90 with it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    settings().speciesCode = c.code;
    startSweep(model->settings, model->sweep, model->population);
    const PopulationRecords& population = model->population;
    const auto row = static_cast<std::size_t>(c.row);
    EXPECT_EQ(population.speciesIndex, c.row);
    EXPECT_EQ(population.currentSpecies.name, kSpeciesTable[row].name);
    EXPECT_EQ(population.currentSpecies.naturalRecruitment, c.naturalRecruitment);
    EXPECT_EQ(population.currentStocking.name, kStockingTable[row].name);
    EXPECT_EQ(model->sweep.management.referenceYear, c.referenceYear);
    EXPECT_EQ(model->sweep.management.excludeStocked, c.excludeStocked);
    const SpeciesBiology& table = kSpeciesTable[row];
    // The array holds the Beverton-Holt pair first, then the Ricker pair. Exact equality is right
    // here because the values are expected unchanged from the table row.
    EXPECT_EQ(model->sweep.savedRecruitment,
              (std::array<double, 4>{table.bhAlpha, table.bhBeta, table.rickerAlpha, table.rickerBeta}));
    const double L = table.lengthMax;
    EXPECT_EQ(model->sweep.ranges.defaultMslCm, 0.42 * L);
    EXPECT_EQ(model->sweep.management.fixedMslCm, 0.42 * L);
    // The ceiling lies at twice the maximum length, beyond the reach of a fish, while a sweep of
    // the upper limit starts at the maximum length itself. As fractions of L these are the 2.0 and
    // 1.0 that the baseline test expects.
    EXPECT_EQ(model->sweep.ranges.uslCeilingCm, 2 * L);
    EXPECT_EQ(model->sweep.ranges.uslStartCm, L);
    EXPECT_EQ(model->sweep.ranges.mslTopCm, L);
  }
}

// A profile in the settings takes the place of the species code; the survival setting multiplies its
// stocked-fish traits, and its name, made file-safe, names the run.
TEST_F(SweepStart, TakesTheSpeciesFromAProfile) {
  // The edits below go to a local copy, so the built-in profile behind the handle keeps its own
  // values.
  SpeciesProfile profile = *builtinProfile(12);
  profile.name = "Carp of Lake Ö/2";
  profile.biology.growthIncrement = 19.5;
  profile.stocking.relSurvivalMature = 0.8;
  profile.angling.catchability = 0.01;
  // Code 5 alone would give row 0 and reference year 90. The row 4 and year 50 expected below can
  // therefore only come from the profile, which was copied from code 12.
  settings().speciesCode = 5;
  settings().survivalIndex = 1;
  settings().profile = profile;
  startSweep(model->settings, model->sweep, model->population);
  const PopulationRecords& population = model->population;
  // Each byte that is not file-safe becomes one underscore: after "Lake" the space gives one, the
  // two bytes of "Ö" two and the slash one, which makes four before the "2".
  EXPECT_EQ(population.currentSpecies.name, "Carp_of_Lake____2");  // "Ö" is two bytes
  EXPECT_EQ(population.currentSpecies.growthIncrement, 19.5);
  EXPECT_EQ(population.currentSpecies.naturalRecruitment, 0);
  EXPECT_EQ(model->sweep.management.referenceYear, 50);
  // Survival index 1 stands for the factor 0.75, applied on top of the profile's own 0.8. Writing
  // the product out, not its decimal result, gives the same rounding for the exact comparison.
  EXPECT_EQ(population.currentStocking.relSurvivalMature, 0.8 * 0.75);
  EXPECT_EQ(population.currentStocking.relSurvivalImmature, 0.75);
  EXPECT_EQ(population.currentAngling.catchability, 0.01);
  EXPECT_EQ(population.speciesIndex, 4);

  // Code 10 afterwards keeps that profile, in a lake with natural reproduction.
  settings().profile.reset();
  // The settings no longer hold the profile at this point, so the 19.5 expected below has to
  // survive in the records of the previous start.
  settings().speciesCode = 10;
  startSweep(model->settings, model->sweep, model->population);
  EXPECT_EQ(population.currentSpecies.growthIncrement, 19.5);
  EXPECT_EQ(population.currentSpecies.naturalRecruitment, 1);
  EXPECT_EQ(model->sweep.management.referenceYear, 90);
}

TEST_F(SweepStart, ResetsWhatTheSimulationsOfAnEarlierSweepChanged) {
  // A reference, not a copy: the checks after startSweep read the values it has reset.
  Management& management = model->sweep.management;
  management.initialDensityScale = 0.0;
  management.firstYoyStockingYear = 1;
  management.firstAdultStockingYear = 1;
  model->sweep.simulationCounter = 40;
  model->sweep.repetitionAxisName = "Stk_adult";
  settings().speciesCode = 5;
  startSweep(model->settings, model->sweep, model->population);
  EXPECT_EQ(management.initialDensityScale, 5.0);
  EXPECT_EQ(management.firstYoyStockingYear, 101);
  EXPECT_EQ(management.firstAdultStockingYear, 101);
  EXPECT_EQ(model->sweep.simulationCounter, 0);
  // An earlier sweep's axis name would otherwise end up in every header of a type 0 sweep.
  EXPECT_EQ(model->sweep.repetitionAxisName, "");
}

TEST_F(SweepStart, DerivesTheAnglerGroupsFromTheClassSettings) {
  settings().speciesCode = 5;
  settings().classMix = 0;
  settings().anglerClass = 2;
  settings().class1Percent = 30;
  startSweep(model->settings, model->sweep, model->population);
  EXPECT_EQ(model->sweep.management.mixedClasses, 0);
  EXPECT_EQ(model->sweep.management.singleClass, 2);
  // With a single class the whole share sits in the first slot, even though the class is 2;
  // singleClass carries the class number. The 30 percent set for class 1 plays no part.
  EXPECT_EQ(model->sweep.management.groupShares, (std::array<double, 3>{1.0, 0.0, 0.0}));

  settings().classMix = 7;
  settings().class1Percent = 30;
  settings().class2Percent = 55;
  settings().class3Percent = 33;
  startSweep(model->settings, model->sweep, model->population);
  // The flag is 0 or 1, whatever non-zero number the setting holds: 7 becomes 1.
  EXPECT_EQ(model->sweep.management.mixedClasses, 1);
  // Not normalised: the shares need not add up to one.
  EXPECT_EQ(model->sweep.management.groupShares, (std::array<double, 3>{30 / 100.0, 55 / 100.0, 33 / 100.0}));
}

TEST_F(SweepStart, TakesTheIndexSettingsFromTheirTables) {
  settings().speciesCode = 5;
  settings().stockingIntervalIndex = 2;
  settings().growthIndex = 0;
  settings().survivalIndex = 1;
  startSweep(model->settings, model->sweep, model->population);
  const Management& management = model->sweep.management;
  const SpeciesStocking& stocking = model->population.currentStocking;
  // The interval is looked up, not used as given: index 2 means 3. In the same way growth index 0
  // means 0.6, and survival index 1 sets the four relative survivals to 0.75 and the label to
  // "Equal".
  EXPECT_EQ(management.stockingInterval, 3);
  EXPECT_EQ(management.growthFactor, 0.6);
  EXPECT_EQ(stocking.relEggSurvival, 0.75);
  EXPECT_EQ(stocking.relRecruitSurvival, 0.75);
  EXPECT_EQ(stocking.relSurvivalImmature, 0.75);
  EXPECT_EQ(stocking.relSurvivalMature, 0.75);
  EXPECT_EQ(stocking.label, "Equal");

  // An interval index outside 0..4 keeps the interval of the sweep before.
  settings().stockingIntervalIndex = 5;
  // 5 is the first index past the end of the table. The 3 left by the previous start is still in
  // the management record, so this check needs that earlier call.
  startSweep(model->settings, model->sweep, model->population);
  EXPECT_EQ(management.stockingInterval, 3);
}

TEST_F(SweepStart, ChoosesTheHabitatVariant) {
  struct Case {
    int32_t ddSame;
    int32_t slopeSame;
    int32_t type;
    double factor;
  };
  // The density-dependent variant wins when both indices ask for a change.
  const Case cases[] = {{2, 2, 0, 1.0}, {0, 3, 2, 0.5}, {3, 2, 2, 2.0}, {2, 1, 3, 0.75}};
  // Index 2 means no change, so {2, 2} gives type 0 and factor 1.0. In {0, 3} the first index
  // alone decides, giving type 2 with 0.5; in {2, 1} it is neutral, so the second gives type 3
  // with 0.75.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ddSame << " " << c.slopeSame);
    settings().habitatDdSameIndex = c.ddSame;
    settings().habitatSlopeSameIndex = c.slopeSame;
    startSweep(model->settings, model->sweep, model->population);
    EXPECT_EQ(model->sweep.management.habitatType, c.type);
    EXPECT_EQ(model->sweep.management.habitatFactor, c.factor);
  }
}

TEST_F(SweepStart, LaysOutThePlanOfEveryScenarioType) {
  struct Case {
    int32_t type;
    int32_t scenarios;
    int32_t repetitions;
    std::array<int32_t, 3> levers;
    std::array<int32_t, 3> axes;
    std::array<double, 4> levels;
  };
  // The value must differ from every level a type sets, or a kept entry could not be told from a
  // written one.
  constexpr double kEarlier = 0.125;  // entries a type does not set keep their earlier values
  const Case cases[] = {
      {1, 3, 3, {0, 0, 0}, {3, 4, 5}, {0.0, 0.05, 1.0, kEarlier}},
      {2, 3, 3, {1, 1, 1}, {3, 4, 5}, {0.0, 0.05, 1.0, kEarlier}},
      {3, 3, 3, {2, 2, 2}, {3, 4, 5}, {0.0, 0.05, 1.0, kEarlier}},
      {4, 3, 4, {3, 4, 5}, {0, 0, 0}, {0.42, 0.5, 0.666, 1.0}},
      {5, 3, 4, {3, 4, 5}, {1, 1, 1}, {0.0, 0.25, 0.5, 0.75}},
      {6, 3, 4, {3, 4, 5}, {2, 2, 2}, {0.0, 0.7, 0.9, 1.0}},
      {7, 3, 4, {0, 1, 0}, {2, 2, 2}, {0.0, 0.7, 0.9, 1.0}},
      {0, 6, 1, {0, 1, 2}, {6, 6, 6}, {kEarlier, kEarlier, kEarlier, kEarlier}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Refilled before each start, since the levels of the previous type would otherwise remain in
    // the entries that the next one leaves alone. Types 1 to 3 leave the fourth entry, type 0 all
    // four.
    model->sweep.repetitionLevels = {kEarlier, kEarlier, kEarlier, kEarlier};
    settings().scenarioType = c.type;
    startSweep(model->settings, model->sweep, model->population);
    const SweepRecords& sweep = model->sweep;
    EXPECT_EQ(sweep.scenarioCount, c.scenarios);
    EXPECT_EQ(sweep.repetitionCount, c.repetitions);
    // Types 1 to 7 have three scenarios, so three entries are compared. Type 0 has six and must
    // stay the last case, because the checks after the loop read the plan it leaves behind.
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(sweep.levelLevers[i], c.levers[i]) << i;
      EXPECT_EQ(sweep.repetitionAxes[i], c.axes[i]) << i;
    }
    EXPECT_EQ(sweep.repetitionLevels, c.levels);
  }
  // The six scenarios of type 0 sweep every lever once, without an axis.
  EXPECT_EQ(model->sweep.levelLevers, (std::array<int32_t, 6>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(model->sweep.repetitionAxes, (std::array<int32_t, 6>{6, 6, 6, 6, 6, 6}));
}

TEST_F(SweepStart, TheBaselineStartsWithoutManagement) {
  settings().speciesCode = 5;
  settings().licenceDensity = 2.5;
  startSweep(model->settings, model->sweep, model->population);
  Management& management = model->sweep.management;
  for (const int32_t lever : {kLeverUsl, kLeverMsl, kLeverStkAdult}) {
    SCOPED_TRACE(lever);
    // Set anew for each lever: after the first pass the record already holds baseline values, and
    // a reset that did nothing would go unnoticed.
    management.stockYoy = true;
    management.stockAdults = true;
    management.bagLimit = 3.0;
    management.fixedMslCm = 1.0;
    resetForBaseline(model->sweep, model->population.currentSpecies, model->settings.licenceDensity, lever);
    // A lower limit at fraction 0 and an upper one at twice the maximum length leave no fish
    // outside the limits. At 1.0 the upper limit begins at the top of the range its sweep works
    // through.
    EXPECT_EQ(management.mslFraction, 0.0);
    // Only a repetition whose lever is the upper size limit starts it at the maximum length.
    EXPECT_EQ(management.uslFraction, lever == kLeverUsl ? 1.0 : 2.0);
    EXPECT_EQ(management.fixedMslCm, 50.4);
    EXPECT_EQ(management.bagLimit, 10.0);
    EXPECT_EQ(management.yoyStockingLevel, 0.0);
    EXPECT_EQ(management.adultStockingLevel, 0.0);
    // The density is passed in as an argument and lands in the lake's own field, so the baseline
    // keeps the angler licences of the settings while stocking is switched off.
    EXPECT_EQ(management.lakeLicenceDensity, 2.5);
    EXPECT_EQ(management.licenceCost, 100.0);
    EXPECT_EQ(management.stockYoy, 0);
    EXPECT_EQ(management.stockAdults, 0);
    EXPECT_EQ(management.baselineRun, 1);
  }
}

}  // namespace
}  // namespace fennow
