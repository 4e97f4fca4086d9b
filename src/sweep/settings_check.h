// Checks of the run settings before a sweep uses them: every index must select a table entry.
#pragma once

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
// species); the class percentages are checked only with mixed classes, the angler class only without.
std::optional<std::string> sweepSettingsProblem(const RunSettings& settings,
                                                SettingNames names = SettingNames::Desktop);

// "<name> is <value>, accepted <low>..<high>" when the value is outside the range.
std::optional<std::string> outsideRange(std::string_view name, int32_t value, int32_t low, int32_t high);

}  // namespace fennow
