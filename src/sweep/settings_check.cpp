// Rejections of run settings outside the ranges that the sweep plan and the index tables have entries
// for. Each check reports the first offending setting only.
#include "sweep/settings_check.h"

#include <cmath>

namespace fennow {

// Compares run settings with fixed inclusive ranges and turns the first failure into a one-line
// message, or returns nothing when all pass. The index settings are checked first, then either the
// class shares or the single angler class, depending on classMix, and last the licence density.
// This order decides which of several bad settings the caller hears about.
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

std::optional<std::string> sweepSettingsProblem(const RunSettings& settings, SettingNames names) {
  struct Check {
    std::string_view desktopName;
    std::string_view engineName;
    int32_t value;
    int32_t low;
    int32_t high;
  };
  const bool desktop = names == SettingNames::Desktop;
  const auto problemOf = [desktop](const Check& check) {
    return outsideRange(desktop ? check.desktopName : check.engineName, check.value, check.low, check.high);
  };
  // The ranges follow what startSweep can select: stocking interval indices 0..4 become 1..5
  // years, and the 0..3 settings each pick one of four multipliers. startSweep skips an index
  // beyond them without a message, so the refusal has to happen here.
  const Check checks[] = {
      {"speciesCode", "species_code", settings.speciesCode, 1, 13},
      {"scenarioType", "scenario_type", settings.scenarioType, 0, 7},
      {"stockingIntervalIndex", "stocking_interval_index", settings.stockingIntervalIndex, 0, 4},
      {"habitatDdSameIndex", "habitat_dd_index", settings.habitatDdSameIndex, 0, 3},
      {"habitatSlopeSameIndex", "habitat_slope_index", settings.habitatSlopeSameIndex, 0, 3},
      {"growthIndex", "growth_index", settings.growthIndex, 0, 3},
      {"survivalIndex", "survival_index", settings.survivalIndex, 0, 3},
  };
  for (const Check& check : checks) {
    if (auto problem = problemOf(check)) return problem;
  }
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
  // The integer range helper cannot take a double, so the density has its own test; isfinite is
  // false for NaN and for both infinities.
  if (!std::isfinite(settings.licenceDensity)) {
    std::string line(desktop ? "licenceDensity" : "licence_density");
    line += " is ";
    line += std::to_string(settings.licenceDensity);
    line += ", accepted any finite number";
    return line;
  }
  return std::nullopt;
}

}  // namespace fennow
