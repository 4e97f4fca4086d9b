// Rejections of run settings outside the ranges that the sweep plan, the index tables and the read-back
// have entries for. Each check reports the first offending setting only.
#include "host/validation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "core/angler_tables.h"
#include "core/dimensions.h"
#include "core/species.h"
#include "host/run_entry.h"
#include "output/catalogue.h"
#include "output/file_names.h"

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

}  // namespace

std::size_t longestResultFileName(const RunSettings& settings) {
  std::size_t longest = 0;
  const std::string suffix = composeResultSuffix(settings);
  const auto row = speciesRowForCode(settings.speciesCode);
  for (const SpeciesBiology& species : kSpeciesTable) {
    // Code 10 keeps the previous species, which the settings do not tell: every species counts.
    if (row && &species != &kSpeciesTable[static_cast<std::size_t>(*row)]) continue;
    for (const LakeVariable& variable : kLakeVariables) {
      longest = std::max(longest, tableFileName(species.name, variable.name, suffix).size());
    }
    for (const AnglerVariable& variable : kAnglerVariables) {
      for (const std::string_view className : kAnglerClassNames) {
        const std::string label = std::string(variable.name) + std::string(className);
        longest = std::max(longest, tableFileName(species.name, label, suffix).size());
      }
    }
    for (const std::string_view detail : kDetailNames) {
      longest = std::max(longest, detailFileName(species.name, detail, suffix, kMaxRepetitions - 1).size());
    }
  }
  return longest;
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
