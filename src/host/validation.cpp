// Rejections of run settings outside the ranges that the sweep plan, the index tables and the read-back
// have entries for. Each check reports the first offending setting only.
#include "host/validation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "angling/angler_tables.h"
#include "host/run_entry.h"
#include "output/catalogue.h"
#include "output/detail_files.h"
#include "population/species.h"

namespace fennow {

namespace {

std::optional<std::string> outsideRange(std::string_view name, int32_t value, int32_t low, int32_t high) {
  if (value >= low && value <= high) return std::nullopt;
  std::string line{name};
  line += " is ";
  line += std::to_string(value);
  line += ", accepted ";
  line += std::to_string(low);
  line += "..";
  line += std::to_string(high);
  return line;
}

// The longest name part after "_final_output_" of any file a sweep writes, except the result suffix:
// final output tables, angler tables with their class name, detail files with "_line" and repetition.
std::size_t longestFilePart() {
  std::size_t longest = 0;
  for (const LakeVariable& variable : kLakeVariables) longest = std::max(longest, variable.name.size());
  std::size_t className = 0;
  for (const std::string_view name : kAnglerClassNames) className = std::max(className, name.size());
  for (const AnglerVariable& variable : kAnglerVariables) {
    longest = std::max(longest, variable.name.size() + className);
  }
  for (const std::string_view name : kDetailNames) longest = std::max(longest, name.size() + 6);  // "_line0"
  return longest;
}

}  // namespace

std::size_t longestResultFileName(const RunSettings& settings) {
  std::size_t species = 0;
  if (const auto row = speciesRowForCode(settings.speciesCode)) {
    species = kSpeciesTable[static_cast<std::size_t>(*row)].name.size();
  } else {
    // Code 10 keeps the previous species, which the settings do not tell: the longest name.
    for (const SpeciesBiology& entry : kSpeciesTable) species = std::max(species, entry.name.size());
  }
  return species + std::string_view("_final_output_").size() + longestFilePart() +
         composeResultSuffix(settings).size() + std::string_view(".txt").size();
}

std::optional<std::string> sweepSettingsProblem(const RunSettings& settings) {
  struct Check {
    std::string_view name;
    int32_t value;
    int32_t low;
    int32_t high;
  };
  const Check checks[] = {
      {"speciesCode", settings.speciesCode, 1, 13},
      {"scenarioType", settings.scenarioType, 0, 7},
      {"stockingIntervalIndex", settings.stockingIntervalIndex, 0, 4},
      {"habitatDdSameIndex", settings.habitatDdSameIndex, 0, 3},
      {"habitatSlopeSameIndex", settings.habitatSlopeSameIndex, 0, 3},
      {"growthIndex", settings.growthIndex, 0, 3},
      {"survivalIndex", settings.survivalIndex, 0, 3},
  };
  for (const Check& check : checks) {
    if (auto problem = outsideRange(check.name, check.value, check.low, check.high)) return problem;
  }
  if (settings.classMix != 0) {
    const Check shares[] = {
        {"class1Percent", settings.class1Percent, 0, 100},
        {"class2Percent", settings.class2Percent, 0, 100},
        {"class3Percent", settings.class3Percent, 0, 100},
    };
    for (const Check& check : shares) {
      if (auto problem = outsideRange(check.name, check.value, check.low, check.high)) return problem;
    }
  } else if (auto problem = outsideRange("anglerClass", settings.anglerClass, 0, 3)) {
    return problem;
  }
  if (!std::isfinite(settings.licenceDensity)) {
    std::string line = "licenceDensity is ";
    line += std::to_string(settings.licenceDensity);
    line += ", accepted any finite number";
    return line;
  }
  // The density is part of every file name; file systems hold names of at most 255 bytes.
  if (const std::size_t length = longestResultFileName(settings); length > kMaxFileNameBytes) {
    char value[32];
    std::snprintf(value, sizeof value, "%g", settings.licenceDensity);
    std::string line = "licenceDensity is ";
    line += value;
    line += ", accepted a number whose result file names fit in ";
    line += std::to_string(kMaxFileNameBytes);
    line += " bytes (this one gives ";
    line += std::to_string(length);
    line += ")";
    return line;
  }
  return std::nullopt;
}

std::optional<std::string> readBackSettingsProblem(const RunSettings& settings) {
  if (auto problem = outsideRange("seriesCount", settings.seriesCount, 0, kSeriesColumns)) return problem;
  for (int32_t a = 0; a < settings.seriesCount; ++a) {
    const std::string name = "seriesColumn" + std::to_string(a);
    if (auto problem = outsideRange(name, settings.seriesColumn[static_cast<std::size_t>(a)], 1, 11)) {
      return problem;
    }
  }
  return std::nullopt;
}

}  // namespace fennow
