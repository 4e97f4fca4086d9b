// Checks of the run settings before a sweep uses them: every index must select a table entry, and the
// result file names must fit the file systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sweep/run_settings.h"

namespace fennow {

// Which names a message gives the settings: those of the desktop call setParams ("speciesCode") or the
// engine's settings record ("species_code").
enum class SettingNames { Desktop, Engine };

// The first setting a sweep cannot use, as one line for people naming the setting, its value and the
// accepted range; nothing when the sweep can run. Species code 10 is accepted (it keeps the previous
// species); the class percentages are checked only with mixed classes, the angler class only without;
// the licence density must be finite and short enough in the result file names.
std::optional<std::string> sweepSettingsProblem(const RunSettings& settings,
                                                SettingNames names = SettingNames::Desktop);

// The longest name a file system holds for one file, and the longest file name (without directory)
// that a sweep of these settings writes.
inline constexpr std::size_t kMaxFileNameBytes = 255;
std::size_t longestResultFileName(const RunSettings& settings);

// "<name> is <value>, accepted <low>..<high>" when the value is outside the range.
std::optional<std::string> outsideRange(std::string_view name, int32_t value, int32_t low, int32_t high);

}  // namespace fennow
