// Biphasic growth: increments and maturation before angling, growth in length after mortality.
#pragma once

#include "population/lake_state.h"
#include "population/species.h"

namespace fennow {

// Increments and maturation of every record of ages 0..maxAge, slowed by the lake's total biomass.
void growthRates(LakeState& current, const SpeciesBiology& species, const SpeciesStocking& stocking,
                 double growthFactor, const GroupValues& relGrowth);

// Applies the year's growth and recomputes weight, B and L2 of every record of ages 0..maxAge.
void growInLength(LakeState& current, const SpeciesBiology& species);

}  // namespace fennow
