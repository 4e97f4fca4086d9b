/*
 * Checks naturalMortality against rates worked out by hand. The rate at the reference length is
 * multiplied by (length / reference length) to the power of the header's exponent; stocked fish
 * have it divided by a relative survival, and a multiplier scales the result. Age is a separate
 * argument and is not read from the record built here.
 */
#include "core/exact_math.h"
#include "core/mortality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fennow {
namespace {

// Pike before the reference year: reference length 120 cm, rate 24 / 120 at that length, exponent -1.
LakeHeader pikeBeforeReference() {
  LakeHeader h;
  h.mortLengthRef = 120.0;
  h.mInf = 1.0 * 24.0 / 120.0;
  // With exponent -1 the rate is inverse to length: mInf is 0.2, so a fish of 30 cm gets 0.2 x 120
  // / 30 = 0.8.
  h.mExponent = -1.0;
  return h;
}

Cohort record(int32_t origin, int32_t maturity, double length, double n) {
  Cohort c;
  c.origin = origin;
  c.maturity = maturity;
  c.length = length;
  c.N = n;
  return c;
}

TEST(NaturalMortality, FallsWithLengthAndIsLowerForBetterSurvivingStockedFish) {
  SpeciesStocking stocking = kStockingTable[0];
  // Two unlike survivals show that maturity picks the divisor: 0.8 / 0.5 = 1.6 for the immature
  // fish, 0.4 / 4 = 0.1 for the mature one.
  stocking.relSurvivalImmature = 0.5;
  stocking.relSurvivalMature = 4.0;
  struct Case { const char* what; Cohort c; int32_t age; double expected; };
  const Case cases[] = {
      {"wild 30 cm", record(0, 0, 30.0, 5.0), 3, 0.8},
      {"wild 60 cm", record(0, 1, 60.0, 5.0), 3, 0.4},
      {"stocked immature 30 cm", record(1, 0, 30.0, 5.0), 3, 1.6},
      {"stocked mature 60 cm", record(1, 1, 60.0, 5.0), 3, 0.1},
      {"age 0", record(0, 0, 30.0, 5.0), 0, 0.0},
      {"no fish", record(1, 0, 30.0, 0.0), 3, 0.0},
  };
  const LakeHeader h = pikeBeforeReference();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(naturalMortality(c.c, c.age, h, stocking, 1.0), c.expected);
  }
}

TEST(NaturalMortality, DensityExponentRaisesTheRateOfSmallFish) {
  LakeHeader h = pikeBeforeReference();
  const double refL2 = 1000.0;
  // L2 at one and a half times its reference gives log(1.365) / log(0.2) - 1, about -1.19, and so
  // a rate near 1.05 at 30 cm instead of 0.8.
  h.mExponent = fennow::math::log(1.0 + 0.73 * (1500.0 - refL2) / refL2) / fennow::math::log(h.mInf) - 1.0;
  const SpeciesStocking stocking = kStockingTable[0];
  EXPECT_GT(naturalMortality(record(0, 0, 30.0, 5.0), 2, h, stocking, 1.0), 0.8);
  // At the reference length the ratio is 1, and any finite exponent leaves mInf.
  EXPECT_DOUBLE_EQ(naturalMortality(record(0, 0, 120.0, 5.0), 2, h, stocking, 1.0), h.mInf);
}

// The species' multiplier scales every rate, the stocked ones' after their division; 1 changes no bit.
TEST(NaturalMortality, MultiplierScalesEveryRate) {
  SpeciesStocking stocking = kStockingTable[0];
  stocking.relSurvivalImmature = 0.5;
  LakeHeader h = pikeBeforeReference();
  h.mExponent = -1.3;
  for (const Cohort& c : {record(0, 0, 31.0, 5.0), record(1, 0, 47.5, 2.0)}) {
    const double plain = naturalMortality(c, 2, h, stocking, 1.0);
    EXPECT_EQ(plain, naturalMortalityFrom(fennow::math::pow(c.length / 120.0, -1.3) * h.mInf, c, stocking));
    // Doubling is exact in binary, hence EXPECT_EQ; with 0.7 the last bits may depend on the order
    // of the products.
    EXPECT_EQ(naturalMortality(c, 2, h, stocking, 2.0), 2.0 * plain);
    EXPECT_DOUBLE_EQ(naturalMortality(c, 2, h, stocking, 0.7), 0.7 * plain);
  }
  EXPECT_EQ(naturalMortality(record(0, 0, 30.0, 5.0), 0, h, stocking, 3.0), 0.0);
}

// Exponents from refL2 = 0 or mInf = 1 are not guarded and reach the rate as they are.
TEST(NaturalMortality, UnguardedExponentsFlowThrough) {
  const SpeciesStocking stocking = kStockingTable[0];
  LakeHeader h = pikeBeforeReference();
  // The division gives +infinity, the negative log(0.2) turns the exponent into -infinity, and
  // 0.25 to that power is infinite.
  h.mExponent = fennow::math::log(1.0 + 0.73 * (1500.0 - 0.0) / 0.0) / fennow::math::log(h.mInf) - 1.0;  // refL2 = 0
  EXPECT_TRUE(std::isinf(naturalMortality(record(0, 0, 30.0, 5.0), 2, h, stocking, 1.0)));
  h.mExponent = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(naturalMortality(record(0, 0, 30.0, 5.0), 2, h, stocking, 1.0)));
}

}  // namespace
}  // namespace fennow
