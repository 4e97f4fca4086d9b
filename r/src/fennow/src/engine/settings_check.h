// Checks of the run settings before a sweep uses them: every value within the rule table
// (engine/setting_rules.h), the rules between settings, and result file names that fit the file systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/setting_rules.h"
#include "fennow/engine.h"
#include "sweep/run_settings.h"

namespace fennow {

// The first setting a sweep cannot use, as one line for people naming the setting, its value and the
// accepted values; nothing when the sweep can run. With the desktop's names the desktop calls' rules
// hold (any finite licence density, both habitat indexes); with the engine's the engine API's.
std::optional<std::string> sweepSettingsProblem(const RunSettings& settings,
                                                SettingNames names = SettingNames::Desktop);

// The engine's settings record of the desktop settings (threads 0, no trajectories).
fennow_settings recordOf(const RunSettings& settings);

// The longest name a file system holds for one file, and the longest file name (without directory)
// that a sweep of these settings writes.
inline constexpr std::size_t kMaxFileNameBytes = 255;
std::size_t longestResultFileName(int32_t speciesCode, int32_t scenarioType, double licenceDensity);
std::size_t longestResultFileName(const RunSettings& settings);
std::size_t longestResultFileName(const fennow_settings& settings);

// "<name> is <value>, accepted <low>..<high>" when the value is outside the range.
std::optional<std::string> outsideRange(std::string_view name, int32_t value, int32_t low, int32_t high);

}  // namespace fennow
