// The first steps of every year: ageing, egg production, stock-recruitment and placing the recruits.
#pragma once

#include <cstdint>

#include "core/lake_state.h"
#include "population/population_records.h"
#include "core/species.h"

namespace fennow {

// Eggs of the mature fish at the start of the year, written to their own records (ageing then carries
// them one age up); egg sums and relative egg values. Runs before age.
void spawn(LakeState& current, int32_t year, int32_t referenceYear, const SpeciesBiology& species);

// Moves every year-class up one age in place (fish at maxAge die; their eggs go to the record above
// maxAge), empties age 0, zeroes the tallies, the cost of the year and the efforts, shifts the ledgers;
// mature eels leave the lake.
void age(LakeState& current, const SpeciesBiology& species, int32_t speciesIndex, StockingLedgers& ledgers);

// Effective eggs and recruits of the year by the species' stock-recruitment form.
void recruit(LakeState& current, const SpeciesBiology& species, const SpeciesStocking& stocking);

// Spreads the year's wild and stocked recruits over the age-0 records (overwrites).
void placeRecruits(LakeState& current, const SpeciesBiology& species, const GroupValues& groupWeight);

// Clears the egg values that spawn wrote (records of ages 1..maxAge + 1).
void clearFecundity(LakeState& current, int32_t maxAge);

}  // namespace fennow
