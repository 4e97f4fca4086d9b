// The yearly angling step: catch, harvest under size and bag limits, hooking deaths, and natural and
// fishing mortality applied together to every cohort.
#pragma once

#include <cstdint>

#include "core/lake_state.h"
#include "core/species.h"

namespace fennow {

// n! as the product 1 x 2 x ... x n; 1.0 for n <= 0.
double factorial(int32_t n);

// Expected bag-limited harvest over the unlimited one, for a Poisson daily harvest of mean lambda and
// a cap of fish per day; at most 1. A cap within 1e-9 of a whole number counts as that whole number,
// so the rounding that lever arithmetic leaves in a bag limit does not add the term of one more fish.
// The cap must be finite (the angling step bounds it by countLimit); caps of more than about 170 fish
// can give NaN once lambda^i and i! overflow, far above any bag limit the levers set.
double bagFactorFor(double lambda, double cap);

// Applies total mortality Z = M + sumF to N and B of the cohort and returns the tally with its deaths
// by cause added; with Z not positive the cohort and the tally are unchanged.
Tally applyMortality(Cohort& cohort, double M, double sumH, double sumR, double sumF, Tally tally);

// One year of angling and natural mortality on the state, with the groups' efforts already fixed in
// effortGroup: rates, bag factors, the joint mortality of every cohort of ages 0..maxAge, the groups'
// catch records, lakeCatch and the per-angler rates. Uses fixed-size working tables on the stack.
void anglingStep(LakeState& current, const SpeciesBiology& species, const SpeciesStocking& stocking);

}  // namespace fennow
