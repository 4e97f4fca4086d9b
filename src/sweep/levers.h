// The management levers: a lever at a level, a repetition axis at a fraction, and the habitat variant.
#pragma once

#include <array>
#include <cstdint>

#include "core/species.h"
#include "sweep/sweep_records.h"

namespace fennow {

// Lever 0..5 at level k = 0..10 (the fraction k / 10); rewrites the lever ranges first.
void setLevelLever(SweepRecords& sweep, const SpeciesBiology& species, const SpeciesStocking& stocking,
                   int32_t lever, int32_t k);
// Axis 0..5 at repetitionLevels[j]; stores the axis name and the repetition's value. An axis or
// repetition outside those ranges changes nothing.
void setRepetitionAxis(SweepRecords& sweep, const SpeciesBiology& species, const SpeciesStocking& stocking,
                       int32_t axis, int32_t j);
// kind 3 fry, 4 fingerlings; any other kind keeps the previous stocking length.
void prepareYoyStocking(SweepRecords& sweep, const SpeciesStocking& stocking, int32_t kind);
void prepareAdultStocking(SweepRecords& sweep, const SpeciesStocking& stocking);
// Rescales the active stock-recruitment pair of the working species from the saved values.
void applyHabitat(SpeciesBiology& species, Management& management, const std::array<double, 4>& saved);

}  // namespace fennow
