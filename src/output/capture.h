// Copies a level simulation's results and the lever values in force into the result grids.
#pragma once

#include <cstdint>

#include "core/lake_state.h"
#include "output/result_grids.h"
#include "core/simulation_plan.h"

namespace fennow {

// Records the plan's level (level k of repetition j) from its end-of-year snapshot and the adult
// density its simulation stocked; with the adult-stocking axis the repetition's axis value becomes
// that density.
void captureLevelResults(const PlannedSimulation& level, const PlannedScenario& scenario, const LakeState& endOfYear,
                         double adultStockedDensity, OutputRecords& output);

}  // namespace fennow
