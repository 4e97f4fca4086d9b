// The sweep's own records: the lever ranges, the plan of the current sweep and what its repetitions
// vary, with the management that the levers set.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/dimensions.h"
#include "core/management.h"

namespace fennow {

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
  Management management;
  LeverRanges ranges;
  // The plan of the current sweep.
  int32_t scenarioCount = 3;
  int32_t repetitionCount = 4;
  std::array<double, kMaxRepetitions> repetitionLevels{0.0, 0.05, 0.5, 1.0};
  std::array<int32_t, kMaxScenarios> levelLevers{};
  std::array<int32_t, kMaxScenarios> repetitionAxes{};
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
