// The sweep: the settings of the simulation derived from the run settings, the plan of scenarios,
// repetitions and levels, and the fixed order of levers, simulations, captures and writers.
#include "sweep/sweep_driver.h"

#include <atomic>
#include <cstddef>
#include <iostream>
#include <string_view>

#include "output/capture.h"
#include "output/detail_files.h"
#include "output/final_tables.h"
#include "population/simulation.h"
#include "sweep/levers.h"

namespace fennow {

namespace {

// Runs a full sweep on one Model: run settings become simulation controls and a plan, then nested
// loops over scenarios, repetitions and levels simulate the lake, capture results and write files.
// Each repetition begins with a baseline simulation without management, after which every level
// sets its lever and simulates again. The steps pass their results on through the Model's sweep,
// population and output records, so their order matters. startSweep has to come first, because the
// baseline reset reads the lever ranges and the habitat step the recruitment parameters that it
// stores.
constexpr bool validIndex(int32_t index, int32_t count) { return index >= 0 && index < count; }

// One row of the plan table: the scenarios of a scenario type.
struct PlanRow {
  int32_t scenarioCount;
  int32_t repetitionCount;
  // Indexed by scenario, in parallel with repetitionAxes; entries from scenarioCount on are
  // padding that the scenario loop does not reach.
  std::array<int32_t, kMaxScenarios> levelLevers;
  std::array<int32_t, kMaxScenarios> repetitionAxes;
  // Number of repetitionLevels entries the type sets (the rest keep their earlier values).
  int32_t levelsSet;
  std::array<double, kMaxRepetitions> repetitionLevels;
};

constexpr int32_t M = kLeverMsl;
constexpr int32_t U = kLeverUsl;
constexpr int32_t B = kLeverBag;
constexpr int32_t F = kLeverStkFry;
constexpr int32_t G = kLeverStkFinger;
constexpr int32_t A = kLeverStkAdult;
constexpr int32_t N = kNoAxis;

// The scenario type is the row index. Type 4, for example, has three scenarios whose levels vary
// F, G and A, each repeated at the M values 0.42, 0.5, 0.666 and 1.0, which makes 3 x 4 x 11 = 132
// level simulations and 12 baselines.
inline constexpr std::array<PlanRow, kScenarioTypes> kPlanTable{{
    {6, 1, {M, U, B, F, G, A}, {N, N, N, N, N, N}, 0, {0.0, 0.0, 0.0, 0.0}},
    {3, 3, {M, M, M, N, N, N}, {F, G, A, N, N, N}, 3, {0.0, 0.05, 1.0, 0.0}},
    {3, 3, {U, U, U, N, N, N}, {F, G, A, N, N, N}, 3, {0.0, 0.05, 1.0, 0.0}},
    {3, 3, {B, B, B, N, N, N}, {F, G, A, N, N, N}, 3, {0.0, 0.05, 1.0, 0.0}},
    {3, 4, {F, G, A, N, N, N}, {M, M, M, N, N, N}, 4, {0.42, 0.5, 0.666, 1.0}},
    {3, 4, {F, G, A, N, N, N}, {U, U, U, N, N, N}, 4, {0.0, 0.25, 0.5, 0.75}},
    {3, 4, {F, G, A, N, N, N}, {B, B, B, N, N, N}, 4, {0.0, 0.7, 0.9, 1.0}},
    {3, 4, {M, U, M, N, N, N}, {B, B, B, N, N, N}, 4, {0.0, 0.7, 0.9, 1.0}},
}};

void applyPlan(SweepRecords& sweep, int32_t scenarioType) {
  // An unknown type leaves the 3 scenarios and 4 repetitions that startSweep has just set, with
  // the levers and axes of the earlier plan.
  if (!validIndex(scenarioType, kScenarioTypes)) return;
  const PlanRow& row = kPlanTable[static_cast<std::size_t>(scenarioType)];
  sweep.scenarioCount = row.scenarioCount;
  sweep.repetitionCount = row.repetitionCount;
  sweep.levelLevers = row.levelLevers;
  sweep.repetitionAxes = row.repetitionAxes;
  // Types 1 to 3 copy three values and leave the fourth entry alone, which their three repetitions
  // do not reach; type 0 copies none.
  for (int32_t r = 0; r < row.levelsSet; ++r) {
    sweep.repetitionLevels[static_cast<std::size_t>(r)] = row.repetitionLevels[static_cast<std::size_t>(r)];
  }
}

// Reads the snapshots held in the population records, so it has to follow the simulation of the
// level it writes, before the next one runs.
void writeDetailFiles(const Model& model, int32_t scenario, int32_t level, int32_t repetition) {
  const PopulationRecords& population = model.population;
  const DetailContext context{model.sweep.controls, population.currentSpecies, model.sweep.resultSuffix,
                              model.output.outputDirectory};
  const LakeState& startOfYear = population.snapshots[kStartOfYear];
  const LakeState& endOfYear = population.snapshots[kEndOfYear];
  writeAgeSummaryFile(0, kSimulationYears, endOfYear, scenario, level, repetition, kDetailNames[0], context);
  writeAgeSummaryFile(1, kSimulationYears, endOfYear, scenario, level, repetition, kDetailNames[1], context);
  writeSizeClassFile(startOfYear, kSimulationYears, scenario, level, repetition, kDetailNames[2], context);
  writeSizeClassFile(endOfYear, kSimulationYears, scenario, level, repetition, kDetailNames[3], context);
}

}  // namespace

void resetForBaseline(Model& model, int32_t levelLever) {
  SweepControls& controls = model.sweep.controls;
  const LeverRanges& ranges = model.sweep.ranges;
  controls.mslFraction = ranges.baselineMslFraction;
  // The ceiling is 2 x lengthMax, so for a 100 cm species the fraction is 200 / 100 = 2.
  controls.uslFraction =
      levelLever == kLeverUsl ? 1.0 : ranges.uslCeilingCm / model.population.currentSpecies.lengthMax;
  controls.fixedMslCm = ranges.defaultMslCm;
  controls.bagLimit = 10.0;
  controls.yoyStockingLevel = 0.0;
  controls.adultStockingLevel = 0.0;
  controls.lakeLicenceDensity = model.host.settings.licenceDensity;
  controls.licenceCost = 100.0;
  controls.stockAdults = 0;
  controls.stockYoy = 0;
  // Stays set for the baseline simulation; the level loop clears it before each level.
  controls.baselineRun = 1;
}

void startSweep(Model& model) {
  const RunSettings& settings = model.host.settings;
  SweepRecords& sweep = model.sweep;
  SweepControls& controls = sweep.controls;
  LeverRanges& ranges = sweep.ranges;
  PopulationRecords& population = model.population;

  controls.referenceYear = 90;
  controls.excludeStocked = 1;
  controls.initialDensityScale = 5.0;
  controls.firstYoyStockingYear = 101;
  controls.firstAdultStockingYear = 101;

  // Code 10 (and any code without a row) keeps the species of the previous sweep.
  if (const auto row = speciesRowForCode(settings.speciesCode)) population.speciesIndex = *row;
  const auto speciesRow = static_cast<std::size_t>(population.speciesIndex);
  // Copies the whole table row, so the recruitment flag on the next line must be set afterwards or
  // it would be overwritten.
  population.currentSpecies = kSpeciesTable[speciesRow];
  population.currentSpecies.naturalRecruitment = naturalRecruitmentForCode(settings.speciesCode);
  // Replaces the reference year and stocked-fish defaults set above, so this test must stay below
  // them.
  if (settings.speciesCode > 10) {
    controls.referenceYear = 50;
    controls.excludeStocked = 0;
  }

  const SpeciesBiology& species = population.currentSpecies;
  sweep.savedRecruitment = {species.bhAlpha, species.bhBeta, species.rickerAlpha, species.rickerBeta};

  const double L = species.lengthMax;
  ranges.mslTopCm = L;
  ranges.mslBottomCm = 0;
  ranges.baselineMslFraction = 0 / L;
  ranges.uslStartCm = L;
  ranges.defaultMslCm = 0.42 * L;
  controls.fixedMslCm = ranges.defaultMslCm;
  ranges.uslCeilingCm = 2 * L;

  if (settings.classMix == 0) {
    controls.mixedClasses = 0;
    controls.singleClass = settings.anglerClass;
    // Without mixed classes the first share carries the full weight, whichever class singleClass
    // names.
    controls.groupShares = {1.0, 0.0, 0.0};
  } else {
    controls.mixedClasses = 1;
    controls.groupShares = {static_cast<double>(settings.class1Percent) / 100.0,
                            static_cast<double>(settings.class2Percent) / 100.0,
                            static_cast<double>(settings.class3Percent) / 100.0};
  }

  if (validIndex(settings.stockingIntervalIndex, 5))
    controls.stockingInterval = settings.stockingIntervalIndex + 1;

  SpeciesStocking& stocking = population.currentStocking;
  // Replaces the whole record, so the neutral multipliers and the label have to be written after
  // it, and the survival setting after those.
  stocking = kStockingTable[speciesRow];
  stocking.relEggSurvival = 1.0;
  stocking.relRecruitSurvival = 1.0;
  stocking.relSurvivalImmature = 1.0;
  stocking.relSurvivalMature = 1.0;
  stocking.label = "Equal";

  sweep.scenarioCount = 3;
  sweep.repetitionCount = 4;

  // The index settings are validated by the run entry; an index without a table entry changes nothing.
  if (validIndex(settings.growthIndex, 4)) {
    controls.growthFactor = kGrowthMultipliers[static_cast<std::size_t>(settings.growthIndex)];
  }

  // Index 2 is the neutral choice, and the first setting wins: with habitatDdSameIndex 1 and
  // habitatSlopeSameIndex 0 the type is 2 and the factor is multiplier 1, while the slope setting
  // is ignored.
  if (settings.habitatDdSameIndex != 2) {
    controls.habitatType = 2;
    if (validIndex(settings.habitatDdSameIndex, 4)) {
      controls.habitatFactor = kHabitatMultipliers[static_cast<std::size_t>(settings.habitatDdSameIndex)];
    }
  } else if (settings.habitatSlopeSameIndex != 2) {
    controls.habitatType = 3;
    if (validIndex(settings.habitatSlopeSameIndex, 4)) {
      controls.habitatFactor = kHabitatMultipliers[static_cast<std::size_t>(settings.habitatSlopeSameIndex)];
    }
  } else {
    controls.habitatType = 0;
    controls.habitatFactor = 1.0;
  }

  if (validIndex(settings.survivalIndex, 4)) {
    const auto s = static_cast<std::size_t>(settings.survivalIndex);
    stocking.relEggSurvival = kEggSurvivalMultipliers[s];
    stocking.relRecruitSurvival = kRecruitSurvivalMultipliers[s];
    stocking.relSurvivalImmature = kImmatureSurvivalMultipliers[s];
    stocking.relSurvivalMature = kMatureSurvivalMultipliers[s];
  }

  // Has to come after the default counts above, which it overwrites for a known type.
  applyPlan(sweep, settings.scenarioType);
  sweep.simulationCounter = 0;

  // A single-repetition sweep never sets the axis name; clearing it keeps a type 0 sweep from
  // printing the axis of whatever sweep ran before it in the same process.
  sweep.repetitionAxisName.clear();
}

void runSweep(Model& model) {
  startSweep(model);
  SweepRecords& sweep = model.sweep;
  SweepControls& controls = sweep.controls;
  PopulationRecords& population = model.population;

  for (int32_t i = 0; i < sweep.scenarioCount; ++i) {
    const int32_t levelLever = sweep.levelLevers[static_cast<std::size_t>(i)];
    const int32_t axis = sweep.repetitionAxes[static_cast<std::size_t>(i)];
    sweep.currentLevelLever = levelLever;
    sweep.currentRepetitionAxis = axis;

    for (int32_t j = 0; j < sweep.repetitionCount; ++j) {
      // The previous repetition left its axis and lever values in the controls; without this reset
      // they would carry over into the baseline.
      resetForBaseline(model, levelLever);
      applyHabitat(population.currentSpecies, controls, sweep.savedRecruitment);
      simulateScenario(population, model.angling, controls);
      // Set only after the baseline has run, so that the baseline stays free of the repetition's
      // management and the levels that follow start with it.
      if (sweep.repetitionCount > 1) {
        setRepetitionAxis(sweep, population.currentSpecies, population.currentStocking, axis, j);
      } else {
        // A plan with one repetition has no axis value, and -1 marks that.
        sweep.repetitionAxisValues[static_cast<std::size_t>(j)] = -1.0;
      }

      for (int32_t k = 0; k < kLevels; ++k) {
        // Baselines are not counted, so a type 0 sweep ends 6 x 1 x 11 = 66 higher. The relaxed
        // order keeps the count atomic but does not publish any results to a thread that reads it.
        model.host.progress.fetch_add(1, std::memory_order_relaxed);
        controls.baselineRun = 0;
        setLevelLever(sweep, population.currentSpecies, population.currentStocking, levelLever, k);
        simulateScenario(population, model.angling, controls);
        std::cout << "Sim # " << sweep.simulationCounter << "\n" << std::flush;
        ++sweep.simulationCounter;
        // Takes the end-of-year snapshot of the level just simulated; the scenario tables are
        // written from model.output once all repetitions are done.
        captureLevelResults(k, j, population.snapshots[kEndOfYear], population.currentSpecies, sweep,
                            model.output);
        writeDetailFiles(model, i, k, j);
      }
    }
    // The groups of the end-of-year snapshot carry the class names of the angler tables.
    writeScenarioTables(i, model.output, sweep, population.currentSpecies.name,
                        population.snapshots[kEndOfYear].groups);
  }
}

}  // namespace fennow
