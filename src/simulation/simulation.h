// One complete 150-year simulation of the lake for the management set up by the sweep.
//
// The simulation reads the species working copies and the stocking record in PopulationRecords and the
// management in SweepControls, and works on PopulationRecords::current, ::previous, ::snapshots and
// ::ledgers. The potential angling effort of the simulation (licences per ha x 20 x 3) reaches the
// participation step through AnglingRecords::potentialEffort, which the set-up writes; the reference
// utilities travel between a baseline and its level simulations in AnglingRecords::baselineUtility.
#pragma once

#include <cstdint>

#include "angling/angling_records.h"
#include "core/lake_state.h"
#include "population/population_records.h"
#include "core/management.h"

namespace fennow {

struct LengthGroups {
  GroupValues relGrowth{};    // relative growth rate of each length group
  GroupValues groupWeight{};  // share of a new year-class in each group (sums to 1)
};

// The 11 growth-rate classes for a species with annual increment h.
LengthGroups lengthGroupsFor(double growthIncrement);

// What one simulation keeps besides the records: its length groups and the next year in which each
// kind of stocking happens.
struct ScenarioRun {
  LengthGroups lengthGroups;
  int32_t nextYoyYear = 0;
  int32_t nextAdultYear = 0;
};

// Set-up before year 1: potential effort, length groups, resets of the header, cohorts, angler groups
// and ledgers, size limits, the active stock-recruitment pair, the angler groups, the initial
// young-of-year after their first year of growth, the start-of-year snapshot and the stocking years.
// A species without natural recruitment starts empty (initialDensityScale is set to 0) and is stocked
// from year 1 (both first stocking years are set to 1); the caller sets those controls again.
ScenarioRun setUpScenario(PopulationRecords& population, AnglingRecords& angling,
                          SweepControls& controls);

// Year `year` (1..150) of the loop on population.current. The snapshots are read only after the run,
// so they are taken in the last year alone (kSimulationYears); in earlier years current is left as the
// end-of-year snapshot would hold it. previous keeps only what ageing and fecundity read
// (the cohorts of ages 0..maxAge) and what the participation step reads (the groups' participation).
void simulateYear(int32_t year, ScenarioRun& run, PopulationRecords& population,
                  AnglingRecords& angling, SweepControls& controls);

// The first year of the angling model; the years before it are the burn-in.
inline constexpr int32_t kFirstAnglingYear = 101;

// What the burn-in years read besides constants: in them no group fishes and, for a species with
// natural reproduction whose stocking starts with angling, nothing is stocked.
struct BurnInKey {
  SpeciesBiology species{};
  SpeciesStocking stocking{};
  int32_t speciesIndex = -1;
  int32_t referenceYear = 0;
  double initialDensityScale = 0.0;
  double growthFactor = 0.0;

  bool operator==(const BurnInKey&) const = default;
};

// The lake at the end of the burn-in of one simulation. Every simulation of a sweep goes through the
// same burn-in (the levers and repetition axes set only size limits, bag limits and stocking, which
// these years do not read), so a sweep keeps it once and starts its other simulations in the first
// angling year. The angler groups are not kept: the burn-in leaves them as the set-up made them.
// Whatever the year loop comes to record year by year must be kept here for the burn-in years too,
// and copied into every simulation that resumes from it.
struct BurnIn {
  bool kept = false;
  BurnInKey key;
  LakeHeader header;
  std::array<Cohort, kCohorts> wild;
  std::array<Cohort, kCohorts> stocked;
  StockingLedgers ledgers;
};

// Set-up and years 1..150. Leaves current and both snapshots at year 150. With a kept burn-in that
// matches this simulation, the simulation resumes from it in the first angling year instead of
// simulating the burn-in; the results are the same bit for bit.
void simulateScenario(PopulationRecords& population, AnglingRecords& angling, SweepControls& controls,
                      const BurnIn* burnIn = nullptr);

// simulateScenario that also keeps its burn-in in burnIn when it has one and burnIn holds none that
// matches.
void simulateScenarioKeepingBurnIn(PopulationRecords& population, AnglingRecords& angling,
                                   SweepControls& controls, BurnIn& burnIn);

}  // namespace fennow
