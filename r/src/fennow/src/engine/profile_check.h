// The checks of a species profile, as the field's tools make them: errors for what cannot run (a value
// outside its accepted range, a maturation length no fish reaches, a dry run that goes wrong), each a
// sentence naming the field, its value and what is accepted; warnings for what is possible but unusual
// (the growth's asymptotic length and rate, the length-weight exponent, the catchability).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/species_profile.h"

namespace fennow {

struct ProfileReport {
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

// The asymptotic length L-infinity = 3h/g (cm) and the growth rate K = ln(1 + g/3) (per year) of the
// profile's mature growth step L' = 3(L + h)/(g + 3), with h = growthIncrement, g = gsi x investmentFactor.
double asymptoticLength(const SpeciesProfile& profile);
double growthRateK(const SpeciesProfile& profile);

// Every error and warning of the profile; with dryRun, when the values themselves hold, also a
// 150-year simulation without anglers (a lake without natural reproduction stocked with fingerlings
// every year), which must stay finite and keep fish in the lake.
ProfileReport checkProfile(const SpeciesProfile& profile, bool dryRun);

// The first error of checkProfile(profile, true), or nothing: what keeps the profile out of a sweep.
std::optional<std::string> profileError(const SpeciesProfile& profile);

}  // namespace fennow
