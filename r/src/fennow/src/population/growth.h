// Biphasic growth: increments and maturation before angling, growth in length after mortality.
#pragma once

#include <cstdint>

#include "core/lake_state.h"
#include "core/species.h"

namespace fennow {

// Increments and maturation of every record of ages 0..maxAge, slowed by the lake's total biomass.
void growthRates(LakeState& current, const SpeciesBiology& species, const SpeciesStocking& stocking,
                 double growthFactor, const GroupValues& relGrowth);

// Applies the year's growth and recomputes weight, B and L2 of every record of ages 0..maxAge.
void growInLength(LakeState& current, const SpeciesBiology& species);

// The two steps for one record (used by growthRates and growInLength, and for the initial
// young-of-year): set hMax, then maturity and growthFraction for a fish growing from age into age + 1;
// grow a record holding fish by growthFraction x hMax and recompute weight, B and L2.
void recordGrowthRate(Cohort& record, int32_t age, double hMax, const SpeciesBiology& species);
void growRecord(Cohort& record, const SpeciesBiology& species);

}  // namespace fennow
