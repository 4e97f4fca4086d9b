// The longest result file name of a sweep, and the desktop run's settings as the engine's record for
// the checks of the rule table.
#include "engine/settings_check.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/angler_tables.h"
#include "core/dimensions.h"
#include "core/species.h"
#include "core/species_profile.h"
#include "engine/profile_handle.h"
#include "output/catalogue.h"
#include "output/file_names.h"

namespace fennow {

std::optional<std::string> outsideRange(std::string_view name, int32_t value, int32_t low, int32_t high) {
  // Both bounds count as accepted: for 1..4, a value of 4 returns nothing and 5 gives a line
  // ending in "is 5, accepted 1..4".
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

namespace {

// The longest file name of a sweep whose files are named from one of these names.
std::size_t longestFor(const std::vector<std::string>& names, int32_t scenarioType, double licenceDensity) {
  std::size_t longest = 0;
  // The suffix depends only on the scenario type and the licence density, so one serves every name
  // below.
  const std::string suffix = resultSuffix(scenarioType, licenceDensity);
  for (const std::string& name : names) {
    for (const LakeVariable& variable : kLakeVariables) {
      longest = std::max(longest, tableFileName(name, variable.name, suffix).size());
    }
    for (const AnglerVariable& variable : kAnglerVariables) {
      // The settings' choice of classes is not passed in, so every class name is tried and the
      // result covers a sweep with whichever classes.
      for (const std::string_view className : kAnglerClassNames) {
        const std::string label = std::string(variable.name) + std::string(className);
        longest = std::max(longest, tableFileName(name, label, suffix).size());
      }
    }
    for (const std::string_view detail : kDetailNames) {
      // Repetitions count from 0, so kMaxRepetitions - 1 is the highest index and has the most
      // digits. size() counts bytes, the unit of kMaxFileNameBytes.
      longest = std::max(longest, detailFileName(name, detail, suffix, kMaxRepetitions - 1).size());
    }
  }
  return longest;
}

// The names a species code's files may have: code 10 keeps the previous species, which the settings
// do not tell, so every species counts.
std::vector<std::string> namesForCode(int32_t speciesCode) {
  const auto row = speciesRowForCode(speciesCode);
  std::vector<std::string> names;
  for (const SpeciesBiology& species : kSpeciesTable) {
    // The loop variable has to stay a reference, as the row is recognised by its address in
    // kSpeciesTable. Without a row the first test decides, and the empty optional is not read.
    if (!row || &species == &kSpeciesTable[static_cast<std::size_t>(*row)]) names.emplace_back(species.name);
  }
  return names;
}

}  // namespace

std::size_t longestResultFileName(int32_t speciesCode, int32_t scenarioType, double licenceDensity) {
  return longestFor(namesForCode(speciesCode), scenarioType, licenceDensity);
}

// A profile names the files itself.
std::size_t longestResultFileName(const RunSettings& settings) {
  if (!settings.profile) return longestResultFileName(settings.speciesCode, settings.scenarioType, settings.licenceDensity);
  // The species code plays no part here, and the name is measured in the form fileSafeName gives
  // it, not as the profile holds it.
  return longestFor({fileSafeName(settings.profile->name)}, settings.scenarioType, settings.licenceDensity);
}

std::size_t longestResultFileName(const fennow_settings& settings) {
  if (settings.profile == nullptr) {
    return longestResultFileName(settings.species_code, settings.scenario_type, settings.licence_density);
  }
  return longestFor({fileSafeName(settings.profile->profile.name)}, settings.scenario_type, settings.licence_density);
}

fennow_settings recordOf(const RunSettings& settings) {
  // Value initialisation leaves each field not set below at zero or null. The profile pointer is
  // one of them, so a profile in the desktop settings is not carried over.
  fennow_settings record{};
  record.struct_size = sizeof record;
  record.species_code = settings.speciesCode;
  record.licence_density = settings.licenceDensity;
  record.scenario_type = settings.scenarioType;
  record.stocking_interval_index = settings.stockingIntervalIndex;
  record.habitat_dd_index = settings.habitatDdSameIndex;
  record.habitat_slope_index = settings.habitatSlopeSameIndex;
  record.growth_index = settings.growthIndex;
  record.survival_index = settings.survivalIndex;
  record.class_mix = settings.classMix;
  // The desktop numbers the classes from 1, the record's array from 0.
  record.class_percent[0] = settings.class1Percent;
  record.class_percent[1] = settings.class2Percent;
  record.class_percent[2] = settings.class3Percent;
  record.angler_class = settings.anglerClass;
  return record;
}

std::optional<std::string> sweepSettingsProblem(const RunSettings& settings, SettingNames names) {
  // The names choose the scope as well as the wording: Desktop applies the rules of
  // Scope::Everywhere, another value those of Scope::EngineOnly.
  const Scope scope = names == SettingNames::Desktop ? Scope::Everywhere : Scope::EngineOnly;
  return sweepRecordProblem(recordOf(settings), scope, names);
}

}  // namespace fennow
