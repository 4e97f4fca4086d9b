// The yearly angling step: catch, harvest under size and bag limits, hooking deaths, and natural and
// fishing mortality applied together to every cohort.
#pragma once

#include <cstdint>

#include "population/lake_state.h"
#include "population/species.h"

namespace fennow {

// n! as the product 1 x 2 x ... x n; 1.0 for n <= 0.
double factorial(int32_t n);

// Expected bag-limited harvest over the unlimited one, for a Poisson daily harvest of mean lambda and
// a cap of fish per day; at most 1.
double bagFactorFor(double lambda, double cap);

// Applies total mortality Z = M + sumF to the cohort and adds its deaths by cause to the tally.
Tally applyMortality(Cohort& cohort, double M, double sumH, double sumR, double sumF, Tally tally);

// One year of angling and natural mortality on the state, with the groups' efforts already fixed.
void anglingStep(LakeState& current, const SpeciesBiology& species, const SpeciesStocking& stocking);

}  // namespace fennow
