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
// end-of-year snapshot would hold it. previous is copied whole every year: ageing and fecundity read
// its cohorts and the participation step its groups.
void simulateYear(int32_t year, ScenarioRun& run, PopulationRecords& population,
                  AnglingRecords& angling, SweepControls& controls);

// Set-up and years 1..150. Leaves current and both snapshots at year 150.
void simulateScenario(PopulationRecords& population, AnglingRecords& angling, SweepControls& controls);

}  // namespace fennow
