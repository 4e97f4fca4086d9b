// Size- and density-dependent natural mortality.
#pragma once

#include <cstdint>

#include "core/lake_state.h"
#include "core/species.h"

namespace fennow {

// Instantaneous natural mortality rate per year of one record; 0 for age 0 and empty records.
// M = (length / mortLengthRef)^mExponent x mInf x multiplier from the parameters in the header and the
// species' natural-mortality multiplier (1 changes no bit); a stocked record's rate is divided by relSurvivalMature or relSurvivalImmature by its maturity.
// There is no guard on the parameters: an exponent that the year loop derived with refL2 = 0 or
// mInf = 1 (infinite or NaN) flows into the rate unchanged, as does a zero mortLengthRef.
double naturalMortality(const Cohort& record, int32_t age, const LakeHeader& header,
                        const SpeciesStocking& stocking, double multiplier);

// The same rate in two parts, for a record of age > 0 with fish: the size-dependent rate
// (length / mortLengthRef)^mExponent x mInf x multiplier, and the record's rate from it (inline: the
// angling step calls it for every record with fish).
double sizeMortality(double length, const LakeHeader& header, double multiplier);
inline double naturalMortalityFrom(double sizeRate, const Cohort& record, const SpeciesStocking& stocking) {
  if (record.origin != 1) return sizeRate;
  return record.maturity == 1 ? sizeRate / stocking.relSurvivalMature : sizeRate / stocking.relSurvivalImmature;
}

}  // namespace fennow
