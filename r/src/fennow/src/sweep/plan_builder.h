// Building the plan of a sweep from the sweep start's records.
#pragma once

#include "core/species.h"
#include "core/simulation_plan.h"
#include "sweep/sweep_records.h"

namespace fennow {

// The plan of the sweep that startSweep prepared: the steps a sequential sweep takes before each
// simulation (the baseline reset, the habitat change, the repetition axis, the level lever), taken on
// copies of the records given, which stay as they are.
SimulationPlan planSweep(const SweepRecords& started, const SpeciesBiology& species, const SpeciesStocking& stocking,
                         double licenceDensity);

}  // namespace fennow
