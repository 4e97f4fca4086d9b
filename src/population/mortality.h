// Size- and density-dependent natural mortality.
#pragma once

#include <cstdint>

#include "population/lake_state.h"
#include "population/species.h"

namespace fennow {

// Instantaneous natural mortality rate per year of one record; 0 for age 0 and empty records.
double naturalMortality(const Cohort& record, int32_t age, const LakeHeader& header,
                        const SpeciesStocking& stocking);

}  // namespace fennow
