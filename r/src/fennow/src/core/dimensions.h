// The sizes every layer shares: cohort arrays, angler groups, the sweep plan's scenarios, repetitions
// and levels, the length of one simulation, and the lever numbers.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace fennow {

inline constexpr int kAges = 22;          // ages 0..21 in the cohort arrays
inline constexpr int kLengthGroups = 11;  // growth-rate classes per age
inline constexpr int kCohorts = kAges * kLengthGroups;
inline constexpr int kAnglerGroups = 3;

// Lever numbers; as a repetition axis kNoAxis means the scenario has no repetition axis.
inline constexpr int32_t kLeverMsl = 0;
inline constexpr int32_t kLeverUsl = 1;
inline constexpr int32_t kLeverBag = 2;
inline constexpr int32_t kLeverStkFry = 3;
inline constexpr int32_t kLeverStkFinger = 4;
inline constexpr int32_t kLeverStkAdult = 5;
inline constexpr int32_t kNoAxis = 6;
inline constexpr std::array<std::string_view, 6> kLeverNames{"MSL",     "USL",        "Bag",
                                                             "Stk_fry", "Stk_finger", "Stk_adult"};

inline constexpr int kMaxScenarios = 6;
inline constexpr int kMaxRepetitions = 4;
inline constexpr int kLevels = 11;
inline constexpr int32_t kSimulationYears = 150;

// Years of a simulation: anglers fish and stocking may start from kFirstAnglingYear on; the reference
// values of the stock are taken in kReferenceYear, or in kStockedOnlyReferenceYear in a lake without
// natural reproduction.
inline constexpr int32_t kFirstAnglingYear = 101;
inline constexpr int32_t kReferenceYear = 90;
inline constexpr int32_t kStockedOnlyReferenceYear = 50;

}  // namespace fennow
