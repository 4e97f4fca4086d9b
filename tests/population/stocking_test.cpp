#include "core/exact_math.h"
#include "population/stocking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "population/ageing.h"
#include "core/lake_test_support.h"

namespace fennow {
namespace {

using testing::emptyLake;
using testing::kTestGroupWeight;
using testing::setFish;

struct StockingLake {
  SpeciesBiology species;
  SpeciesStocking stocking;
  Management management;
  StockingLedgers ledgers;
  std::unique_ptr<LakeState> lake;
};

// A lake of the species after ageing (cost of the year 0) with this year's eggs turned into recruits.
StockingLake lakeWithEggs(int speciesIndex, int32_t naturalRecruitment, double eggsWild, double eggsStocked) {
  StockingLake s{kSpeciesTable[static_cast<std::size_t>(speciesIndex)],
                 kStockingTable[static_cast<std::size_t>(speciesIndex)], Management{}, StockingLedgers{},
                 nullptr};
  s.species.naturalRecruitment = naturalRecruitment;
  s.lake = emptyLake(s.species, speciesIndex);
  LakeHeader& h = s.lake->header;
  const bool ricker = s.species.rickerRecruitment == 1;
  h.srAlpha = ricker ? s.species.rickerAlpha : s.species.bhAlpha;
  h.srBeta = ricker ? s.species.rickerBeta : s.species.bhBeta;
  h.stockCostTotal = 0.0;
  h.eggsWild = eggsWild;
  h.eggsStocked = eggsStocked;
  recruit(*s.lake, s.species, s.stocking);
  return s;
}

void stockYoung(StockingLake& s) {
  stockYoungFish(*s.lake, s.species, s.stocking, s.management, s.ledgers, kTestGroupWeight,
                 testing::testRelGrowth());
}

double stockAdults(StockingLake& s) {
  return stockAdultFish(*s.lake, s.species, s.stocking, s.management, s.ledgers, kTestGroupWeight,
                        testing::testRelGrowth());
}

// Without stocked fish the two stages of first-year survival multiply to the stock-recruitment
// relation of the species, for both forms, so the natural recruits are those of an ordinary year.
TEST(YoungFishStocking, WithoutStockedFishPlacesTheNaturalRecruits) {
  struct Case { int speciesIndex; double eggsWild; double eggsStocked; double stockLength; };
  const Case cases[] = {
      {0, 2.0e5, 0.0, 4.0},      // Pike, Ricker
      {0, 1.5e5, 5.0e4, 20.0},   // Pike with stocked-origin eggs
      {7, 3.0e6, 0.0, 3.0},      // Roach, Beverton-Holt
      {8, 1.0e6, 2.0e5, 5.0},    // Bream, Beverton-Holt
      {0, 0.0, 0.0, 4.0},        // no eggs at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "species " << c.speciesIndex << " eggs " << c.eggsWild);
    StockingLake s = lakeWithEggs(c.speciesIndex, 1, c.eggsWild, c.eggsStocked);
    s.management.yoyStockingLevel = 0.0;
    s.management.yoyStockingLength = c.stockLength;
    const double recruitsWild = s.lake->header.recruitsWild;
    const double recruitsStocked = s.lake->header.recruitsStocked;
    stockYoung(s);
    const LakeHeader& h = s.lake->header;
    EXPECT_NEAR(h.addedRecruitsWild, recruitsWild, 1e-9 * recruitsWild);
    EXPECT_NEAR(h.addedRecruitsStocked, recruitsStocked, 1e-9 * recruitsStocked);
    if (c.eggsWild > 0.0) {
      EXPECT_GT(h.addedRecruitsWild, 0.0);
    }
    EXPECT_EQ(h.stockedShare, 0.0);
    EXPECT_EQ(h.stockCostPerFish, 0.0);
    EXPECT_EQ(h.stockCostTotal, 0.0);
    EXPECT_EQ(s.ledgers.costLedger[0], 0.0);
    EXPECT_EQ(s.ledgers.shareLedger[0], 0.0);
    EXPECT_EQ(h.densityStocked, 0.0);
    EXPECT_TRUE(std::isnan(h.aveWStocked));  // no fish stocked: mean weight 0 / 0
    for (int i = 0; i < kLengthGroups; ++i) {
      const Cohort& w = s.lake->wild[cohortIndex(0, i)];
      EXPECT_EQ(w.N, kTestGroupWeight[i] * h.addedRecruitsWild);
      EXPECT_EQ(w.length, w.N > 0.0 ? s.species.recruitLength : 0.0);
      EXPECT_EQ(w.B, w.weight * w.N / 1000.0);
      EXPECT_EQ(s.lake->stocked[cohortIndex(0, i)].N, kTestGroupWeight[i] * h.addedRecruitsStocked);
    }
  }
}

// Without natural reproduction only the stocked fish, from the stocking length on, fill age 0:
// survival (Ls / L1)^z = alpha^(1 - f) with f the share of the log length range before stocking, and
// a density loss from the part of beta that acts after stocking (for Beverton-Holt the share before
// stocking is linear in length).
TEST(YoungFishStocking, WithoutNaturalReproductionOnlyStockedFishSurvive) {
  struct Case { int speciesIndex; double stocked; double stockLength; double relSurvival; };
  for (const Case& c : {Case{6, 968.0, 7.5, 1.0}, Case{4, 155.0, 15.0, 1.0}, Case{5, 2303.0, 4.0, 0.5},
                        Case{7, 890.0, 3.0, 1.0}, Case{8, 6192.0, 2.0, 0.5}}) {
    SCOPED_TRACE(c.speciesIndex);
    StockingLake s = lakeWithEggs(c.speciesIndex, 0, 1.0e5, 3.0e4);
    s.stocking.relRecruitSurvival = c.relSurvival;
    s.management.yoyStockingLevel = c.stocked;
    s.management.yoyStockingLength = c.stockLength;
    stockYoung(s);
    const LakeHeader& h = s.lake->header;
    const double l0 = s.species.recruitLength;
    const double l1 = l0 + s.species.growthIncrement;
    const double f = fennow::math::log(l0 / c.stockLength) / fennow::math::log(l0 / l1);
    const double alpha = h.srAlpha;
    const double beta = h.srBeta;
    const double survival =
        s.species.rickerRecruitment == 1
            ? fennow::math::pow(alpha, 1.0 - f) * fennow::math::exp(-c.stocked * beta * (1.0 - f) / fennow::math::pow(alpha, f))
            : fennow::math::pow(alpha, 1.0 - f) /
                  (c.stocked * beta * (1.0 - (c.stockLength - l0) / (l1 - l0)) / fennow::math::pow(alpha, f) + 1.0);
    EXPECT_EQ(h.addedRecruitsWild, 0.0);
    const double survivors = c.relSurvival * c.stocked * survival;
    EXPECT_NEAR(h.addedRecruitsStocked, survivors, 1e-9 * survivors);
    EXPECT_EQ(h.stockedShare, 1.0);
    for (int i = 0; i < kLengthGroups; ++i) {
      EXPECT_EQ(s.lake->wild[cohortIndex(0, i)].N, 0.0);
      const Cohort& st = s.lake->stocked[cohortIndex(0, i)];
      EXPECT_EQ(st.N, kTestGroupWeight[i] * h.addedRecruitsStocked);
      EXPECT_EQ(st.length, kTestGroupWeight[i] > 0.0 ? l0 : 0.0);
    }
    const double price = s.stocking.costCoef * fennow::math::pow(c.stockLength, s.stocking.costExponent);
    EXPECT_EQ(h.stockCostPerFish, price);
    EXPECT_EQ(h.stockCostTotal, price * c.stocked);
    EXPECT_EQ(s.ledgers.costLedger[0], h.stockCostTotal);
    EXPECT_EQ(s.ledgers.shareLedger[0], 1.0);
    EXPECT_EQ(h.densityStocked, c.stocked);
    EXPECT_EQ(h.aveLStocked, c.stockLength);
    // Stocked fish spread over the groups at lengths scaled by the group's growth.
    const GroupValues rel = testing::testRelGrowth();
    double grams = 0.0;
    for (int i = 0; i < kLengthGroups; ++i) {
      grams += kTestGroupWeight[i] * c.stocked * s.species.weightA * fennow::math::pow(rel[i] * c.stockLength, s.species.weightB);
    }
    EXPECT_NEAR(h.bStockedIn, grams / 1000.0, 1e-12 * grams);
    EXPECT_NEAR(h.aveWStocked, grams / c.stocked, 1e-12 * grams);
  }
}

TEST(YoungFishStocking, StockedShareAndCostAddToTheYear) {
  StockingLake s = lakeWithEggs(0, 1, 2.0e5, 4.0e4);
  s.management.yoyStockingLevel = 130.0;
  s.management.yoyStockingLength = 4.0;
  s.lake->header.stockCostTotal = 2.5;  // an earlier stocking of the same year
  stockYoung(s);
  const LakeHeader& h = s.lake->header;
  const double stockedOriginAtStocking = h.fryTerms[1] * s.stocking.relRecruitSurvival * s.lake->header.effEggsStocked;
  EXPECT_GT(stockedOriginAtStocking, 0.0);
  EXPECT_EQ(h.stockedShare, 130.0 / (stockedOriginAtStocking + 130.0));
  EXPECT_EQ(h.stockCostTotal, 2.5 + h.stockCostPerFish * 130.0);
  EXPECT_EQ(s.ledgers.costLedger[0], h.stockCostTotal);
  EXPECT_EQ(s.ledgers.shareLedger[0], h.stockedShare);
  EXPECT_GT(h.addedRecruitsStocked, 0.0);
  EXPECT_GT(h.addedRecruitsWild, 0.0);
}

// Stocking lengths of 0 or below are not guarded: the run goes on with infinities or NaN.
TEST(YoungFishStocking, NonPositiveStockingLengthDoesNotStop) {
  for (double length : {0.0, -2.0}) {
    SCOPED_TRACE(length);
    StockingLake s = lakeWithEggs(0, 1, 2.0e5, 0.0);
    s.management.yoyStockingLength = length;
    stockYoung(s);
    EXPECT_FALSE(std::isfinite(s.lake->header.fryTerms[1]));  // survival to the stocking length
  }
}

// Adults of age 2 for a Pike lake; wild fish of that age in some groups only.
class AdultStocking : public ::testing::Test {
 protected:
  void SetUp() override {
    s = lakeWithEggs(0, 1, 0.0, 0.0);
    s.management.adultStockingAge = 2;
    s.management.adultStockingLength = 38.0;
    s.management.adultStockingLevel = 50.0;
  }
  Cohort& stockedAt(int i) { return s.lake->stocked[cohortIndex(2, i)]; }
  Cohort& wildAt(int i) { return s.lake->wild[cohortIndex(2, i)]; }
  StockingLake s;
};

TEST_F(AdultStocking, EmptyClassTakesWildLengthsAndIsAllStocked) {
  for (int i = 0; i < kLengthGroups; ++i) setFish(wildAt(i), 35.0, 4.0, s.species);
  const double stocked = stockAdults(s);
  const LakeHeader& h = s.lake->header;
  const double n = 50.0 / (s.stocking.costCoef * fennow::math::pow(35.0, s.stocking.costExponent));
  EXPECT_NEAR(h.densityStocked, n, 1e-12 * n);
  EXPECT_EQ(stocked, h.densityStocked);
  EXPECT_EQ(h.stockedShare, 1.0);
  // All newcomers have one length: the budget is spent exactly.
  EXPECT_NEAR(h.stockCostTotal, 50.0, 1e-9);
  EXPECT_NEAR(h.aveLStocked, 35.0, 1e-12);
  for (int i = 0; i < kLengthGroups; ++i) {
    const Cohort& c = stockedAt(i);
    EXPECT_EQ(c.length, 35.0);
    EXPECT_EQ(c.weight, wildAt(i).weight);
    EXPECT_EQ(c.N, h.densityStocked * kTestGroupWeight[i]);
    EXPECT_EQ(c.B, c.weight * c.N / 1000.0);
    EXPECT_EQ(c.L2, c.N * c.length * c.length);
  }
  EXPECT_NEAR(h.bStockedIn, h.densityStocked * wildAt(5).weight / 1000.0, 1e-9);
  // Pike adults (age 2) are stocked at the age of maturation: the ledgers follow them.
  EXPECT_EQ(s.ledgers.costLedger[2], h.stockCostTotal);
  EXPECT_EQ(s.ledgers.shareLedger[2], 1.0);
}

TEST_F(AdultStocking, EmptyClassWithoutWildFishKeepsOrSetsItsLength) {
  struct Case { int32_t naturalRecruitment; bool scaled; };
  for (const Case& c : {Case{1, false}, Case{0, true}}) {
    SCOPED_TRACE(c.naturalRecruitment);
    SetUp();
    s.species.naturalRecruitment = c.naturalRecruitment;
    for (int i = 0; i < kLengthGroups; ++i) {
      stockedAt(i).length = 31.0;
      stockedAt(i).weight = 123.0;
    }
    stockAdults(s);
    const GroupValues rel = testing::testRelGrowth();
    double meanLength = 0.0;
    for (int i = 0; i < kLengthGroups; ++i) {
      const double length = c.scaled ? rel[i] * 38.0 : 31.0;
      EXPECT_EQ(stockedAt(i).length, length);
      EXPECT_EQ(stockedAt(i).weight, c.scaled ? s.species.weightA * fennow::math::pow(length, s.species.weightB) : 123.0);
      meanLength += length * kTestGroupWeight[i];
    }
    // Priced at the mean length of the records.
    const double n = 50.0 / (s.stocking.costCoef * fennow::math::pow(meanLength, s.stocking.costExponent));
    EXPECT_EQ(s.lake->header.densityStocked, n);
    EXPECT_EQ(s.lake->header.stockedShare, 1.0);
  }
}

TEST_F(AdultStocking, JoinsStockedFishAlreadyThere) {
  for (int i = 0; i < kLengthGroups; ++i) {
    setFish(wildAt(i), 35.0, 4.0, s.species);
    setFish(stockedAt(i), 37.0, 2.0, s.species);
  }
  stockAdults(s);
  const LakeHeader& h = s.lake->header;
  EXPECT_EQ(h.stockedShare, h.densityStocked / (h.densityStocked + 22.0));
  for (int i = 0; i < kLengthGroups; ++i) {
    EXPECT_EQ(stockedAt(i).length, 37.0);
    EXPECT_EQ(stockedAt(i).N, 2.0 + h.densityStocked * kTestGroupWeight[i]);
  }
}

TEST_F(AdultStocking, LedgerOnlyForAdultsStockedUpToMaturation) {
  struct Case { int32_t adultAge; bool kept; };
  for (const Case& c : {Case{1, true}, Case{2, true}, Case{3, false}}) {
    SCOPED_TRACE(c.adultAge);
    SetUp();
    for (int i = 0; i < kLengthGroups; ++i) setFish(wildAt(i), 35.0, 4.0, s.species);
    s.stocking.adultAge = c.adultAge;
    s.ledgers.costLedger[static_cast<std::size_t>(c.adultAge)] = 9.0;
    s.ledgers.shareLedger[static_cast<std::size_t>(c.adultAge)] = 9.0;
    stockAdults(s);
    EXPECT_EQ(s.ledgers.costLedger[static_cast<std::size_t>(c.adultAge)], c.kept ? s.lake->header.stockCostTotal : 0.0);
    EXPECT_EQ(s.ledgers.shareLedger[static_cast<std::size_t>(c.adultAge)], c.kept ? 1.0 : 0.0);
  }
}

// A mean length of 0 (records never holding fish) is not guarded: the price is 0 and the count infinite.
TEST_F(AdultStocking, ZeroMeanLengthDoesNotStop) {
  for (int i = 0; i < kLengthGroups; ++i) stockedAt(i).length = 0.0;
  const double stocked = stockAdults(s);
  EXPECT_TRUE(std::isinf(s.lake->header.densityStocked));
  EXPECT_TRUE(std::isinf(stocked));
}

}  // namespace
}  // namespace fennow
