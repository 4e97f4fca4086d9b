// Copies a level simulation's results and the lever values in force into the result grids.
#pragma once

#include <cstdint>

#include "output/result_grids.h"
#include "core/lake_state.h"
#include "core/species.h"
#include "sweep/sweep_records.h"

namespace fennow {

// Records level k of repetition j from the end-of-year snapshot and the adult density the level's
// simulation stocked; with the adult-stocking axis the repetition's axis value becomes that density.
void captureLevelResults(int32_t k, int32_t j, const LakeState& endOfYear, double adultStockedDensity,
                         const SpeciesBiology& species, SweepRecords& sweep, OutputRecords& output);

}  // namespace fennow
