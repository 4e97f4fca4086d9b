// The yearly trajectories of a level simulation: one row per year 1..150 of the lake-level
// quantities the final output tables report. Each value is read with the capture's own accessor
// (kLakeVariables, kAnglerVariables) from the lake as it stands at the end of the year, so the row of
// year 150 equals the captured values bit for bit.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/dimensions.h"
#include "core/lake_state.h"
#include "output/catalogue.h"
#include "simulation/simulation.h"

namespace fennow {

// A trajectory column: the final output table's variable it follows, and whether the angling model
// computes it only from the first angling year on (the rows before hold NaN).
struct TrajectoryVariable {
  std::string_view name;
  bool perAnglerGroup;
  bool fromFirstAnglingYear;
};

inline constexpr int kTrajectoryLakeVariableCount = 15;
inline constexpr int kTrajectoryAnglerVariableCount = 4;
// The lake-level variables first, then the ones repeated for each angler group in use.
inline constexpr std::array<TrajectoryVariable, kTrajectoryLakeVariableCount + kTrajectoryAnglerVariableCount>
    kTrajectoryVariables{{
        {"Nd_lake", false, false},
        {"Nd_interest", false, false},
        {"BiomassD", false, false},
        {"Bd_interest", false, false},
        {"Catch_D", false, false},
        {"Catch_Bd", false, false},
        {"Harvest_D", false, false},
        {"Harvest_Bd", false, false},
        {"Hook_D", false, false},
        {"Hook_Bd", false, false},
        {"Effort", false, false},
        {"TUtility", false, true},
        {"Welfare", false, true},
        {"Stk_cost", false, false},
        {"Net_Benefit", false, true},
        {"CPUE_angler", true, true},
        {"trophy_catch", true, true},
        {"Indiv_util", true, true},
        {"WTP", true, true},
    }};

// Where each trajectory variable's accessor sits in the output catalogue.
inline constexpr std::array<int, kTrajectoryVariables.size()> kTrajectoryCatalogueIndex = [] {
  std::array<int, kTrajectoryVariables.size()> index{};
  for (std::size_t i = 0; i < kTrajectoryVariables.size(); ++i) {
    const TrajectoryVariable& v = kTrajectoryVariables[i];
    index[i] = v.perAnglerGroup ? anglerVariableIndex(v.name) : lakeVariableIndex(v.name);
  }
  return index;
}();
static_assert([] {
  for (std::size_t i = 0; i < kTrajectoryVariables.size(); ++i) {
    if (kTrajectoryCatalogueIndex[i] < 0) return false;
    if (kTrajectoryVariables[i].perAnglerGroup != (i >= kTrajectoryLakeVariableCount)) return false;
  }
  return true;
}(), "every trajectory variable is an output variable, the lake-level ones first");

// The values of one level simulation, without the year: kSimulationYears rows of
// trajectoryColumns(groups) values, row-major. Columns: the lake-level variables, then for each
// angler group in use (group order) its per-group variables.
struct Trajectory {
  int32_t groups = 0;
  std::vector<double> values;
};

constexpr int32_t trajectoryColumns(int32_t groups) {
  return kTrajectoryLakeVariableCount + groups * kTrajectoryAnglerVariableCount;
}

// Sizes the trajectory for `groups` angler groups (1, or 3 for a mix of classes), every value NaN.
void startTrajectory(Trajectory& trajectory, int32_t groups);
// Fills the row of `year` (1..150) from the lake at the end of that year.
void recordTrajectoryYear(Trajectory& trajectory, int32_t year, const LakeState& endOfYear);
// A recorder for simulateScenario that fills the trajectory (which must outlive the simulation).
YearRecorder trajectoryRecorder(Trajectory& trajectory);

}  // namespace fennow
