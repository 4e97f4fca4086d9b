// The run settings of one sweep as the host sends them, and the multipliers their indexes select.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/species_profile.h"

namespace fennow {

inline constexpr int kSeriesColumns = 6;

// The 21 values of setParams, kept until overwritten. Values are stored unchecked; the run
// validates them before it uses them.
struct RunSettings {
  int32_t speciesCode = 0;
  double licenceDensity = 5.0;
  int32_t scenarioType = 0;
  int32_t stockingIntervalIndex = 0;
  int32_t habitatDdSameIndex = 2;
  int32_t habitatSlopeSameIndex = 2;
  int32_t growthIndex = 2;
  int32_t survivalIndex = 3;
  int32_t classMix = 0;
  int32_t class1Percent = 0;
  int32_t class2Percent = 0;
  int32_t class3Percent = 0;
  int32_t anglerClass = 0;
  int32_t outputVariable = 0;
  int32_t seriesCount = 0;
  std::array<int32_t, kSeriesColumns> seriesColumn{};
  // The species of the sweep as a profile; none: the built-in species of speciesCode.
  std::optional<SpeciesProfile> profile;
};

// Stocking intervals: index i stocks every i + 1 years.
inline constexpr int32_t kStockingIntervals = 5;

// Multipliers selected by the index settings.
inline constexpr std::array<double, 4> kHabitatMultipliers{0.5, 0.75, 1.0, 2.0};
inline constexpr std::array<double, 4> kGrowthMultipliers{0.6, 0.8, 1.0, 1.2};
// Four separate relative-survival tables that happen to hold the same values, one per survival
// multiplier of the stocking record: eggs, recruits, immature fish, mature fish.
inline constexpr std::array<double, 4> kEggSurvivalMultipliers{0.5, 0.75, 0.9, 1.0};
inline constexpr std::array<double, 4> kRecruitSurvivalMultipliers{0.5, 0.75, 0.9, 1.0};
inline constexpr std::array<double, 4> kImmatureSurvivalMultipliers{0.5, 0.75, 0.9, 1.0};
inline constexpr std::array<double, 4> kMatureSurvivalMultipliers{0.5, 0.75, 0.9, 1.0};

}  // namespace fennow
