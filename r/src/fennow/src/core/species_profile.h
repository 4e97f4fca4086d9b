// A species profile: everything the simulation reads about one species and its fishery, as data a
// user can change. The built-in species are profiles too, made from the tables; the sweep start
// builds the run's working records from the profile in force, never from the species code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/angler_tables.h"
#include "core/species.h"

namespace fennow {

// The species' angling constants and how its anglers value it: what the angler groups copy at the
// start of every simulation.
struct SpeciesAngling {
  SpeciesAnglingSettings settings;
  double selectivitySlope = 0.0;
  double selectivityMidFraction = 0.0;
  double catchability = 0.0;
  SpeciesPreference::Rows preference{};

  bool operator==(const SpeciesAngling&) const = default;
};

struct SpeciesProfile {
  std::string name;     // names the result files (made file-safe) and the detail files' species column
  std::string basedOn;  // the built-in species whose values fill the fields a file leaves out; "" for none
  // The preference record by name (one of kSpeciesPreferences); "" when the rows are the profile's own.
  std::string preferenceName;
  // biology.name is not used: the sweep start points its working copy's name at the run's own text.
  // The inactive recruitment pair and the fields no computation reads come from basedOn.
  SpeciesBiology biology{};
  // The four survival traits multiply the survival setting's multipliers; 1 for the built-in species.
  SpeciesStocking stocking{};
  SpeciesAngling angling{};
};

// The table row of a built-in species by its name ("Pike"), or nothing.
std::optional<int32_t> speciesRowForName(std::string_view name);
// The index into kSpeciesPreferences of a record by its name ("Other"), or nothing.
std::optional<int32_t> preferenceIndexForName(std::string_view name);

// The built-in species of a table row as a profile, with natural reproduction.
SpeciesProfile builtinProfileForRow(int32_t row);
// The built-in species of a species code (codes above 10 without natural reproduction); nothing for
// code 10 and codes without a species.
std::optional<SpeciesProfile> builtinProfile(int32_t code);

// Puts the coefficient rows of that preference record into the profile (its catch constants stay the
// profile's own fields).
void usePreferenceRecord(SpeciesProfile& profile, int32_t preferenceIndex);

// The name as it may stand in a file name: letters, digits, '-' and '_' kept, every other character
// (and every byte of a non-ASCII character) replaced by '_', at most 40 characters; "species" for "".
std::string fileSafeName(std::string_view name);

}  // namespace fennow
