// The sweep start and the reset before every baseline.
#pragma once

#include <cstdint>

#include "population/population_records.h"
#include "sweep/run_settings.h"
#include "sweep/sweep_plan.h"
#include "sweep/sweep_records.h"

namespace fennow {

// Sweep start: species selection, derived management and the plan from the run settings. Expects the
// settings the run entry has validated; a species code without a table row keeps the previous species,
// and an index or scenario type without a table entry leaves the value it would select unchanged.
// Also clears repetitionAxisName, so a single-repetition sweep prints no axis of an earlier sweep.
void startSweep(const RunSettings& settings, SweepRecords& sweep, PopulationRecords& population);

// Before every baseline: the lever-dependent management back to no management (no minimum size limit, the
// upper limit at the maximum length for an upper-size-limit lever and at twice it otherwise, bag 10, no
// stocking) with the licence density of the settings.
void resetForBaseline(SweepRecords& sweep, const SpeciesBiology& species, double licenceDensity,
                      int32_t levelLever);

}  // namespace fennow
