// The fields of a species profile: for every number the simulation reads about a species, its key,
// section, kind, accepted range, usual range, unit, meaning and the process that reads it, and where
// it lives in the profile. The file forms, the checks, the engine calls and the field reference page
// all read this one table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/species_profile.h"

namespace fennow {

enum class ProfileValueKind { Number, Whole, Flag };

struct ProfileField {
  std::string_view section;  // "biology", "stocking", "angling" or "preference"
  std::string_view key;      // unique over all sections ("maxAge", "betaCatch.Class2")
  ProfileValueKind kind;
  double minimum;            // the accepted range, inclusive; the profile cannot run outside it
  double maximum;
  bool minimumExcluded;      // the minimum itself is not accepted (a length must be above 0)
  double usualLow;           // outside usualLow..usualHigh a check warns; NaN: no usual range
  double usualHigh;
  std::string_view unit;
  std::string_view words;
  std::string_view process;  // which process of the year reads it
  double (*get)(const SpeciesProfile& profile);
  void (*set)(SpeciesProfile& profile, double value);
};

// Every field, sections in the order biology, stocking, angling, preference (its 36 coefficients).
std::span<const ProfileField> profileFields();

// A field by its key, with or without its section ("maxAge", "biology.maxAge"); nothing if unknown.
const ProfileField* findProfileField(std::string_view key);

// The known key nearest to an unknown one (for "did you mean"), or "" when none is near.
std::string nearestProfileKey(std::string_view key);
// Levenshtein distance, case-insensitive: how many letters to change to get from one word to another.
std::size_t editDistance(std::string_view a, std::string_view b);

// The accepted range in words: "1 to 20", "above 0", "0 or more", "any number", "0 or 1".
std::string acceptedRange(const ProfileField& field);

// Sets a field by its key from a number. Nothing when it was set, else the sentence: an unknown key
// (with the nearest known one), a number that is not finite or, for a whole number or flag, not one.
// The accepted ranges are left to the checks. Setting a preference coefficient makes the rows the
// profile's own; setting rickerRecruitment keeps the active recruitment pair's values.
std::optional<std::string> setProfileField(SpeciesProfile& profile, std::string_view key, double value);

// The shortest text that reads back as the same double ("45", "0.1", "3.4117647058823524").
std::string profileNumberText(double value);

}  // namespace fennow
