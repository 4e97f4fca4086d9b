// One complete 150-year simulation of the lake for the management set up by the sweep.
#pragma once

#include "angling/angling_records.h"
#include "population/lake_state.h"
#include "population/population_records.h"
#include "sweep/sweep_controls.h"

namespace fennow {

struct LengthGroups {
  GroupValues relGrowth{};    // relative growth rate of each length group
  GroupValues groupWeight{};  // share of a new year-class in each group (sums to 1)
};

// The 11 growth-rate classes for a species with annual increment h.
LengthGroups lengthGroupsFor(double growthIncrement);

// Runs years 1..150 from a fresh initial population. Leaves current and both snapshots at year 150.
void simulateScenario(PopulationRecords& population, AnglingRecords& angling, SweepControls& controls);

}  // namespace fennow
