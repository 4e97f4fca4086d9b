// Built-in species records: the biology of the nine species and the stocked-fish / stocking record
// of each, plus the host's species codes. The tables are read-only; a run works on copies.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/dimensions.h"

namespace fennow {

inline constexpr int kSpeciesCount = 9;
inline constexpr int32_t kEelIndex = 6;

// Biology of one species. Copied whole into the run's working record at every sweep start.
struct SpeciesBiology {
  std::string_view name;
  int32_t maxAge;
  int32_t ageMaturation;
  double spareLength;
  double matSlope;
  double matIntercept;
  double recruitLength;
  double growthIncrement;
  double growthDensityCoef;
  double lengthMax;
  double weightA;
  double weightB;
  double gsi;
  double investmentFactor;
  double eggWeight;
  double eggFactor;
  double femaleFraction;
  bool rickerRecruitment;
  double bhAlpha;
  double bhBeta;
  double rickerAlpha;
  double rickerBeta;
  double spareRate;
  bool naturalRecruitment;
  double l2Reference;
  // Not in the table rows: a species' own data that built-in species take from these defaults (the
  // species profiles set them). The factor on every fish's natural mortality rate; 1 changes nothing.
  double naturalMortalityMultiplier = 1.0;
  // Whether mature fish leave the lake at each ageing step (of the built-in species only Eel's do).
  bool matureFishLeave = false;

  bool operator==(const SpeciesBiology&) const = default;
};

// What distinguishes hatchery fish from wild fish, what a stocked fish costs and how it is stocked.
struct SpeciesStocking {
  std::string_view name;
  std::string_view label;
  double relEggSurvival;
  double wildToStockedEggs;
  double stockedToWildEggs;
  double relRecruitSurvival;
  double relSurvivalImmature;
  double relSurvivalMature;
  double relGrowthStocked;
  double costCoef;
  double costExponent;
  double costIntercept;
  double costPerGram;
  double fryLength;
  double fingerlingLength;
  int32_t adultAge;
  double adultLength;
  double fryAux;
  double fryMaxDensity;
  double fingerlingAux;
  double fingerlingMaxDensity;
  double adultAux;
  double adultMaxDensity;

