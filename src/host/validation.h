// Checks of the run settings before a desktop run uses them: the sweep's (engine/settings_check.h) and
// the read-back's, which needs series and columns that exist in the store and in the tables.
#pragma once

#include <optional>
#include <string>

#include "engine/settings_check.h"
#include "sweep/run_settings.h"

namespace fennow {

// The first setting the read-back cannot use, as one line naming it: the series count 0..6 and the
// column 1..11 of every series read.
std::optional<std::string> readBackSettingsProblem(const RunSettings& settings);

}  // namespace fennow
