// The output variables of the final output tables, in the order in which a sweep writes them. The
// position of a variable is the index of its grid in OutputRecords (lakeGrids, anglerGrids[group]);
// the capture and the table writer both walk these tables, so a variable is named in one place only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/angler_group.h"
#include "output/result_grids.h"
#include "core/lake_state.h"

namespace fennow {

// A lake-level variable: its name (part of the file name and the column labels), what it measures
// and in which unit, the number the desktop read-back selects it by (0: none) and the value the
// capture stores from the end-of-year header.
struct LakeVariable {
  std::string_view name;
  std::string_view words;
  std::string_view unit;
  int32_t readBack;
  double (*value)(const LakeHeader& header);
};

// An angler-class variable: one table per angler group in use; the value comes from that group.
struct AnglerVariable {
  std::string_view name;
  std::string_view words;
  std::string_view unit;
  int32_t readBack;
  double (*value)(const AnglerGroup& group);
};

inline constexpr std::array<LakeVariable, kLakeVariableCount> kLakeVariables{{
    {"aveL_stk",
     "mean length of the fish stocked in the year",
     "cm", 0, [](const LakeHeader& h) { return h.aveLStocked; }},
    {"Bd_stocked",
     "biomass stocked in the year",
     "kg per ha", 0, [](const LakeHeader& h) { return h.bStockedIn; }},
    {"Density_stocked",
     "fish stocked in the year",
     "fish per ha", 0, [](const LakeHeader& h) { return h.densityStocked; }},
    {"Effort",
     "angling effort of all angler groups",
     "angler days per ha", 0, [](const LakeHeader& h) { return h.effortTotal; }},
    {"TUtility",
     "total utility of the anglers, summed over the groups",
     "utility per ha", 0, [](const LakeHeader& h) { return h.tUtility; }},
    {"Welfare",
     "angler welfare: willingness to pay summed over the anglers",
     "100 money units per ha", 0, [](const LakeHeader& h) { return h.welfare; }},
    {"Stk_cost",
     "stocking cost of the year",
     "money units per ha", 0, [](const LakeHeader& h) { return h.stockCostTotal; }},
    {"Cost_indiv",
     "cost of one stocked fish",
     "money units per fish", 0, [](const LakeHeader& h) { return h.stockCostPerFish; }},
    {"Cost_Long_Surv_Ind",
     "stocking cost per stocked fish that lives to maturity",
     "money units per fish", 13, [](const LakeHeader& h) { return h.costPerAdult; }},
    {"Net_Benefit",
     "net benefit of the fishery: welfare minus the stocking cost of the year",
     "money units per ha", 14, [](const LakeHeader& h) { return h.netBenefit; }},
    {"Nd_lake",
     "fish density",
     "fish per ha", 1, [](const LakeHeader& h) { return h.nTotal; }},
    {"Nd_interest",
     "density of adult fish",
     "fish per ha", 2, [](const LakeHeader& h) { return h.nAdult; }},
    {"BiomassD",
     "fish biomass",
     "kg per ha", 3, [](const LakeHeader& h) { return h.bTotal; }},
    {"Bd_interest",
     "biomass of adult fish",
     "kg per ha", 4, [](const LakeHeader& h) { return h.bAdult; }},
    {"L2_density",
     "sum of the squared lengths of all fish, which steers natural mortality",
     "cm2 per ha", 0, [](const LakeHeader& h) { return h.l2Total; }},
    {"Catch_D",
     "catch",
     "fish per ha", 0, [](const LakeHeader& h) { return h.lakeCatch[0]; }},
    {"Harvest_D",
     "harvest",
     "fish per ha", 6, [](const LakeHeader& h) { return h.lakeCatch[2]; }},
    {"Hook_D",
     "fish that died after release (hooking deaths)",
     "fish per ha", 0, [](const LakeHeader& h) { return h.lakeCatch[4]; }},
    // Harvest over all fishing deaths; unguarded, so a level without either gives 0/0 (NaN).
    {"efficiencyN",
     "harvest as a share of all fish killed by angling (harvest and hooking deaths), by number",
     "share", 0, [](const LakeHeader& h) { return h.lakeCatch[2] / (h.lakeCatch[4] + h.lakeCatch[2]); }},
    {"Catch_Bd",
     "catch",
     "kg per ha", 0, [](const LakeHeader& h) { return h.lakeCatch[1]; }},
    {"Harvest_Bd",
     "harvest",
     "kg per ha", 7, [](const LakeHeader& h) { return h.lakeCatch[3]; }},
    {"Hook_Bd",
     "fish that died after release (hooking deaths)",
     "kg per ha", 0, [](const LakeHeader& h) { return h.lakeCatch[5]; }},
    {"efficiencyB",
     "harvest as a share of all fish killed by angling (harvest and hooking deaths), by biomass",
     "share", 0, [](const LakeHeader& h) { return h.lakeCatch[3] / (h.lakeCatch[5] + h.lakeCatch[3]); }},
    {"Ave_day_catch",
     "fish caught per angler day, weighted over the angler groups",
     "fish per angler day", 0, [](const LakeHeader& h) { return h.groupSums[1]; }},
}};

inline constexpr std::array<AnglerVariable, kAnglerVariableCount> kAnglerVariables{{
    {"crowd",
     "crowding: mean angling effort of the three groups per day of the year",
     "angler days per ha and day", 0, [](const AnglerGroup& g) { return g.crowding; }},
    {"ave_sz",
     "mean length of the catch of the angler class",
     "cm", 0, [](const AnglerGroup& g) { return g.meanLength; }},
    {"max_sz",
     "length reached by the largest 5 % of the catch of the angler class",
     "cm", 0, [](const AnglerGroup& g) { return g.topLength; }},
    {"trophy_catch",
     "trophies caught per effort day of the angler class",
     "fish per angler day", 10, [](const AnglerGroup& g) { return g.trophyCatch; }},
    {"%wild_catch",
     "share of wild fish in the catch of the angler class, by number",
     "share", 0, [](const AnglerGroup& g) { return g.wildShare; }},
    {"Indiv_util",
     "utility of fishing the lake for the angler class",
     "utility", 0, [](const AnglerGroup& g) { return g.utility; }},
    {"WTP",
     "willingness to pay of the angler class for the change against the baseline",
     "100 money units per angler", 11, [](const AnglerGroup& g) { return g.willingnessToPay; }},
    {"Prob_fish",
     "probability that a potential angler of the class fishes the lake",
     "probability", 0, [](const AnglerGroup& g) { return g.participation; }},
    {"effort_angler",
     "angling effort of the angler class",
     "angler days per ha", 0, [](const AnglerGroup& g) { return g.effort; }},
    {"CPUE_angler",
     "catch per unit of effort of the angler class",
     "fish per angler day", 8, [](const AnglerGroup& g) { return g.catchPerAngler; }},
    {"HPUE_angler",
     "harvest per unit of effort of the angler class",
     "fish per angler day", 0, [](const AnglerGroup& g) { return g.harvestPerAngler; }},
    {"hookPUE_angler",
     "fish that died after release per unit of effort of the angler class",
     "fish per angler day", 0, [](const AnglerGroup& g) { return g.hookDeathsPerAngler; }},
}};

// The read-back number that selects the angler table of catchPerAngler with its values tripled.
inline constexpr int32_t kReadBackTripledCatch = 9;

// The table a desktop read-back number selects: the variable's name and whether it is per angler class.
struct ReadBackTable {
  std::string_view name;
  bool perAnglerClass;
};
constexpr std::optional<ReadBackTable> readBackTable(int32_t readBack) {
  if (readBack <= 0) return std::nullopt;
  for (const LakeVariable& v : kLakeVariables) {
    if (v.readBack == readBack) return ReadBackTable{v.name, false};
  }
  for (const AnglerVariable& v : kAnglerVariables) {
    if (v.readBack == readBack || (readBack == kReadBackTripledCatch && v.name == "CPUE_angler")) {
      return ReadBackTable{v.name, true};
    }
  }
  return std::nullopt;
}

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

// The columns of a final output table before the repetition cell: the lever values and management in
// force at each level.
struct SettingsColumn {
  std::string_view label;
  std::string_view words;
};
inline constexpr int kSettingsColumnCount = 10;
inline constexpr std::array<SettingsColumn, kSettingsColumnCount> kSettingsColumns{{
    {"Lic_Nha", "licences per ha"},
    {"Lic_cost", "price of a licence"},
    {"Bag_Limit", "bag limit, fish per angler and day"},
    {"Prop_MSL", "minimum size limit as a share of the maximum length"},
    {"MSL_cm", "minimum size limit, cm"},
    {"USL_cm", "upper size limit, cm"},
    {"YOY_stock_density_Nha", "fry or fingerlings stocked per ha"},
    {"NonYOY_stock_density_Nha", "older fish stocked per ha"},
    {"Habitat_type", "habitat change in force"},
    {"Exclude_stk", "whether stocked fish are left out of the angler statistics"},
}};

// The four detail files of every repetition, in the order they are written after each level.
inline constexpr int kDetailKinds = 4;
inline constexpr std::array<std::string_view, kDetailKinds> kDetailNames{
    "Wild_N_L_EndYr", "Stocked_N_L_EndYr", "Size_classes_StartYr", "Size_classes_EndYr"};

}  // namespace fennow
