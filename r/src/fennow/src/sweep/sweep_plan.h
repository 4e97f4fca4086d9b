// The sweep plan of every scenario type: its scenarios, the lever each sweeps over the 11 levels, the
// lever its repetitions vary and the repetition levels (the axis as a fraction of its range).
#pragma once

#include <array>
#include <cstdint>

#include "core/dimensions.h"

namespace fennow {

// Scenario types 0..7 have a plan.
inline constexpr int32_t kScenarioTypes = 8;

// One row of the plan table: the scenarios of a scenario type.
struct PlanRow {
  int32_t scenarioCount;
  int32_t repetitionCount;
  std::array<int32_t, kMaxScenarios> levelLevers;
  std::array<int32_t, kMaxScenarios> repetitionAxes;
  // Number of repetitionLevels entries the type sets (the rest keep their earlier values).
  int32_t levelsSet;
  std::array<double, kMaxRepetitions> repetitionLevels;
};

// The table in the letters of its levers, kept in a namespace of their own.
namespace plan_table {
inline constexpr int32_t M = kLeverMsl;
inline constexpr int32_t U = kLeverUsl;
inline constexpr int32_t B = kLeverBag;
inline constexpr int32_t F = kLeverStkFry;
inline constexpr int32_t G = kLeverStkFinger;
inline constexpr int32_t A = kLeverStkAdult;
inline constexpr int32_t N = kNoAxis;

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
}  // namespace plan_table
using plan_table::kPlanTable;

}  // namespace fennow
