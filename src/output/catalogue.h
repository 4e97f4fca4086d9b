// The output variables of the final output tables, in the order in which a sweep writes them. The
// position of a variable is the index of its grid in OutputRecords (lakeGrids, anglerGrids[group]);
// the capture and the table writer both walk these tables, so a variable is named in one place only.
#pragma once

#include <array>
#include <string_view>

#include "core/angler_group.h"
#include "output/result_grids.h"
#include "core/lake_state.h"

namespace fennow {

// A lake-level variable: its name (part of the file name and the column labels) and the value the
// capture stores from the end-of-year header.
struct LakeVariable {
  std::string_view name;
  double (*value)(const LakeHeader& header);
};

// An angler-class variable: one table per angler group in use; the value comes from that group.
struct AnglerVariable {
  std::string_view name;
  double (*value)(const AnglerGroup& group);
};

inline constexpr std::array<LakeVariable, kLakeVariableCount> kLakeVariables{{
    {"aveL_stk", [](const LakeHeader& h) { return h.aveLStocked; }},
    {"Bd_stocked", [](const LakeHeader& h) { return h.bStockedIn; }},
    {"Density_stocked", [](const LakeHeader& h) { return h.densityStocked; }},
    {"Effort", [](const LakeHeader& h) { return h.effortTotal; }},
    {"TUtility", [](const LakeHeader& h) { return h.tUtility; }},
    {"Welfare", [](const LakeHeader& h) { return h.welfare; }},
    {"Stk_cost", [](const LakeHeader& h) { return h.stockCostTotal; }},
    {"Cost_indiv", [](const LakeHeader& h) { return h.stockCostPerFish; }},
    {"Cost_Long_Surv_Ind", [](const LakeHeader& h) { return h.costPerAdult; }},
    {"Net_Benefit", [](const LakeHeader& h) { return h.netBenefit; }},
    {"Nd_lake", [](const LakeHeader& h) { return h.nTotal; }},
    {"Nd_interest", [](const LakeHeader& h) { return h.nAdult; }},
    {"BiomassD", [](const LakeHeader& h) { return h.bTotal; }},
    {"Bd_interest", [](const LakeHeader& h) { return h.bAdult; }},
    {"L2_density", [](const LakeHeader& h) { return h.l2Total; }},
    {"Catch_D", [](const LakeHeader& h) { return h.lakeCatch[0]; }},
    {"Harvest_D", [](const LakeHeader& h) { return h.lakeCatch[2]; }},
    {"Hook_D", [](const LakeHeader& h) { return h.lakeCatch[4]; }},
    // Harvest over all fishing deaths; unguarded, so a level without either gives 0/0 (NaN).
    {"efficiencyN", [](const LakeHeader& h) { return h.lakeCatch[2] / (h.lakeCatch[4] + h.lakeCatch[2]); }},
    {"Catch_Bd", [](const LakeHeader& h) { return h.lakeCatch[1]; }},
    {"Harvest_Bd", [](const LakeHeader& h) { return h.lakeCatch[3]; }},
    {"Hook_Bd", [](const LakeHeader& h) { return h.lakeCatch[5]; }},
    {"efficiencyB", [](const LakeHeader& h) { return h.lakeCatch[3] / (h.lakeCatch[5] + h.lakeCatch[3]); }},
    {"Ave_day_catch", [](const LakeHeader& h) { return h.groupSums[1]; }},
}};

inline constexpr std::array<AnglerVariable, kAnglerVariableCount> kAnglerVariables{{
    {"crowd", [](const AnglerGroup& g) { return g.crowding; }},
    {"ave_sz", [](const AnglerGroup& g) { return g.meanLength; }},
    {"max_sz", [](const AnglerGroup& g) { return g.topLength; }},
    {"trophy_catch", [](const AnglerGroup& g) { return g.trophyCatch; }},
    {"%wild_catch", [](const AnglerGroup& g) { return g.wildShare; }},
    {"Indiv_util", [](const AnglerGroup& g) { return g.utility; }},
    {"WTP", [](const AnglerGroup& g) { return g.willingnessToPay; }},
    {"Prob_fish", [](const AnglerGroup& g) { return g.participation; }},
    {"effort_angler", [](const AnglerGroup& g) { return g.effort; }},
    {"CPUE_angler", [](const AnglerGroup& g) { return g.catchPerAngler; }},
    {"HPUE_angler", [](const AnglerGroup& g) { return g.harvestPerAngler; }},
    {"hookPUE_angler", [](const AnglerGroup& g) { return g.hookDeathsPerAngler; }},
}};

// Grid index of a variable by name, -1 when the catalogue has no such variable.
constexpr int lakeVariableIndex(std::string_view name) {
  for (int i = 0; i < kLakeVariableCount; ++i) {
    if (kLakeVariables[i].name == name) return i;
  }
  return -1;
}

constexpr int anglerVariableIndex(std::string_view name) {
  for (int i = 0; i < kAnglerVariableCount; ++i) {
    if (kAnglerVariables[i].name == name) return i;
  }
  return -1;
}

}  // namespace fennow
