// The first steps of every year: ageing, egg production, stock-recruitment and placing the recruits.
#pragma once

#include <cstdint>

#include "core/lake_state.h"
#include "population/population_records.h"
#include "core/species.h"

namespace fennow {

// Moves every year-class up one age (fish at maxAge die), empties age 0, zeroes the tallies, the cost of
// the year and the efforts, shifts the ledgers; mature eels leave the lake.
void age(LakeState& current, const LakeState& previous, const SpeciesBiology& species,
         int32_t speciesIndex, StockingLedgers& ledgers);

// Eggs of last year's mature fish, written to the aged records; egg sums and relative egg values.
void spawn(LakeState& current, const LakeState& previous, int32_t year, int32_t referenceYear,
           const SpeciesBiology& species);

// Effective eggs and recruits of the year by the species' stock-recruitment form.
void recruit(LakeState& current, const SpeciesBiology& species, const SpeciesStocking& stocking);

// Spreads the year's wild and stocked recruits over the age-0 records (overwrites).
void placeRecruits(LakeState& current, const SpeciesBiology& species, const GroupValues& groupWeight);

// Clears the egg values that spawn wrote (records of ages 1..maxAge + 1).
void clearFecundity(LakeState& current, int32_t maxAge);

}  // namespace fennow
