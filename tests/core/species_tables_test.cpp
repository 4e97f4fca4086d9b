// The built-in species tables: what every row must hold for the model to run it, and the species codes.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <string_view>

#include "core/species.h"

namespace fennow {
namespace {

// What the model relies on in every row; the values themselves are held by the year-150 corpus of
// every species code and scenario type (tests/data), which a shifted or mistyped column changes.
TEST(SpeciesTable, EveryRowIsASpeciesTheModelCanRun) {
  // gsi x investmentFactor: the stored factors give the published reproductive investment exactly.
  const std::array<double, kSpeciesCount> reproductiveInvestment{0.58, 0.36, 0.33, 0.36, 0.49, 0.54, 0.21, 0.29, 0.16};
  for (int i = 0; i < kSpeciesCount; ++i) {
    const SpeciesBiology& s = kSpeciesTable[static_cast<std::size_t>(i)];
    const SpeciesStocking& k = kStockingTable[static_cast<std::size_t>(i)];
    SCOPED_TRACE(s.name);
    EXPECT_EQ(k.name, s.name);  // the two tables hold the same species in the same rows
    EXPECT_LT(s.maxAge + 1, kAges);  // ageing writes age maxAge + 1
    EXPECT_LT(s.ageMaturation, s.maxAge);
    EXPECT_GT(s.lengthMax, s.recruitLength);
    EXPECT_EQ(s.femaleFraction, 0.5);
    EXPECT_EQ(s.gsi * s.investmentFactor, reproductiveInvestment[static_cast<std::size_t>(i)]);
    // The active stock-recruitment pair is the one the flag names, and it recruits.
    EXPECT_GT(s.rickerRecruitment ? s.rickerAlpha : s.bhAlpha, 0.0);
    EXPECT_GT(s.rickerRecruitment ? s.rickerBeta : s.bhBeta, 0.0);
    // Stocked fish of a built-in species behave as wild ones: traits that change no bit.
    for (double neutral : {k.relEggSurvival, k.relRecruitSurvival, k.relSurvivalImmature, k.relSurvivalMature,
                           k.relGrowthStocked}) {
      EXPECT_EQ(neutral, 1.0);
    }
    EXPECT_EQ(k.wildToStockedEggs, 0.0);
    EXPECT_EQ(k.stockedToWildEggs, 0.0);
    EXPECT_LT(k.fryLength, k.fingerlingLength);
    EXPECT_LT(k.fingerlingLength, s.lengthMax);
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
