// Built-in constants of the angler model: the four angler classes, the species preferences of each
// class and the per-species angling settings. Read-only; copied into each group's parameters.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/species.h"

namespace fennow {

inline constexpr int kAnglerClassCount = 4;
inline constexpr std::array<std::string_view, kAnglerClassCount> kAnglerClassNames{
    "Generic", "Class1", "Class2", "Class3"};

using PerClass = std::array<double, kAnglerClassCount>;

struct AnglerClassTable {
  // Per-class coefficients, columns Generic, Class1, Class2, Class3.
  PerClass siteConstant;
  PerClass alternative1Utility;
  PerClass alternative2Utility;
  PerClass extraConstant;
  PerClass costCoefficient;
  // Scalars shared by all classes.
  double outOfRangeKeepFraction;
  double bagAllowance;
  double releaseMortality;
  double harvestScale;
  double countLimit;
  double participationSmoothing;
  double lakeChoiceWeight;
  double crowdingScale;
  double costDivisor;
};

inline constexpr AnglerClassTable kAnglerClassTable{
    {-0.6804, -0.1719, -1.0699, -1.2338},  // siteConstant
    {0.4343, 0.3868, 0.032, 1.8966},       // alternative1Utility
    {0.2461, -0.2149, 1.0379, -0.6628},    // alternative2Utility
    {0.0663, 0.0973, -0.0106, -0.017},     // extraConstant
    {-0.5212, -0.3788, -0.9681, -1.5276},  // costCoefficient
    0.0,     // outOfRangeKeepFraction
    0.0,     // bagAllowance
    0.05,    // releaseMortality
    1.0,     // harvestScale
    1000.0,  // countLimit
    0.5,     // participationSmoothing
    3.0,     // lakeChoiceWeight
    10.0,    // crowdingScale
    100.0,   // costDivisor
};

// How anglers of each class value one species (rows of per-class coefficients) and the constants of
// the catch process for it.
struct SpeciesPreference {
  std::string_view name;
  struct Rows {
    PerClass betaRegulation;
    PerClass betaRegulationSq;
    PerClass betaBag;
    PerClass betaTrophy;
    PerClass betaStocking;
    PerClass betaWildShare;
    PerClass betaCrowding;
    PerClass betaCatch;
    PerClass betaSize;

