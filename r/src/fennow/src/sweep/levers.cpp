// The management levers. Every position maps linearly between the two ends of a lever's range; the
// operations keep the order in which the results are defined, since the bits of the level values are
// compared (e.g. the bag limit at level 7 is 3.0000000000000004, not 3).
#include "sweep/levers.h"

#include <cmath>
#include <cstddef>

#include "core/exact_math.h"

namespace fennow {

namespace {

bool isStockingLever(int32_t lever) {
  return lever == kLeverStkFry || lever == kLeverStkFinger || lever == kLeverStkAdult;
}

}  // namespace

void setLevelLever(SweepRecords& sweep, const SpeciesBiology& species, const SpeciesStocking& stocking,
                   int32_t lever, int32_t k) {
  Management& management = sweep.management;
  LeverRanges& ranges = sweep.ranges;
  const double L = species.lengthMax;
  const double t = static_cast<double>(k);

  // The ranges are rewritten before every level, so a level never depends on the previous one.
  ranges.mslBottomCm = 0.0;
  ranges.mslTopCm = L;
  if (lever == kLeverUsl) {
    ranges.uslStartCm = L;
  } else {
    management.fixedMslCm = ranges.defaultMslCm;
    ranges.uslStartCm = ranges.uslCeilingCm;
  }
  ranges.bagTop = 10.0;
  ranges.bagBottom = 0.0;

  switch (lever) {
    case kLeverMsl:
      management.mslFraction =
          ((ranges.mslTopCm / L - ranges.mslBottomCm / L) * t) / 10 + ranges.mslBottomCm / L;
      break;
    case kLeverUsl:
      management.mslFraction = management.fixedMslCm / L;
      management.uslFraction =
          ranges.uslStartCm / L - ((ranges.uslStartCm / L - management.fixedMslCm / L) * t) / 10;
      break;
    case kLeverBag:
      management.bagLimit = (1 - ((1 - ranges.bagBottom / ranges.bagTop) * t) / 10) * ranges.bagTop;
      break;
    case kLeverStkFry:
    case kLeverStkFinger: {
      management.stockYoy = true;
      management.stockAdults = false;
      prepareYoyStocking(sweep, stocking, lever == kLeverStkFry ? 3 : 4);
      const double r = ranges.stockingBottom / ranges.stockingTop;
      management.yoyStockingLevel = (((1 - r) * t) / 10 + r) * ranges.stockingTop;
      break;
    }
    case kLeverStkAdult: {
      management.stockAdults = true;
      management.stockYoy = false;
      prepareAdultStocking(sweep, stocking);
      const double r = ranges.stockingBottom / ranges.stockingTop;
      management.adultStockingLevel = (((1 - r) * t) / 10 + r) * ranges.stockingTop;
      break;
    }
    default:
      break;
  }
}

void setRepetitionAxis(SweepRecords& sweep, const SpeciesBiology& species, const SpeciesStocking& stocking,
                       int32_t axis, int32_t j) {
  if (axis < kLeverMsl || axis > kLeverStkAdult || j < 0 || j >= kMaxRepetitions) return;
  Management& management = sweep.management;
  LeverRanges& ranges = sweep.ranges;
  const double L = species.lengthMax;
  const auto rep = static_cast<std::size_t>(j);
  const double q = sweep.repetitionLevels[rep];
  double& axisValue = sweep.repetitionAxisValues[rep];

  ranges.uslStartCm = axis == kLeverUsl ? L : ranges.uslCeilingCm;
  sweep.repetitionAxisName = kLeverNames[static_cast<std::size_t>(axis)];

  // The ranges are those of the last level lever or of the sweep start, which hold the same values.
  if (isStockingLever(axis)) {
    if (axis == kLeverStkAdult) {
      management.stockAdults = true;
      management.stockYoy = false;
      prepareAdultStocking(sweep, stocking);
    } else {
      management.stockYoy = true;
      management.stockAdults = false;
      prepareYoyStocking(sweep, stocking, axis == kLeverStkFry ? 3 : 4);
    }
    const double r = ranges.stockingBottom / ranges.stockingTop;
    const double level = ((1 - r) * q + r) * ranges.stockingTop;
    if (axis == kLeverStkAdult) {
      management.adultStockingLevel = level;
      // The level capture later replaces this with the adult density actually stocked.
      axisValue = management.adultStockingLevel;
    } else {
      management.yoyStockingLevel = level;
      axisValue = management.yoyStockingLevel;
    }
    return;
  }
  switch (axis) {
    case kLeverMsl:
      management.mslFraction = (ranges.mslTopCm / L - ranges.mslBottomCm / L) * q + ranges.mslBottomCm / L;
      axisValue = management.mslFraction * L;
      break;
    case kLeverUsl:
      management.mslFraction = management.fixedMslCm / L;
      management.uslFraction = ranges.uslStartCm / L - (ranges.uslStartCm / L - management.fixedMslCm / L) * q;
      axisValue = management.uslFraction * L;
      break;
    case kLeverBag:
      management.bagLimit = (1 - (1 - ranges.bagBottom / ranges.bagTop) * q) * ranges.bagTop;
      axisValue = management.bagLimit;
      break;
    default:
      break;
  }
}

void prepareYoyStocking(SweepRecords& sweep, const SpeciesStocking& stocking, int32_t kind) {
  Management& management = sweep.management;
  if (kind == 3) {
    management.yoyStockingLength = stocking.fryLength;
  } else if (kind == 4) {
    management.yoyStockingLength = stocking.fingerlingLength;
  }
  // Cost of one stocked fish of that length; the range is what a budget of 0..100 per ha buys.
  const double u = stocking.costCoef * math::pow(management.yoyStockingLength, stocking.costExponent);
  sweep.ranges.stockingBottom = 0.0 / u;
  sweep.ranges.stockingTop = 100.0 / u;
}

void prepareAdultStocking(SweepRecords& sweep, const SpeciesStocking& stocking) {
  Management& management = sweep.management;
  management.adultStockingAge = stocking.adultAge;
  management.adultStockingLength = stocking.adultLength;
  // For adults the level is the budget itself; the stocking step turns it into fish.
  sweep.ranges.stockingBottom = 0.0;
  sweep.ranges.stockingTop = 100.0;
}

void applyHabitat(SpeciesBiology& species, Management& management, const std::array<double, 4>& saved) {
  // saved holds bhAlpha, bhBeta, rickerAlpha, rickerBeta as selected; the inactive pair is left alone.
  const bool ricker = species.rickerRecruitment;
  double& alpha = ricker ? species.rickerAlpha : species.bhAlpha;
  double& beta = ricker ? species.rickerBeta : species.bhBeta;
  const double alpha0 = ricker ? saved[2] : saved[0];
  const double beta0 = ricker ? saved[3] : saved[1];
  const double m = management.habitatFactor;
  switch (management.habitatType) {
    case 0:
      alpha = alpha0;
      beta = beta0;
      management.habitatFactor = 1.0;
      break;
    case 2:
      alpha = m * alpha0;
      beta = beta0;
      break;
    case 3:
      alpha = alpha0;
      beta = beta0 / m;
      break;
    default:
      break;
  }
}

}  // namespace fennow
