/*
 * Turns the built-in species tables into editable profiles, and names into table indexes or
 * file-name parts. A profile is assembled from several tables by one shared row number. A species
 * code is first resolved to such a row, and only then does the code's own choice about natural
 * reproduction replace the default. The row and record functions index the tables unchecked, so
 * callers must pass numbers obtained from the lookups.
 */
#include "core/species_profile.h"

#include <cstddef>

namespace fennow {

std::optional<int32_t> speciesRowForName(std::string_view name) {
  for (std::size_t r = 0; r < kSpeciesTable.size(); ++r) {
    // The comparison is exact, case included: "pike" does not find "Pike".
    if (kSpeciesTable[r].name == name) return static_cast<int32_t>(r);
  }
  return std::nullopt;
}

std::optional<int32_t> preferenceIndexForName(std::string_view name) {
  for (std::size_t r = 0; r < kSpeciesPreferences.size(); ++r) {
    if (kSpeciesPreferences[r].name == name) return static_cast<int32_t>(r);
  }
  return std::nullopt;
}

void usePreferenceRecord(SpeciesProfile& profile, int32_t preferenceIndex) {
  const SpeciesPreference& record = kSpeciesPreferences[static_cast<std::size_t>(preferenceIndex)];
  profile.preferenceName = std::string(record.name);
  profile.angling.preference = record.rows;
}

SpeciesProfile builtinProfileForRow(int32_t row) {
  const auto r = static_cast<std::size_t>(row);
  SpeciesProfile profile;
  profile.name = std::string(kSpeciesTable[r].name);
  // A built-in species is its own base.
  profile.basedOn = profile.name;
  profile.biology = kSpeciesTable[r];
  profile.biology.naturalRecruitment = true;
  profile.biology.matureFishLeave = row == kEelIndex;
  profile.stocking = kStockingTable[r];
  const SpeciesPreference& preference = speciesPreferenceFor(row);
  profile.angling.settings = speciesAnglingSettingsFor(row);
  profile.angling.selectivitySlope = preference.selectivitySlope;
  profile.angling.selectivityMidFraction = preference.selectivityMidFraction;
  profile.angling.catchability = preference.catchability;
  usePreferenceRecord(profile, kPreferenceForSpecies[r]);
  return profile;
}

std::optional<SpeciesProfile> builtinProfile(int32_t code) {
  const auto row = speciesRowForCode(code);
  if (!row) return std::nullopt;
  SpeciesProfile profile = builtinProfileForRow(*row);
  // Must follow the row's profile, which sets this to true: code 11, the stocked eel, ends with
  // false.
  profile.biology.naturalRecruitment = naturalRecruitmentForCode(code);
  return profile;
}

std::string fileSafeName(std::string_view name) {
  constexpr std::size_t kLongest = 40;
  std::string safe;
  for (const char c : name) {
    // One character is written per input byte, so the limit counts bytes of the name.
    if (safe.size() == kLongest) break;
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_';
    // "Lake trout 2" becomes "Lake_trout_2".
    safe += kept ? c : '_';
  }
  return safe.empty() ? std::string("species") : safe;
}

}  // namespace fennow