    bool operator==(const Rows&) const = default;
  } rows;
  double selectivitySlope;
  double selectivityMidFraction;
  double catchability;
};

inline constexpr std::array<SpeciesPreference, 7> kSpeciesPreferences{{
    {"Pike",
     {
         {{0.512, 0.5138, 0.1927, 1.3686}},  // betaRegulation
         {{-0.6887, -0.738, -0.2217, -1.5018}},  // betaRegulationSq
         {{-0.0103, -0.0035, -0.0433, 0.0113}},  // betaBag
         {{0.0253, 0.0242, 0.0085, 0.0879}},  // betaTrophy
         {{0.0981, 0.1172, 0.2369, -0.1226}},  // betaStocking
         {{0.0567, 0.0741, 0.0396, -0.2135}},  // betaWildShare
         {{-0.0424, -0.0377, -0.0636, -0.0611}},  // betaCrowding
         {{0.1236, 0.1087, 0.138, 0.1643}},  // betaCatch
         {{1.2338, 1.1396, 1.4082, 2.1521}},  // betaSize
     },
     0.3, 0.18, 0.02},
    {"Zander",
     {
         {{0.4477, 0.166, 0.3031, 2.9545}},  // betaRegulation
         {{-0.5421, -0.1402, -0.7437, -3.3862}},  // betaRegulationSq
         {{-0.002, 0.0015, -0.01, -0.0194}},  // betaBag
         {{0.0352, 0.0447, 0.0121, 0.0147}},  // betaTrophy
         {{0.0518, 0.0642, 0.1013, -0.0814}},  // betaStocking
         {{0.0862, 0.0711, 0.2275, 0.1829}},  // betaWildShare
         {{-0.0373, -0.0345, -0.0317, -0.0612}},  // betaCrowding
         {{0.1725, 0.1815, 0.1059, 0.3483}},  // betaCatch
         {{1.3446, 1.2373, 1.5051, 2.3053}},  // betaSize
     },
     0.3, 0.18, 0.02},
    {"Brown",
     {
         {{0.7388, 0.352, 2.7108, 2.8549}},  // betaRegulation
         {{-1.6667, -0.8487, -6.0168, -7.5742}},  // betaRegulationSq
         {{-0.0019, -0.007, -0.0115, 0.0646}},  // betaBag
         {{0.015, 0.015, 0.0222, -0.0262}},  // betaTrophy
         {{0.1347, 0.0256, 0.0997, 0.6411}},  // betaStocking
         {{-0.0573, -0.015, -0.1499, -0.0586}},  // betaWildShare
         {{-0.0431, -0.0379, -0.0585, -0.0903}},  // betaCrowding
         {{0.1875, 0.1306, 0.2826, 0.5279}},  // betaCatch
         {{1.4112, 1.3717, 1.5134, 2.277}},  // betaSize
     },
     0.3, 0.18, 0.02},
    {"Carp",
     {
         {{0.3343, 0.3707, 0.4159, -0.2945}},  // betaRegulation
         {{-0.6127, -0.506, -0.8263, -0.4078}},  // betaRegulationSq
         {{0.0086, 0.0075, 0.0095, 0.006}},  // betaBag
         {{0.0357, 0.0357, 0.0237, 0.0655}},  // betaTrophy
         {{0.0613, 0.0556, 0.1977, 0.0123}},  // betaStocking
         {{0.0992, 0.0823, 0.1536, -0.1142}},  // betaWildShare
         {{-0.0393, -0.0318, -0.0493, -0.0838}},  // betaCrowding
         {{0.1223, 0.0983, 0.1736, 0.3009}},  // betaCatch
         {{1.224, 1.1052, 1.2755, 2.5315}},  // betaSize
     },
     0.3, 0.18, 0.0036},
    {"Rainbow",
     {
         {{0.6914, 0.6704, 1.2754, -0.459}},  // betaRegulation
         {{-1.6102, -1.6664, -2.2003, 0.5141}},  // betaRegulationSq
         {{0.0124, 0.0122, 0.015, 0.0287}},  // betaBag
         {{0.0096, 0.0078, 0.0348, -0.028}},  // betaTrophy
         {{0.1173, 0.0757, 0.3204, 0.1254}},  // betaStocking
         {{0.0274, -0.0197, -0.0227, 0.3206}},  // betaWildShare
         {{-0.0318, -0.0291, -0.0307, -0.0711}},  // betaCrowding
         {{0.1456, 0.1346, 0.2139, 0.1114}},  // betaCatch
         {{1.3819, 1.307, 1.3047, 2.7781}},  // betaSize
     },
     0.3, 0.18, 0.0134},
    {"Eel",
     {
         {{0.7967, 0.6725, 1.4456, 1.2897}},  // betaRegulation
         {{-1.4501, -1.2892, -2.5874, -2.2163}},  // betaRegulationSq
         {{0.0145, 0.0103, 0.0129, 0.049}},  // betaBag
         {{0.0145, 0.0115, 0.0377, 0.0276}},  // betaTrophy
         {{0.0279, 0.0251, 0.1054, -0.1474}},  // betaStocking
         {{0.0896, 0.0707, 0.1133, 0.2226}},  // betaWildShare
         {{-0.026, -0.0225, -0.0487, -0.0592}},  // betaCrowding
         {{0.1763, 0.1906, 0.1816, 0.2166}},  // betaCatch
         {{1.2446, 1.2404, 1.2473, 2.1168}},  // betaSize
     },
     0.3, 0.18, 0.02},
    {"Other",
     {
         {{-0.0462, 0.1395, -1.1708, -1.0775}},  // betaRegulation
         {{0.1608, -0.6652, 3.0684, 3.4993}},  // betaRegulationSq
         {{0.0001, 0.0006, -0.0016, -0.0035}},  // betaBag
         {{0.0238, 0.0188, 0.0224, 0.0575}},  // betaTrophy
         {{0.0466, 0.0504, -0.049, 0.1669}},  // betaStocking
         {{0.06, 0.0369, -0.015, 0.3111}},  // betaWildShare
         {{-0.0294, -0.0252, -0.0534, -0.0521}},  // betaCrowding
         {{0.1303, 0.1298, 0.0458, 0.336}},  // betaCatch
         {{1.3635, 1.2863, 1.6561, 2.2914}},  // betaSize
     },
     0.3, 0.18, 0.02},
}};

// Record index of kSpeciesPreferences for each species row: Perch, Roach and Bream use "Other".
inline constexpr std::array<int, kSpeciesCount> kPreferenceForSpecies{0, 1, 6, 2, 3, 4, 5, 6, 6};

struct SpeciesAnglingSettings {
  double trophyLength;
  double bagDivisor;
  double sizeDivisor;
  double regulationDivisor;

  bool operator==(const SpeciesAnglingSettings&) const = default;
};

inline constexpr std::array<SpeciesAnglingSettings, kSpeciesCount> kSpeciesAnglingSettings{{
    {100.0, 1.0, 1.0, 100.0},  // Pike
    {80.0, 1.0, 1.0, 100.0},   // Zander
    {40.0, 4.0, 1.0, 100.0},   // Perch
    {60.0, 1.0, 1.0, 100.0},   // Brown
    {80.0, 1.0, 1.0, 100.0},   // Carp
    {60.0, 1.0, 1.0, 100.0},   // Rainbow
    {80.0, 1.0, 1.0, 100.0},   // Eel
    {35.0, 4.0, 1.0, 100.0},   // Roach
    {60.0, 4.0, 1.0, 100.0},   // Bream
}};

constexpr const AnglerClassTable& anglerClassTable() { return kAnglerClassTable; }
constexpr const SpeciesPreference& speciesPreferenceFor(int32_t speciesIndex) {
  return kSpeciesPreferences[static_cast<std::size_t>(kPreferenceForSpecies[static_cast<std::size_t>(speciesIndex)])];
}
constexpr const SpeciesAnglingSettings& speciesAnglingSettingsFor(int32_t speciesIndex) {
  return kSpeciesAnglingSettings[static_cast<std::size_t>(speciesIndex)];
}

}  // namespace fennow
