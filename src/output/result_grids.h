// Per-level results of a scenario: one grid per output variable, [level][repetition], and the lever
// values in force at each level.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/lake_state.h"
#include "core/species.h"
#include "core/dimensions.h"
#include "output/result_file.h"

namespace fennow {

using ResultGrid = std::array<std::array<double, kMaxRepetitions>, kLevels>;

inline constexpr int kLakeVariableCount = 24;
inline constexpr int kAnglerVariableCount = 12;

struct LevelSettings {
  std::array<double, kLevels> levelLicNha{};
  std::array<double, kLevels> levelLicCost{};
  std::array<double, kLevels> levelBagLimit{};
  std::array<double, kLevels> levelPropMsl{};
  std::array<double, kLevels> levelMslCm{};
  std::array<double, kLevels> levelUslCm{};
  std::array<double, kLevels> levelYoyStockDensity{};
  std::array<double, kLevels> levelNonYoyStockDensity{};
};

#if defined(_WIN32)
inline constexpr const char* kDefaultOutputDirectory = ".\\output\\";
#else
inline constexpr const char* kDefaultOutputDirectory = "output/";
#endif

struct OutputRecords {
  // Indexed in the order of the output catalogue.
  std::array<ResultGrid, kLakeVariableCount> lakeGrids{};
  std::array<std::array<ResultGrid, kAnglerVariableCount>, kAnglerGroups> anglerGrids{};
  LevelSettings levels;
  // The repetition axis values the current scenario's tables print: the plan's, or with adult stocking
  // as the axis the adults each repetition's last level stocked.
  std::array<double, kMaxRepetitions> axisValues{};
  // Where every result file goes; ends with the platform's separator. Never created by the library.
  std::string outputDirectory = kDefaultOutputDirectory;
  // False: the sweep writes no result files at all (an engine without an output directory).
  bool writeFiles = true;
  // The files of the running sweep, under temporary names until the sweep has succeeded.
  ResultFileSet files;
};

}  // namespace fennow
