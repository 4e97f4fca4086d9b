// What the library tells hosts about itself besides the tables it computes with: the species as users
// choose them, the levers in words, the sweep plans in words. Everything else the catalogue answers
// (names, lengths, densities, plans, variables, class names, file names) is read from the tables the
// simulation and the writers use.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/dimensions.h"
#include "sweep/sweep_plan.h"

namespace fennow {

// One species as users choose it: the code, the word they type and a few words for help texts.
struct SpeciesChoice {
  int32_t code;
  std::string_view key;
  std::string_view words;
};

inline constexpr int kSpeciesChoiceCount = 12;
// In the order users see them.
inline constexpr std::array<SpeciesChoice, kSpeciesChoiceCount> kSpeciesChoices{{
    {5, "pike", "pike"},
    {9, "zander", "zander"},
    {3, "perch", "perch"},
    {2, "brown", "brown trout"},
    {6, "carp", "carp"},
    {7, "rainbow", "rainbow trout"},
    {1, "eel", "eel"},
    {8, "roach", "roach"},
    {4, "bream", "bream"},
    {11, "eel-stocked", "eel in a lake without natural reproduction, kept up by stocking"},
    {12, "carp-stocked", "carp in a lake without natural reproduction, kept up by stocking"},
    {13, "rainbow-stocked", "rainbow trout in a lake without natural reproduction, kept up by stocking"},
}};

// A lever in words: what it is, the final-output-table column that shows its level (index among the
// settings columns), the unit of that column and what a repetition's axis value of it means.
struct LeverWords {
  std::string_view words;
  int32_t column;
  std::string_view unit;
  std::string_view axisWords;
};

// Indexed by lever number (kLeverMsl .. kLeverStkAdult).
inline constexpr std::array<LeverWords, 6> kLeverWords{{
    {"minimum size limit", 4, "cm", "the minimum size limit in cm"},
    {"upper size limit", 5, "cm", "the upper size limit in cm"},
    {"bag limit", 2, "fish per angler and day", "the bag limit in fish per angler and day"},
    {"fry stocking", 6, "fish per ha", "the fry stocked per ha"},
    {"fingerling stocking", 6, "fish per ha", "the fingerlings stocked per ha"},
    {"adult stocking", 7, "fish per ha", "the older fish per ha stocked in the repetition's last level"},
}};

// One line per scenario type, indexed by type.
inline constexpr std::array<std::string_view, kScenarioTypes> kPlanWords{
    "one sweep of each lever: minimum size limit, upper size limit, bag limit, fry, fingerling and adult "
    "stocking; no repetitions (66 simulations)",
    "minimum size limit sweeps, repeated with fry, fingerling, adult stocking (99)",
    "upper size limit sweeps, repeated with fry, fingerling, adult stocking (99)",
    "bag limit sweeps, repeated with fry, fingerling, adult stocking (99)",
    "fry, fingerling, adult stocking sweeps, each repeated over 4 minimum size limits (132)",
    "fry, fingerling, adult stocking sweeps, each repeated over 4 upper size limits (132)",
    "fry, fingerling, adult stocking sweeps, each repeated over 4 bag limits (132)",
    "minimum size limit, upper size limit, minimum size limit sweeps, each repeated over 4 bag limits (132)",
};

}  // namespace fennow
