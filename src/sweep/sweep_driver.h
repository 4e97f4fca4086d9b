// The sweep: every scenario, repetition and level of the plan, with baselines, captures and files.
#pragma once

#include <cstdint>

#include "model.h"
#include "sweep/sweep_plan.h"

namespace fennow {

// Sweep start: species selection, derived controls and the plan from the run settings. Expects the
// settings the run entry has validated; a species code without a table row keeps the previous species,
// and an index or scenario type without a table entry leaves the value it would select unchanged.
// Also clears repetitionAxisName, so a single-repetition sweep prints no axis of an earlier sweep.
void startSweep(Model& model);

// Before every baseline: the lever-dependent controls back to no management (no minimum size limit, the
// upper limit at the maximum length for an upper-size-limit lever and at twice it otherwise, bag 10, no
// stocking) with the licence density of the settings.
void resetForBaseline(Model& model, int32_t levelLever);

// Runs the whole sweep of the stored run settings, starting with startSweep; the progress counter rises
// by one before each level simulation, and each level prints "Sim # " and its running count.
void runSweep(Model& model);

}  // namespace fennow
