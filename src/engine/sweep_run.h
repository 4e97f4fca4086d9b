// The sweep run: every scenario, repetition and level of the plan, with baselines, captures and files.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/model.h"

namespace fennow {

// Runs the whole sweep of model.settings, starting with startSweep; progress rises by one before each
// level simulation, and each level prints "Sim # " and its running count.
void runSweep(Model& model, std::atomic<int32_t>& progress);

}  // namespace fennow