  bool operator==(const SpeciesStocking&) const = default;
};

// Rows: Pike 0, Zander 1, Perch 2, Brown 3, Carp 4, Rainbow 5, Eel 6, Roach 7, Bream 8.
inline constexpr std::array<SpeciesBiology, kSpeciesCount> kSpeciesTable{{
    // name, maxAge, ageMaturation, spareLength, matSlope, matIntercept, recruitLength, growthIncrement,
    // growthDensityCoef, lengthMax, weightA, weightB, gsi, investmentFactor, eggWeight, eggFactor,
    // femaleFraction, rickerRecruitment, bhAlpha, bhBeta, rickerAlpha, rickerBeta, spareRate,
    // naturalRecruitment, l2Reference
    {"Pike", 15, 2, 37.0, -3.25, 36.6, 0.8, 24.0, 0.01, 120.0, 0.0048, 3.059, 0.17, 3.4117647058823524, 0.005, 0.75, 0.5, 1, 0.000475, 4.92e-05, 0.000171, 6.87e-06, 0.46, 1, 0.0},
    {"Zander", 16, 3, 40.0, 1.52, 29.6, 0.5, 14.2, 0.0069, 103.0, 0.0058, 3.148, 0.1, 3.5999999999999996, 0.0005, 1.0, 0.5, 1, 9.71e-05, 4.05e-06, 2.32e-05, 3.47e-07, 0.26, 1, 0.0},
    {"Perch", 20, 4, 19.0, 1.24, 12.4, 0.6, 5.9, 0.003, 48.0, 0.0104, 3.14, 0.21, 1.5714285714285716, 0.0024, 1.0, 0.5, 1, 0.00354, 5.87e-06, 0.001297, 6.97e-07, 0.41, 1, 0.0},
    {"Brown", 15, 3, 27.0, -1.27, 27.8, 1.5, 9.9, 0.0075, 69.0, 0.0107, 3.0003, 0.18, 2.0, 0.07, 1.0, 0.5, 1, 0.152, 0.00103, 0.0326, 7.46e-05, 0.56, 1, 0.0},
    {"Carp", 20, 2, 27.0, -3.31, 30.8, 0.6, 21.3, 0.0022, 110.0, 0.02, 2.97, 0.2, 2.4499999999999997, 0.00092, 0.75, 0.5, 1, 0.0, 0.0, 2e-05, 2e-08, 0.33, 0, 277123.0},
    {"Rainbow", 13, 3, 33.0, -1.2, 33.7, 1.2, 20.2, 0.0087, 95.0, 0.0209, 2.84, 0.19, 2.8421052631578947, 0.084, 0.75, 0.5, 1, 0.0135, 1.75e-05, 0.0133, 1.19e-05, 0.46, 0, 229241.0},
    {"Eel", 20, 7, 63.0, 2.99, 42.3, 7.5, 7.9, 0.002, 100.0, 0.0014, 3.067, 0.48, 0.4375, 0.0002, 0.75, 0.5, 1, 7e-05, 4.96e-06, 2.13e-05, 5.25e-07, 0.14, 0, 47379.5},
    {"Roach", 14, 3, 16.0, -1.0, 17.0, 0.6, 5.0, 0.0015, 39.0, 0.0079, 3.07, 0.14, 2.071428571428571, 0.0004, 0.75, 0.5, 0, 0.00659, 6.05e-06, 0.000819, 2.53e-07, 0.44, 1, 0.0},
    {"Bream", 20, 5, 24.0, 0.87, 17.5, 0.65, 6.6, 0.007, 82.0, 0.0071, 3.11, 0.16, 1.0, 0.00105, 0.75, 0.5, 0, 0.000922, 7.11e-07, 0.000507, 1.73e-07, 0.31, 1, 0.0},
}};

inline constexpr std::array<SpeciesStocking, kSpeciesCount> kStockingTable{{
    // name, label, relEggSurvival, wildToStockedEggs, stockedToWildEggs, relRecruitSurvival,
    // relSurvivalImmature, relSurvivalMature, relGrowthStocked, costCoef, costExponent, costIntercept,
    // costPerGram, fryLength, fingerlingLength, adultAge, adultLength, fryAux, fryMaxDensity,
    // fingerlingAux, fingerlingMaxDensity, adultAux, adultMaxDensity
    {"Pike", "Equal", 1.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 0.009459, 1.736, 1.185, 0.01133, 2.0, 20.0, 2, 38.0, 159.0, 3173.0, 3.0, 58.0, 0.8, 20.0},
    {"Zander", "Equal", 1.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 0.01255, 1.758, 1.522, 0.01322, 2.0, 12.0, 2, 0.0, 118.0, 2355.0, 5.0, 101.0, 1.0, 26.0},
    {"Perch", "Equal", 1.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 0.001233, 2.084, 0.00361, 0.006888, 2.0, 6.0, 3, 0.0, 956.0, 19129.0, 97.0, 1938.0, 12.0, 290.0},
    {"Brown", "Equal", 1.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 0.0087, 1.547, 0.0059, 0.0907, 4.0, 8.0, 2, 0.0, 67.0, 1346.0, 23.0, 461.0, 6.0, 137.0},
    {"Carp", "Equal", 1.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 0.003535, 1.923, 0.3519, 0.0042, 4.0, 15.0, 2, 40.0, 98.0, 1967.0, 7.5, 155.0, 1.0, 23.5},
    {"Rainbow", "Equal", 1.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 0.0031, 1.904, 0.0408, 0.0052, 4.0, 12.0, 2, 27.0, 115.0, 2303.0, 14.0, 284.0, 3.0, 61.0},
    {"Eel", "Equal", 1.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 0.0032, 1.7246, 0.0554, 0.0171, 7.5, 12.0, 5, 40.0, 48.0, 968.0, 21.5, 430.0, 2.7, 54.0},
    {"Roach", "Equal", 1.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 5.1e-05, 2.921, 0.0462, 0.004, 3.0, 5.0, 3, 0.0, 3960.0, 79206.0, 890.0, 17813.0, 44.0, 1224.0},
    {"Bream", "Equal", 1.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 0.000136, 2.5698, 0.9439, 0.002, 2.0, 5.0, 5, 0.0, 6192.0, 123844.0, 588.0, 11756.0, 9.5, 314.0},
}};

// The host's species numbering 1..13. Codes 11..13 repeat Eel, Carp and Rainbow as lakes without
// natural reproduction; code 10 selects no row (row -1).
struct SpeciesCodeEntry {
  int32_t code;
  int32_t row;
};

inline constexpr std::array<SpeciesCodeEntry, 13> kSpeciesCodes{{
    {1, 6}, {2, 3}, {3, 2}, {4, 8}, {5, 0}, {6, 4}, {7, 5}, {8, 7}, {9, 1}, {10, -1}, {11, 6}, {12, 4}, {13, 5},
}};

// The table row of a species code, or nothing for code 10 and codes outside 1..13.
constexpr std::optional<int32_t> speciesRowForCode(int32_t code) {
  if (code < 1 || code > 13) return std::nullopt;
  const int32_t row = kSpeciesCodes[static_cast<std::size_t>(code - 1)].row;
  if (row < 0) return std::nullopt;
  return row;
}

// Codes above 10 are the lakes without natural reproduction, kept up by stocking alone.
constexpr bool isStockedOnlyCode(int32_t code) { return code > 10; }
constexpr bool naturalRecruitmentForCode(int32_t code) { return !isStockedOnlyCode(code); }
constexpr int32_t referenceYearForCode(int32_t code) {
  return isStockedOnlyCode(code) ? kStockedOnlyReferenceYear : kReferenceYear;
}

}  // namespace fennow
