// The run call: result suffix, optional sweep, mean length and one result table read back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/host_records.h"
#include "model.h"

namespace fennow {

// Pauses the calling thread for the given milliseconds; tests pass one that returns at once.
using SleepFor = std::function<void(int32_t milliseconds)>;

// "_Harv_regs" + "var" + scenario type + "lic" + licence density.
std::string composeResultSuffix(const RunSettings& settings);

// Returns 0 when the result table was read, -1 otherwise (the counter then ends at -100).
int32_t runModelFile(Model& model, bool run, const SleepFor& sleep);

}  // namespace fennow
