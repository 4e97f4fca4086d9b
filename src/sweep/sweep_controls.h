// The management of the lake as the simulation, the angling model and the writers see it, and the
// values of the sweep plan that several subsystems share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace fennow {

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

struct SweepControls {
  int32_t referenceYear = 90;
  int32_t excludeStocked = 1;
  double initialDensityScale = 5.0;
  int32_t firstYoyStockingYear = 101;
  int32_t firstAdultStockingYear = 101;
  int32_t stockingInterval = 1;
  double growthFactor = 1.0;
  int32_t habitatType = 0;
  double habitatFactor = 1.0;
  int32_t mixedClasses = 1;
  int32_t singleClass = 0;
  std::array<double, 3> groupShares{0.0, 0.0, 0.0};
  double mslFraction = 0.0;
  double uslFraction = 0.0;
  double fixedMslCm = 0.0;
  double bagLimit = 0.0;
  double lakeLicenceDensity = 0.0;
  double licenceCost = 0.0;
  double yoyStockingLevel = 130.0;
  double adultStockingLevel = 0.65;
  int32_t stockYoy = 0;
  int32_t stockAdults = 0;
  double yoyStockingLength = 4.0;
  int32_t adultStockingAge = 2;
  double adultStockingLength = 22.0;
  double adultStockedDensity = 0.0;
  int32_t baselineRun = 0;
};

// Ends of the lever ranges (cm, fish or money per ha), rewritten by every level lever.
struct LeverRanges {
  double baselineMslFraction = 0.0;
  double defaultMslCm = 0.0;
  double uslCeilingCm = 0.0;
  double uslStartCm = 0.0;
  double mslTopCm = 0.0;
  double mslBottomCm = 0.0;
  double bagTop = 10.0;
  double bagBottom = 0.0;
  double stockingBottom = 0.0;
  double stockingTop = 0.0;
};

struct SweepRecords {
  SweepControls controls;
  LeverRanges ranges;
  // The plan of the current sweep.
  int32_t scenarioCount = 3;
  int32_t repetitionCount = 4;
  std::array<double, kMaxRepetitions> repetitionLevels{0.0, 0.05, 0.5, 1.0};
  std::array<int32_t, kMaxScenarios> levelLevers{};
  std::array<int32_t, kMaxScenarios> repetitionAxes{};
  int32_t currentLevelLever = 0;
  int32_t currentRepetitionAxis = kNoAxis;
  // What the repetitions of the current scenario vary.
  std::string repetitionAxisName;
  std::array<double, kMaxRepetitions> repetitionAxisValues{};
  // Ends every result file name before ".txt".
  std::string resultSuffix = "_Harv_regs";
  // Stock-recruitment parameters bhAlpha, bhBeta, rickerAlpha, rickerBeta before any habitat change.
  std::array<double, 4> savedRecruitment{};
  int32_t simulationCounter = 0;
};

}  // namespace fennow
