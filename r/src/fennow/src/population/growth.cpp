#include "population/growth.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "core/exact_math.h"

namespace fennow {

namespace {

// Share of the energy a mature fish diverts to reproduction: q = g / (g + 3).
double reproductiveShare(const SpeciesBiology& species) {
  const double g = species.gsi * species.investmentFactor;
  return g / (g + 3.0);
}

void rateOf(Cohort& c, double hMax, double q, int32_t age, const SpeciesBiology& species) {
  c.hMax = hMax;
  double matureFraction = 1.0 - q * (c.length / c.hMax + 1.0);
  if (matureFraction < 0.0) matureFraction = 0.0;
  // The threshold is tested with the length reached at the mature fraction, so a fish that matures
  // this year already grows at that fraction.
  if (c.maturity == 0 && c.N > 0.0 &&
      c.length + c.hMax * matureFraction >= species.matSlope * (age + 1) + species.matIntercept) {
    c.maturity = 1;
  }
  c.growthFraction = c.maturity == 1 ? matureFraction : 1.0;
}

}  // namespace

void recordGrowthRate(Cohort& record, int32_t age, double hMax, const SpeciesBiology& species) {
  rateOf(record, hMax, reproductiveShare(species), age, species);
}

namespace {

// The last length raised to the weight exponent: a wild and a stocked record of one cohort usually
// reach the same length, and pow gives the same bits for the same argument.
struct PowerOfLength {
  double length = 0.0;
  double power = 0.0;
  bool known = false;
};

void growRecordWith(Cohort& record, const SpeciesBiology& species, PowerOfLength& last) {
  if (record.N > 0.0) {
    record.length = record.growthFraction * record.hMax + record.length;
    if (!last.known || std::bit_cast<std::uint64_t>(last.length) != std::bit_cast<std::uint64_t>(record.length)) {
      last = PowerOfLength{record.length, math::pow(record.length, species.weightB), true};
    }
    record.weight = species.weightA * last.power;
  }
  record.B = record.N * record.weight / 1000.0;
  record.L2 = record.length * record.N * record.length;
}

}  // namespace

void growRecord(Cohort& record, const SpeciesBiology& species) {
  PowerOfLength none;
  growRecordWith(record, species, none);
}

void growthRates(LakeState& current, const SpeciesBiology& species, const SpeciesStocking& stocking,
                 double growthFactor, const GroupValues& relGrowth) {
  const double density = 1.0 + species.growthDensityCoef * current.header.bTotal;
  const double q = reproductiveShare(species);
  // The increments depend on the length group alone, so they are computed once for all ages.
  GroupValues wildIncrement{};
  GroupValues stockedIncrement{};
  for (int i = 0; i < kLengthGroups; ++i) {
    wildIncrement[i] = relGrowth[i] * (growthFactor * species.growthIncrement) / density;
    stockedIncrement[i] = relGrowth[i] * (growthFactor * species.growthIncrement) * stocking.relGrowthStocked / density;
  }
  for (int32_t a = 0; a <= species.maxAge; ++a) {
    for (int i = 0; i < kLengthGroups; ++i) {
      rateOf(current.wild[cohortIndex(a, i)], wildIncrement[i], q, a, species);
      rateOf(current.stocked[cohortIndex(a, i)], stockedIncrement[i], q, a, species);
    }
  }
}

void growInLength(LakeState& current, const SpeciesBiology& species) {
  for (int32_t a = 0; a <= species.maxAge; ++a) {
    for (int i = 0; i < kLengthGroups; ++i) {
      PowerOfLength last;
      growRecordWith(current.wild[cohortIndex(a, i)], species, last);
      growRecordWith(current.stocked[cohortIndex(a, i)], species, last);
    }
  }
}

}  // namespace fennow
