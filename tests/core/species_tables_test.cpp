// Spot checks of the built-in species tables that would catch a shifted or mistyped column.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <string_view>

#include "core/species.h"

namespace fennow {
namespace {

TEST(SpeciesTable, PikeRowHoldsEveryFieldInOrder) {
  const SpeciesBiology& p = kSpeciesTable[0];
  EXPECT_EQ(p.name, "Pike");
  EXPECT_EQ(p.maxAge, 15);
  EXPECT_EQ(p.ageMaturation, 2);
  EXPECT_EQ(p.spareLength, 37.0);
  EXPECT_EQ(p.matSlope, -3.25);
  EXPECT_EQ(p.matIntercept, 36.6);
  EXPECT_EQ(p.recruitLength, 0.8);
  EXPECT_EQ(p.growthIncrement, 24.0);
  EXPECT_EQ(p.growthDensityCoef, 0.01);
  EXPECT_EQ(p.lengthMax, 120.0);
  EXPECT_EQ(p.weightA, 0.0048);
  EXPECT_EQ(p.weightB, 3.059);
  EXPECT_EQ(p.gsi, 0.17);
  EXPECT_EQ(p.investmentFactor, 3.4117647058823524);
  EXPECT_EQ(p.eggWeight, 0.005);
  EXPECT_EQ(p.eggFactor, 0.75);
  EXPECT_EQ(p.femaleFraction, 0.5);
  EXPECT_EQ(p.rickerRecruitment, 1);
  EXPECT_EQ(p.bhAlpha, 0.000475);
  EXPECT_EQ(p.bhBeta, 4.92e-05);
  EXPECT_EQ(p.rickerAlpha, 0.000171);
  EXPECT_EQ(p.rickerBeta, 6.87e-06);
  EXPECT_EQ(p.spareRate, 0.46);
  EXPECT_EQ(p.naturalRecruitment, 1);
  EXPECT_EQ(p.l2Reference, 0.0);
}

TEST(SpeciesTable, ColumnsAcrossAllRows) {
  struct Row {
    std::string_view name;
    int32_t maxAge;
    double matSlope;
    double growthIncrement;
    double eggWeight;
    double eggFactor;
    int32_t rickerRecruitment;
    double rickerBeta;
    double spareRate;
    double l2Reference;
    double reproductiveInvestment;  // gsi x investmentFactor
  };
  const std::array<Row, kSpeciesCount> expected{{
      {"Pike", 15, -3.25, 24.0, 0.005, 0.75, 1, 6.87e-06, 0.46, 0.0, 0.58},
      {"Zander", 16, 1.52, 14.2, 0.0005, 1.0, 1, 3.47e-07, 0.26, 0.0, 0.36},
      {"Perch", 20, 1.24, 5.9, 0.0024, 1.0, 1, 6.97e-07, 0.41, 0.0, 0.33},
      {"Brown", 15, -1.27, 9.9, 0.07, 1.0, 1, 7.46e-05, 0.56, 0.0, 0.36},
      {"Carp", 20, -3.31, 21.3, 0.00092, 0.75, 1, 2e-08, 0.33, 277123.0, 0.49},
      {"Rainbow", 13, -1.2, 20.2, 0.084, 0.75, 1, 1.19e-05, 0.46, 229241.0, 0.54},
      {"Eel", 20, 2.99, 7.9, 0.0002, 0.75, 1, 5.25e-07, 0.14, 47379.5, 0.21},
      {"Roach", 14, -1.0, 5.0, 0.0004, 0.75, 0, 2.53e-07, 0.44, 0.0, 0.29},
      {"Bream", 20, 0.87, 6.6, 0.00105, 0.75, 0, 1.73e-07, 0.31, 0.0, 0.16},
  }};
  for (int i = 0; i < kSpeciesCount; ++i) {
    const SpeciesBiology& s = kSpeciesTable[static_cast<std::size_t>(i)];
    const Row& e = expected[static_cast<std::size_t>(i)];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(s.name, e.name);
    EXPECT_EQ(s.maxAge, e.maxAge);
    EXPECT_LE(s.maxAge, 20);
    EXPECT_EQ(s.matSlope, e.matSlope);
    EXPECT_EQ(s.growthIncrement, e.growthIncrement);
    EXPECT_EQ(s.eggWeight, e.eggWeight);
    EXPECT_EQ(s.eggFactor, e.eggFactor);
    EXPECT_EQ(s.femaleFraction, 0.5);
    EXPECT_EQ(s.rickerRecruitment, e.rickerRecruitment);
    EXPECT_EQ(s.rickerBeta, e.rickerBeta);
    EXPECT_EQ(s.spareRate, e.spareRate);
    EXPECT_EQ(s.l2Reference, e.l2Reference);
    // The stored factors are chosen so that the double product is exactly the published decimal.
    EXPECT_EQ(s.gsi * s.investmentFactor, e.reproductiveInvestment);
  }
}

TEST(SpeciesTable, CarpHasNoBevertonHoltPairAndUsesRicker) {
  const SpeciesBiology& carp = kSpeciesTable[4];
  EXPECT_EQ(carp.bhAlpha, 0.0);
  EXPECT_EQ(carp.bhBeta, 0.0);
  EXPECT_EQ(carp.rickerRecruitment, 1);
  EXPECT_EQ(carp.rickerAlpha, 2e-05);
}

TEST(StockingTable, PikeRowHoldsEveryFieldInOrder) {
  const SpeciesStocking& p = kStockingTable[0];
  EXPECT_EQ(p.name, "Pike");
  EXPECT_EQ(p.label, "Equal");
  EXPECT_EQ(p.costCoef, 0.009459);
  EXPECT_EQ(p.costExponent, 1.736);
  EXPECT_EQ(p.costIntercept, 1.185);
  EXPECT_EQ(p.costPerGram, 0.01133);
  EXPECT_EQ(p.fryLength, 2.0);
  EXPECT_EQ(p.fingerlingLength, 20.0);
  EXPECT_EQ(p.adultAge, 2);
  EXPECT_EQ(p.adultLength, 38.0);
  EXPECT_EQ(p.fryAux, 159.0);
  EXPECT_EQ(p.fryMaxDensity, 3173.0);
  EXPECT_EQ(p.fingerlingAux, 3.0);
  EXPECT_EQ(p.fingerlingMaxDensity, 58.0);
  EXPECT_EQ(p.adultAux, 0.8);
  EXPECT_EQ(p.adultMaxDensity, 20.0);
}

TEST(StockingTable, ColumnsAcrossAllRowsAndNeutralTraits) {
  struct Row {
    double costCoef;
    double costExponent;
    int32_t adultAge;
    double adultLength;
    double fingerlingAux;
    double adultAux;
  };
  const std::array<Row, kSpeciesCount> expected{{
      {0.009459, 1.736, 2, 38.0, 3.0, 0.8},
      {0.01255, 1.758, 2, 0.0, 5.0, 1.0},
      {0.001233, 2.084, 3, 0.0, 97.0, 12.0},
      {0.0087, 1.547, 2, 0.0, 23.0, 6.0},
      {0.003535, 1.923, 2, 40.0, 7.5, 1.0},
      {0.0031, 1.904, 2, 27.0, 14.0, 3.0},
      {0.0032, 1.7246, 5, 40.0, 21.5, 2.7},
      {5.1e-05, 2.921, 3, 0.0, 890.0, 44.0},
      {0.000136, 2.5698, 5, 0.0, 588.0, 9.5},
  }};
  for (int i = 0; i < kSpeciesCount; ++i) {
    const SpeciesStocking& s = kStockingTable[static_cast<std::size_t>(i)];
    const Row& e = expected[static_cast<std::size_t>(i)];
    SCOPED_TRACE(kSpeciesTable[static_cast<std::size_t>(i)].name);
    EXPECT_EQ(s.name, kSpeciesTable[static_cast<std::size_t>(i)].name);
    EXPECT_EQ(s.label, "Equal");
    EXPECT_EQ(s.relEggSurvival, 1.0);
    EXPECT_EQ(s.wildToStockedEggs, 0.0);
    EXPECT_EQ(s.stockedToWildEggs, 0.0);
    EXPECT_EQ(s.relRecruitSurvival, 1.0);
    EXPECT_EQ(s.relSurvivalImmature, 1.0);
    EXPECT_EQ(s.relSurvivalMature, 1.0);
    EXPECT_EQ(s.relGrowthStocked, 1.0);
    EXPECT_EQ(s.costCoef, e.costCoef);
    EXPECT_EQ(s.costExponent, e.costExponent);
    EXPECT_EQ(s.adultAge, e.adultAge);
    EXPECT_EQ(s.adultLength, e.adultLength);
    EXPECT_EQ(s.fingerlingAux, e.fingerlingAux);
    EXPECT_EQ(s.adultAux, e.adultAux);
  }
}

TEST(SpeciesCodes, RowsRecruitmentAndReferenceYear) {
  struct Case {
    int32_t code;
    int32_t row;  // -1: no row
    bool naturalRecruitment;
    int32_t referenceYear;
  };
  for (const Case& c : {Case{1, 6, true, 90}, Case{2, 3, true, 90}, Case{3, 2, true, 90}, Case{4, 8, true, 90},
                        Case{5, 0, true, 90}, Case{6, 4, true, 90}, Case{7, 5, true, 90}, Case{8, 7, true, 90},
                        Case{9, 1, true, 90}, Case{10, -1, true, 90}, Case{11, 6, false, 50},
                        Case{12, 4, false, 50}, Case{13, 5, false, 50}}) {
    SCOPED_TRACE(c.code);
    const SpeciesCodeEntry& entry = kSpeciesCodes[static_cast<std::size_t>(c.code - 1)];
    EXPECT_EQ(entry.code, c.code);
    EXPECT_EQ(entry.row, c.row);
    EXPECT_EQ(speciesRowForCode(c.code).value_or(-1), c.row);
    EXPECT_EQ(isStockedOnlyCode(c.code), !c.naturalRecruitment);
    EXPECT_EQ(naturalRecruitmentForCode(c.code), c.naturalRecruitment);
    EXPECT_EQ(referenceYearForCode(c.code), c.referenceYear);
  }
  for (int32_t code : {0, 14, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
    EXPECT_FALSE(speciesRowForCode(code).has_value()) << code;
  }
}

}  // namespace
}  // namespace fennow
