#include "simulation/simulation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "angling/group_setup.h"
#include "angling/angling_step.h"
#include "angling/catch_statistics.h"
#include "angling/utility.h"
#include "core/exact_math.h"
#include "population/ageing.h"
#include "population/growth.h"
#include "population/stocking.h"

namespace fennow {

namespace {

// Sum of N over the 11 stocked records of one age.
double stockedNumberAtAge(const LakeState& lake, int32_t age) {
  double sum = 0.0;
  for (int g = 0; g < kLengthGroups; ++g) sum += lake.stocked[cohortIndex(age, g)].N;
  return sum;
}

// The initial population: wild young-of-year spread over the length groups (none without natural
// recruitment), every other record empty. The wild young-of-year then grow through their first year
// as in the annual growth step, with the lake's biomass taken as 0.
void placeInitialCohorts(LakeState& lake, int32_t speciesIndex, const SpeciesBiology& species,
                         const LengthGroups& groups, double scale, const Management& management) {
  for (int32_t a = 0; a <= species.maxAge; ++a) {
    for (int g = 0; g < kLengthGroups; ++g) {
      Cohort& wild = lake.wild[cohortIndex(a, g)];
      wild.speciesIndex = speciesIndex;
      wild.origin = 0;
      wild.age = a;
      wild.sizeGroup = g;
      wild.maturity = 0;
      wild.fecIndiv = 0.0;
      if (a == 0 && scale > 0.0) {
        wild.length = species.recruitLength;
        wild.weight = species.weightA * math::pow(wild.length, species.weightB);
        wild.N = groups.groupWeight[g] * scale;
        wild.B = wild.weight * wild.N / 1000.0;
        wild.L2 = wild.length * (wild.length * wild.N);
        wild.fecSize = 0.0;
      } else if (a == 0) {
        wild.length = 0.0;
        wild.weight = 0.0;
        wild.N = 0.0;
        wild.B = 0.0;
        wild.L2 = 0.0;
        wild.fecSize = 0.0;
      } else {
        wild.N = 0.0;
        wild.B = 0.0;
        wild.L2 = 0.0;
        wild.fecSize = 0.0;
      }

      Cohort& stocked = lake.stocked[cohortIndex(a, g)];
      stocked.speciesIndex = speciesIndex;
      stocked.origin = 1;
      stocked.age = a;
      stocked.sizeGroup = g;
      stocked.maturity = 0;
      stocked.fecIndiv = 0.0;
      stocked.N = 0.0;
      stocked.B = 0.0;
      stocked.L2 = 0.0;
      stocked.fecSize = 0.0;
      if (a == 0) {
        stocked.length = 0.0;
        stocked.weight = 0.0;
      }

      if (a == 0) {
        const double hMax = management.growthFactor * species.growthIncrement * groups.relGrowth[g];
        recordGrowthRate(wild, 0, hMax, species);
        growRecord(wild, species);
      }
    }
  }
}

// What of the start of the year the year loop reads later in the year: each group's participation
// (the smoothing of effort). Spawning and ageing work on the cohorts in place; the rest of previous is
// not kept up to date.
void keepStartOfYear(LakeState& previous, const LakeState& current) {
  for (std::size_t g = 0; g < kAnglerGroups; ++g) {
    previous.groups[g].participation = current.groups[g].participation;
  }
}

// Stocking cost per stocked fish alive at the end of the year and per stocked fish alive at the age of
// maturation, from the per-age ledgers; netBenefit is the welfare less the cost of the year.
void stockingEconomics(LakeState& lake, const SpeciesBiology& species, const Management& management,
                       const StockingLedgers& ledgers) {
  LakeHeader& h = lake.header;
  if (h.stockCostTotal > 0.0) {
    const double survivors = management.stockYoy
                                 ? stockedNumberAtAge(lake, 0)
                                 : stockedNumberAtAge(lake, management.adultStockingAge);
    h.costPerSurvivor = h.stockCostTotal / (h.stockedShare * survivors);
    const auto mature = static_cast<std::size_t>(species.ageMaturation);
    const double adults = stockedNumberAtAge(lake, species.ageMaturation);
    const double denominator = ledgers.shareLedger[mature] * adults;
    h.costPerAdult = denominator > 0.0 ? ledgers.costLedger[mature] / denominator : 0.0;
  } else {
    h.costPerSurvivor = 0.0;
    h.costPerAdult = 0.0;
  }
  h.netBenefit = h.welfare - h.stockCostTotal;
}

}  // namespace

LengthGroups lengthGroupsFor(double growthIncrement) {
  const double h = growthIncrement;
  LengthGroups groups;
  GroupValues w{};
  for (int i = 0; i < kLengthGroups; ++i) {
    // The deviation ((i + 1) - 6) / 5 is a division of doubles: group 0 grows at 0.7 of the mean.
    const double deviation = ((static_cast<double>(i) + 1.0) - 6.0) / 5.0;
    const double r = (h + deviation * (h * 0.30000000000000004)) / h;
    groups.relGrowth[static_cast<std::size_t>(i)] = r;
    const double x = h * r - h;
    // A normal weight with 0.1 h in the place of the variance, evaluated in the written order.
    w[static_cast<std::size_t>(i)] = math::exp(-1.0 * (x * x) / (h * 0.1 * 2.0)) * 1.0 /
                                     std::sqrt(h * 0.1 * 2.0 * std::numbers::pi);
  }
  double sum = 0.0;
  for (double wi : w) sum += wi;
  for (std::size_t i = 0; i < w.size(); ++i) groups.groupWeight[i] = w[i] / sum;
  return groups;
}

ScenarioRun setUpScenario(PopulationRecords& population, AnglingRecords& angling,
                          const Management& management) {
  const SpeciesBiology& species = population.currentSpecies;
  LakeState& current = population.current;
  ScenarioRun run;

  angling.potentialEffort = management.lakeLicenceDensity * 20.0 * 3.0;
  run.lengthGroups = lengthGroupsFor(species.growthIncrement);

  resetHeader(current);
  resetCohorts(current);
  for (AnglerGroup& group : current.groups) resetGroup(group);

  LakeHeader& h = current.header;
  h.mslLength = species.lengthMax * management.mslFraction;
  h.uslLength = species.lengthMax * management.uslFraction;
  population.ledgers = StockingLedgers{};
  h.bagInForce = management.bagLimit;

  if (species.rickerRecruitment) {
    h.srAlpha = species.rickerAlpha;
    h.srBeta = species.rickerBeta;
  } else {
    h.srAlpha = species.bhAlpha;
    h.srBeta = species.bhBeta;
  }

  for (int32_t g = 0; g < kAnglerGroups; ++g) {
    setUpGroup(current.groups[static_cast<std::size_t>(g)], g, population.currentAngling, management);
  }

  // A lake without natural recruitment starts empty and is stocked from the first year.
  const bool stockedOnly = !species.naturalRecruitment;
  run.initialDensityScale = stockedOnly ? 0.0 : management.initialDensityScale;
  placeInitialCohorts(current, population.speciesIndex, species, run.lengthGroups, run.initialDensityScale,
                      management);

  // The snapshots are read only after the run, which takes them in its last year.
  summarize(current, species.maxAge, species.ageMaturation, true);

  run.firstYoyYear = stockedOnly ? 1 : management.firstYoyStockingYear;
  run.firstAdultYear = stockedOnly ? 1 : management.firstAdultStockingYear;
  run.nextYoyYear = run.firstYoyYear;
  run.nextAdultYear = run.firstAdultYear;
  return run;
}

void simulateYear(int32_t year, ScenarioRun& run, PopulationRecords& population,
                  AnglingRecords& angling, const Management& management) {
  const SpeciesBiology& species = population.currentSpecies;
  const SpeciesStocking& stocking = population.currentStocking;
  const LengthGroups& groups = run.lengthGroups;
  LakeState& current = population.current;
  LakeHeader& h = current.header;
  const bool lastYear = year == kSimulationYears;

  keepStartOfYear(population.previous, current);
  // The eggs of the fish of the start of the year, then ageing; the egg sums are spawning's.
  spawn(current, year, management.referenceYear, species);
  age(current, species, population.speciesIndex, population.ledgers);
  // Of the sums of the aged lake only the reference year's age-1 sums and, from the reference year
  // on, the total of squared lengths are read before the summary after stocking rewrites them all.
  if (year == management.referenceYear) {
    summarize(current, species.maxAge, species.ageMaturation, false);
  } else if (year > management.referenceYear) {
    h.l2Total = lakeTotal(current, species.maxAge, &Cohort::L2);
  }
  recruit(current, species, stocking);
  if (population.recruitmentDeviations != nullptr && year >= kFirstAnglingYear) {
    const double deviation = (*population.recruitmentDeviations)[static_cast<std::size_t>(year - 1)];
    h.recruitsWild *= deviation;
    h.recruitsStocked *= deviation;
    h.addedRecruitsWild = h.recruitsWild;
    h.addedRecruitsStocked = h.recruitsStocked;
  }

  if (year == management.referenceYear) {
    placeRecruits(current, species, groups.groupWeight);
    h.refNAge1 = h.nAge1;
    h.refBAge1 = h.bAge1;
    h.refL2 = species.naturalRecruitment ? h.l2Total : species.l2Reference;
    h.refRecruitsWild = h.recruitsWild;
    h.refEggsWild = h.eggsWild;
  }

  h.mortLengthRef = species.lengthMax;
  h.mInf = management.growthFactor * species.growthIncrement / species.lengthMax;
  if (year < management.referenceYear) {
    h.mExponent = -1.0;
  } else {
    h.mExponent = math::log(1.0 + 0.73 * (h.l2Total - h.refL2) / h.refL2) / math::log(h.mInf) - 1.0;
  }

  if (management.stockYoy && year >= run.firstYoyYear && year == run.nextYoyYear) {
    stockYoungFish(current, species, stocking, management, population.ledgers, groups.groupWeight,
                   groups.relGrowth);
    run.nextYoyYear += management.stockingInterval;
  } else {
    placeRecruits(current, species, groups.groupWeight);
  }

  // The adult stocking year advances whether or not the level buys any fish.
  if (management.stockAdults && year >= run.firstAdultYear && year == run.nextAdultYear) {
    if (management.adultStockingLevel > 0.0) {
      run.result.adultStockedDensity = stockAdultFish(current, species, stocking, management,
                                                      population.ledgers, groups.groupWeight,
                                                      groups.relGrowth);
    }
    run.nextAdultYear += management.stockingInterval;
  }

  // The growth rates read the lake's biomass; the last year's start-of-year snapshot holds all sums.
  if (lastYear) {
    summarize(current, species.maxAge, species.ageMaturation, false);
  } else {
    h.bTotal = lakeTotal(current, species.maxAge, &Cohort::B);
  }
  growthRates(current, species, stocking, management.growthFactor, groups.relGrowth);
  updateParticipation(current, year, population.previous, management, angling.potentialEffort);
  if (lastYear) population.snapshots[kStartOfYear] = current;

  anglingStep(current, species, stocking);
  growInLength(current, species);
  clearFecundity(current, species.maxAge);
  h.recruitsWild = 0.0;
  h.recruitsStocked = 0.0;
  if (lastYear || run.everyYearRead) summarize(current, species.maxAge, species.ageMaturation, true);
  // The end-of-year snapshot taken here is overwritten whole after the economics below, so only that
  // second copy is taken.

  h.groupSums.fill(0.0);
  h.tUtility = 0.0;
  h.welfare = 0.0;
  h.netBenefit = 0.0;
  if (year >= kFirstAnglingYear) {
    for (std::size_t g = 0; g < kAnglerGroups; ++g) {
      catchStatistics(current.groups[g], h.effortGroup, h.mslLength, h.uslLength);
      addGroupSums(h.groupSums, current.groups[g], management.groupShares[g]);
    }
    for (AnglerGroup& group : current.groups) {
      computeUtility(group, h.mslLength, h.uslLength, h.bagInForce, species, management);
    }
    accumulateWelfare(current, management, angling.baselineUtility);
  }

  stockingEconomics(current, species, management, population.ledgers);
  if (lastYear) population.snapshots[kEndOfYear] = current;
}

namespace {

bool hasBurnIn(const PopulationRecords& population, const ScenarioRun& run) {
  return population.currentSpecies.naturalRecruitment && run.firstYoyYear >= kFirstAnglingYear &&
         run.firstAdultYear >= kFirstAnglingYear;
}

BurnInKey burnInKeyOf(const PopulationRecords& population, const ScenarioRun& run, const Management& management) {
  return BurnInKey{population.currentSpecies, population.currentStocking, population.currentAngling,
                   population.speciesIndex,   management.referenceYear,      run.initialDensityScale,
                   management.growthFactor};
}

// The set-up's lake becomes the burn-in's, with this simulation's size limits and bag in force; the
// recorder sees the burn-in years again.
void resumeFromBurnIn(PopulationRecords& population, const BurnIn& burnIn, const YearRecorder& recorder) {
  LakeHeader& h = population.current.header;
  const double msl = h.mslLength;
  const double usl = h.uslLength;
  const double bag = h.bagInForce;
  population.current.wild = burnIn.wild;
  population.current.stocked = burnIn.stocked;
  population.ledgers = burnIn.ledgers;
  if (recorder.record != nullptr) {
    for (int32_t year = 1; year < kFirstAnglingYear; ++year) {
      h = burnIn.yearHeaders[static_cast<std::size_t>(year - 1)];
      h.mslLength = msl;
      h.uslLength = usl;
      h.bagInForce = bag;
      recorder.record(recorder.context, year, population.current);
    }
  }
  h = burnIn.header;
  h.mslLength = msl;
  h.uslLength = usl;
  h.bagInForce = bag;
}

void simulateYears(int32_t first, int32_t last, ScenarioRun& run, PopulationRecords& population,
                   AnglingRecords& angling, const Management& management, const YearRecorder& recorder,
                   BurnIn* keep) {
  run.everyYearRead = keep != nullptr || recorder.record != nullptr;
  for (int32_t year = first; year <= last; ++year) {
    simulateYear(year, run, population, angling, management);
    if (keep != nullptr) keep->yearHeaders[static_cast<std::size_t>(year - 1)] = population.current.header;
    if (recorder.record != nullptr) recorder.record(recorder.context, year, population.current);
  }
}

}  // namespace

SimulationResult simulateScenario(PopulationRecords& population, AnglingRecords& angling,
                                  const Management& management, const YearRecorder& recorder,
                                  const BurnIn* burnIn) {
  ScenarioRun run = setUpScenario(population, angling, management);
  int32_t first = 1;
  if (burnIn != nullptr && burnIn->kept && hasBurnIn(population, run) &&
      burnIn->key == burnInKeyOf(population, run, management)) {
    resumeFromBurnIn(population, *burnIn, recorder);
    first = kFirstAnglingYear;
  }
  simulateYears(first, kSimulationYears, run, population, angling, management, recorder, nullptr);
  return run.result;
}

namespace {

// The burn-in years of the run, kept in burnIn.
void simulateBurnIn(BurnIn& burnIn, const BurnInKey& key, ScenarioRun& run, PopulationRecords& population,
                    AnglingRecords& angling, const Management& management, const YearRecorder& recorder) {
  burnIn.kept = false;
  simulateYears(1, kFirstAnglingYear - 1, run, population, angling, management, recorder, &burnIn);
  burnIn.kept = true;
  burnIn.key = key;
  burnIn.header = population.current.header;
  burnIn.wild = population.current.wild;
  burnIn.stocked = population.current.stocked;
  burnIn.ledgers = population.ledgers;
}

}  // namespace

bool keepBurnIn(BurnIn& burnIn, PopulationRecords& population, AnglingRecords& angling,
                const Management& management) {
  ScenarioRun run = setUpScenario(population, angling, management);
  burnIn.kept = false;
  if (!hasBurnIn(population, run)) return false;
  simulateBurnIn(burnIn, burnInKeyOf(population, run, management), run, population, angling, management, {});
  return true;
}

SimulationResult simulateScenarioKeepingBurnIn(PopulationRecords& population, AnglingRecords& angling,
                                               const Management& management, BurnIn& burnIn,
                                               const YearRecorder& recorder) {
  ScenarioRun run = setUpScenario(population, angling, management);
  if (hasBurnIn(population, run)) {
    const BurnInKey key = burnInKeyOf(population, run, management);
    if (burnIn.kept && burnIn.key == key) {
      resumeFromBurnIn(population, burnIn, recorder);
    } else {
      simulateBurnIn(burnIn, key, run, population, angling, management, recorder);
    }
    simulateYears(kFirstAnglingYear, kSimulationYears, run, population, angling, management, recorder, nullptr);
  } else {
    simulateYears(1, kSimulationYears, run, population, angling, management, recorder, nullptr);
  }
  return run.result;
}

}  // namespace fennow
