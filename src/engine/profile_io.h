// The two file forms of a species profile, one meaning: JSON (the canonical form) and a CSV of
// section,field,value,unit,meaning rows that a spreadsheet opens. Both write every field with the
// shortest number text that reads back as the same double, so that a written profile reads back bit
// for bit; both readers are bounded and take fields left out from the based_on species.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/species_profile.h"

namespace fennow {

inline constexpr std::string_view kProfileFormat = "fennow-profile/1";
// Limits of what the readers take: the whole text, the nesting of JSON, a CSV line and the CSV's rows.
inline constexpr std::size_t kProfileMaxBytes = 256 * 1024;
inline constexpr int kProfileMaxDepth = 4;
inline constexpr std::size_t kProfileMaxLineBytes = 4096;
inline constexpr std::size_t kProfileMaxRows = 1000;
inline constexpr std::size_t kProfileMaxNameBytes = 100;

std::string profileJson(const SpeciesProfile& profile);
std::string profileCsv(const SpeciesProfile& profile);

// A profile from its JSON or CSV text (JSON when the first character other than white space is '{').
// Nothing, with one sentence in problem naming the field, its value and what is accepted, when the
// text cannot be read as a profile. The values' ranges are the checks' (profile_check.h).
std::optional<SpeciesProfile> readProfile(std::string_view text, std::string& problem);

// The built-in species a based_on names: a species name ("Pike", any case) or a species key of the
// catalogue ("pike", "eel-stocked"); nothing otherwise.
std::optional<SpeciesProfile> builtinProfileNamed(std::string_view name);

}  // namespace fennow
