#include "core/mortality.h"

#include <cmath>

#include "core/exact_math.h"

namespace fennow {

double sizeMortality(double length, const LakeHeader& header, double multiplier) {
  return math::pow(length / header.mortLengthRef, header.mExponent) * header.mInf * multiplier;
}

double naturalMortality(const Cohort& record, int32_t age, const LakeHeader& header,
                        const SpeciesStocking& stocking, double multiplier) {
  // First-year losses of age-0 fish belong to recruitment and stocking survival.
  if (age == 0 || record.N <= 0.0) return 0.0;
  return naturalMortalityFrom(sizeMortality(record.length, header, multiplier), record, stocking);
}

}  // namespace fennow
