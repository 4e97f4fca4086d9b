// Rejections of run settings outside the ranges that the sweep plan and the index tables have entries
// for, and of licence densities too long for the file names. Each check reports the first offending
// setting only.
#include "engine/settings_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/angler_tables.h"
#include "core/dimensions.h"
#include "core/species.h"
#include "core/species_profile.h"
#include "output/catalogue.h"
#include "output/file_names.h"

namespace fennow {

// Both ends are accepted. For example, growth_index 5 with the range 0 to 3 gives "growth_index is
// 5, accepted 0..3", while 0 and 3 give nothing.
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

// Builds the names with the same functions for tables and details that take the suffix, and keeps
// the greatest size in bytes. A new kind of result file must be added here, or its name escapes
// the length limit in sweepSettingsProblem.
std::size_t longestResultFileName(const RunSettings& settings) {
  std::size_t longest = 0;
  const std::string suffix = resultSuffix(settings.scenarioType, settings.licenceDensity);
  const auto row = speciesRowForCode(settings.speciesCode);
  // A profile names the files; code 10 keeps the previous species, which the settings do not tell:
  // every species counts.
  std::vector<std::string> names;
  // A profile takes precedence over the species code, and its name is counted in the form that
  // fileSafeName gives it.
  if (settings.profile) {
    names.push_back(fileSafeName(settings.profile->name));
  } else {
    for (const SpeciesBiology& species : kSpeciesTable) {
      // Comparing addresses picks the one row of the code, which works because species is a
      // reference into the table. Without a row the first test lets every species through.
      if (!row || &species == &kSpeciesTable[static_cast<std::size_t>(*row)]) names.emplace_back(species.name);
    }
  }
  for (const std::string& name : names) {
    for (const LakeVariable& variable : kLakeVariables) {
      longest = std::max(longest, tableFileName(name, variable.name, suffix).size());
    }
    // Angler tables are labelled with the variable followed by the class name. All class names are
    // tried whatever the class mix, so the result may be longer than the names of this run but not
    // shorter.
    for (const AnglerVariable& variable : kAnglerVariables) {
      for (const std::string_view className : kAnglerClassNames) {
        const std::string label = std::string(variable.name) + std::string(className);
        longest = std::max(longest, tableFileName(name, label, suffix).size());
      }
    }
    for (const std::string_view detail : kDetailNames) {
      // Repetitions count from 0, so the last possible one has the most digits and gives the
      // longest name.
      longest = std::max(longest, detailFileName(name, detail, suffix, kMaxRepetitions - 1).size());
    }
  }
  return longest;
}

// The order of the checks matters: the codes and the density are known to be in range and finite
// before longestResultFileName uses them to look up the species and build the suffix.
std::optional<std::string> sweepSettingsProblem(const RunSettings& settings, SettingNames names) {
  struct Check {
    std::string_view desktopName;
    std::string_view engineName;
    int32_t value;
    int32_t low;
    int32_t high;
  };
  // The same setting is spelled differently for the two kinds of caller, so the message uses the
  // name its reader knows.
  const bool desktop = names == SettingNames::Desktop;
  const auto problemOf = [desktop](const Check& check) {
    return outsideRange(desktop ? check.desktopName : check.engineName, check.value, check.low, check.high);
  };
  // Both ends of each range are accepted, so an index into a table of n entries gets n - 1 as its
  // upper end, as for the stocking intervals.
  const Check checks[] = {
      {"speciesCode", "species_code", settings.speciesCode, 1, 13},
      {"scenarioType", "scenario_type", settings.scenarioType, 0, 7},
      {"stockingIntervalIndex", "stocking_interval_index", settings.stockingIntervalIndex, 0, kStockingIntervals - 1},
      {"habitatDdSameIndex", "habitat_dd_index", settings.habitatDdSameIndex, 0, 3},
      {"habitatSlopeSameIndex", "habitat_slope_index", settings.habitatSlopeSameIndex, 0, 3},
      {"growthIndex", "growth_index", settings.growthIndex, 0, 3},
      {"survivalIndex", "survival_index", settings.survivalIndex, 0, 3},
  };
  for (const Check& check : checks) {
    if (auto problem = problemOf(check)) return problem;
  }
  // Only the settings in use are checked: with a class mix the three shares count and anglerClass
  // may hold anything, and without one it is the other way round.
  if (settings.classMix != 0) {
    const Check shares[] = {
        {"class1Percent", "class_percent[0]", settings.class1Percent, 0, 100},
        {"class2Percent", "class_percent[1]", settings.class2Percent, 0, 100},
        {"class3Percent", "class_percent[2]", settings.class3Percent, 0, 100},
    };
    for (const Check& check : shares) {
      if (auto problem = problemOf(check)) return problem;
    }
  } else if (auto problem = problemOf({"anglerClass", "angler_class", settings.anglerClass, 0, 3})) {
    return problem;
  }
  const std::string_view densityName = desktop ? "licenceDensity" : "licence_density";
  // Must precede the name check, since infinity and NaN would otherwise go into the file names as
  // words.
  if (!std::isfinite(settings.licenceDensity)) {
    std::string line(densityName);
    line += " is ";
    line += std::to_string(settings.licenceDensity);
    line += ", accepted any finite number";
    return line;
  }
  // The density is part of every file name; file systems hold names of at most 255 bytes.
  if (const std::size_t length = longestResultFileName(settings); length > kMaxFileNameBytes) {
    // %g writes at most six significant digits, so even the longest outcome, such as -1.23457e+308
    // with 13 characters, fits with its NUL.
    char value[32];
    std::snprintf(value, sizeof value, "%g", settings.licenceDensity);
    std::string line(densityName);
    line += " is ";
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

}  // namespace fennow
