// The sweep start: the settings of the simulation derived from the run settings and the plan of
// scenarios, repetitions and levels; the reset before every baseline.
#include "sweep/sweep_start.h"

#include <array>
#include <cstddef>
#include <utility>

#include "core/species.h"
#include "core/species_profile.h"
#include "sweep/sweep_plan.h"

namespace fennow {

namespace {

constexpr bool validIndex(int32_t index, int32_t count) { return index >= 0 && index < count; }

void applyPlan(SweepRecords& sweep, int32_t scenarioType) {
  if (!validIndex(scenarioType, kScenarioTypes)) return;
  const PlanRow& row = kPlanTable[static_cast<std::size_t>(scenarioType)];
  sweep.scenarioCount = row.scenarioCount;
  sweep.repetitionCount = row.repetitionCount;
  sweep.levelLevers = row.levelLevers;
  sweep.repetitionAxes = row.repetitionAxes;
  for (int32_t r = 0; r < row.levelsSet; ++r) {
    sweep.repetitionLevels[static_cast<std::size_t>(r)] = row.repetitionLevels[static_cast<std::size_t>(r)];
  }
}

}  // namespace

void resetForBaseline(SweepRecords& sweep, const SpeciesBiology& species, double licenceDensity,
                      int32_t levelLever) {
  Management& management = sweep.management;
  const LeverRanges& ranges = sweep.ranges;
  management.mslFraction = ranges.baselineMslFraction;
  management.uslFraction =
      levelLever == kLeverUsl ? 1.0 : ranges.uslCeilingCm / species.lengthMax;
  management.fixedMslCm = ranges.defaultMslCm;
  management.bagLimit = 10.0;
  management.yoyStockingLevel = 0.0;
  management.adultStockingLevel = 0.0;
  management.lakeLicenceDensity = licenceDensity;
  management.licenceCost = 100.0;
  management.stockAdults = false;
  management.stockYoy = false;
  management.baselineRun = true;
}

void startSweep(const RunSettings& settings, SweepRecords& sweep, PopulationRecords& population) {
  Management& management = sweep.management;
  LeverRanges& ranges = sweep.ranges;

  management.referenceYear = kReferenceYear;
  management.excludeStocked = true;
  management.initialDensityScale = 5.0;
  management.firstYoyStockingYear = kFirstAnglingYear;
  management.firstAdultStockingYear = kFirstAnglingYear;

  // A profile given with the settings, else the species code's built-in one; code 10 (and any code
  // without a species) keeps the profile of the previous sweep, in a lake with natural reproduction.
  if (settings.profile) {
    population.profile = *settings.profile;
  } else if (auto builtin = builtinProfile(settings.speciesCode)) {
    population.profile = std::move(*builtin);
  } else {
    population.profile.biology.naturalRecruitment = naturalRecruitmentForCode(settings.speciesCode);
  }
  const SpeciesProfile& profile = population.profile;
  population.speciesIndex = speciesRowForName(profile.basedOn).value_or(-1);
  population.fileName = fileSafeName(profile.name);
  population.currentSpecies = profile.biology;
  population.currentSpecies.name = population.fileName;
  population.currentAngling = profile.angling;
  if (!profile.biology.naturalRecruitment) {
    management.referenceYear = kStockedOnlyReferenceYear;
    management.excludeStocked = false;
  }

  const SpeciesBiology& species = population.currentSpecies;
  sweep.savedRecruitment = {species.bhAlpha, species.bhBeta, species.rickerAlpha, species.rickerBeta};

  const double L = species.lengthMax;
  ranges.mslTopCm = L;
  ranges.mslBottomCm = 0;
  ranges.baselineMslFraction = 0 / L;
  ranges.uslStartCm = L;
  ranges.defaultMslCm = 0.42 * L;
  management.fixedMslCm = ranges.defaultMslCm;
  ranges.uslCeilingCm = 2 * L;

  if (settings.classMix == 0) {
    management.mixedClasses = false;
    management.singleClass = settings.anglerClass;
    management.groupShares = {1.0, 0.0, 0.0};
  } else {
    management.mixedClasses = true;
    management.groupShares = {static_cast<double>(settings.class1Percent) / 100.0,
                            static_cast<double>(settings.class2Percent) / 100.0,
                            static_cast<double>(settings.class3Percent) / 100.0};
  }

  if (validIndex(settings.stockingIntervalIndex, kStockingIntervals))
    management.stockingInterval = settings.stockingIntervalIndex + 1;

  SpeciesStocking& stocking = population.currentStocking;
  stocking = profile.stocking;
  stocking.label = "Equal";

  sweep.scenarioCount = 3;
  sweep.repetitionCount = 4;

  // The index settings are validated by the run entry; an index without a table entry changes nothing.
  if (validIndex(settings.growthIndex, 4)) {
    management.growthFactor = kGrowthMultipliers[static_cast<std::size_t>(settings.growthIndex)];
  }

  if (settings.habitatDdSameIndex != 2) {
    management.habitatType = 2;
    if (validIndex(settings.habitatDdSameIndex, 4)) {
      management.habitatFactor = kHabitatMultipliers[static_cast<std::size_t>(settings.habitatDdSameIndex)];
    }
  } else if (settings.habitatSlopeSameIndex != 2) {
    management.habitatType = 3;
    if (validIndex(settings.habitatSlopeSameIndex, 4)) {
      management.habitatFactor = kHabitatMultipliers[static_cast<std::size_t>(settings.habitatSlopeSameIndex)];
    }
  } else {
    management.habitatType = 0;
    management.habitatFactor = 1.0;
  }

  if (validIndex(settings.survivalIndex, 4)) {
    const auto s = static_cast<std::size_t>(settings.survivalIndex);
    // The profile's traits relative to wild fish, times the setting's multiplier (1 x m is m).
    stocking.relEggSurvival = profile.stocking.relEggSurvival * kEggSurvivalMultipliers[s];
    stocking.relRecruitSurvival = profile.stocking.relRecruitSurvival * kRecruitSurvivalMultipliers[s];
    stocking.relSurvivalImmature = profile.stocking.relSurvivalImmature * kImmatureSurvivalMultipliers[s];
    stocking.relSurvivalMature = profile.stocking.relSurvivalMature * kMatureSurvivalMultipliers[s];
  }

  applyPlan(sweep, settings.scenarioType);
  sweep.simulationCounter = 0;

  // A single-repetition sweep never sets the axis name; clearing it keeps a type 0 sweep from
  // printing the axis of whatever sweep ran before it in the same process.
  sweep.repetitionAxisName.clear();
}

}  // namespace fennow
