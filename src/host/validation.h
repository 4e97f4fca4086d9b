// Checks of the run settings before a run uses them: a sweep needs every index to select a table entry,
// and the read-back needs series and columns that exist in the store and in the tables.
#pragma once

#include <optional>
#include <string>

#include "sweep/run_settings.h"

namespace fennow {

// The first setting a sweep cannot use, as one line for people naming the setting, its value and the
// accepted range; nothing when the sweep can run. Species code 10 is accepted (it keeps the previous
// species); the class percentages are checked only with mixed classes, the angler class only without.
std::optional<std::string> sweepSettingsProblem(const RunSettings& settings);

// The same for the read-back: the series count 0..6 and the column 1..11 of every series read.
std::optional<std::string> readBackSettingsProblem(const RunSettings& settings);

}  // namespace fennow
