// The sweep: every scenario, repetition and level of the plan, with baselines, captures and files.
#pragma once

#include "model.h"

namespace fennow {

// Sweep start: species selection, derived controls and the plan from the run settings.
void startSweep(Model& model);

// Runs the whole sweep of the stored run settings; the progress counter rises by one per level.
void runSweep(Model& model);

}  // namespace fennow
