/*
 * Checks how a LakeState is cleared and summed. The header is compared as one flat array of
 * doubles with a table of construction values, which covers fields the tests never name. Both
 * clearing tests dirty a state and expect that same table afterwards; they differ in whether
 * cohorts and groups are cleared or kept. The summing tests share five filled records in powers of
 * two, whose sums are exact and show which records went in.
 */
#include "core/lake_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>

#include "core/lake_test_support.h"

namespace fennow {
namespace {

// Has to match the size of LakeHeader in doubles: headerValues copies the whole header into an
// array of this length, and the ranges of constructionValues end at index 105.
constexpr int kHeaderValues = 106;

std::array<double, kHeaderValues> headerValues(const LakeHeader& h) {
  std::array<double, kHeaderValues> v{};
  std::memcpy(v.data(), &h, sizeof(h));
  return v;
}

// The construction value of every header index, written out by ranges.
std::array<double, kHeaderValues> constructionValues() {
  std::array<double, kHeaderValues> v{};
  // Both ends are included. The ranges follow the order of the fields in LakeHeader without a gap,
  // so a field that is added or moved shifts those after it; an index left out would stay 0.0.
  auto fill = [&v](int from, int to, double value) {
    for (int i = from; i <= to; ++i) v[static_cast<std::size_t>(i)] = value;
  };
  fill(0, 33, -1.0);
  fill(34, 34, 0.0);        // refL2
  fill(35, 36, -1.0);
  fill(37, 39, 0.0);        // mortality parameters
  fill(40, 61, 0.0);        // tallies
  fill(62, 63, -1.0);
  fill(64, 64, 0.0);        // stockedShare
  fill(65, 71, -1.0);
  fill(72, 76, 0.0);        // fryTerms
  fill(77, 83, -1.0);
  fill(84, 86, 0.0);        // effortGroup
  fill(87, 96, -1.0);       // groupSums
  fill(97, 99, -10000.0);   // tUtility, welfare, netBenefit
  fill(100, 105, -1.0);     // lakeCatch
  return v;
}

TEST(LakeState, ConstructionGivesTheNotSetValuesEverywhere) {
  auto lake = std::make_unique<LakeState>();
  // Values unlike the expected ones go in first, so that the checks show construct overwriting a
  // used state and not what make_unique left.
  lake->header.nTotal = 12.0;
  lake->header.fryTerms[2] = 3.0;
  lake->header.welfare = 4.0;
  lake->wild[7].N = 5.0;
  lake->stocked[200].maturity = 1;
  lake->groups[1].classIndex = 2;
  lake->groups[1].params.className = "Class2";
  lake->groups[2].wildCatch[3][4].catchN = 1.0;

  construct(*lake);

  EXPECT_EQ(headerValues(lake->header), constructionValues());
  EXPECT_EQ(lake->header.nTotal, -1.0);  // reported until the first summary
  for (const auto* cohorts : {&lake->wild, &lake->stocked}) {
    for (const Cohort& c : *cohorts) {
      EXPECT_EQ(c.speciesIndex, -1);
      EXPECT_EQ(c.origin, -1);
      EXPECT_EQ(c.age, -1);
      EXPECT_EQ(c.sizeGroup, -1);
      EXPECT_EQ(c.maturity, -1);
      for (double v : {c.length, c.weight, c.fecIndiv, c.N, c.B, c.L2, c.fecSize, c.hMax, c.growthFraction}) {
        EXPECT_EQ(v, -1.0);
      }
    }
  }
  for (const AnglerGroup& g : lake->groups) {
    EXPECT_EQ(g.classIndex, -1);
    EXPECT_TRUE(g.params.className.empty());
    EXPECT_EQ(g.wildCatch[3][4].catchN, 0.0);
    EXPECT_EQ(g.referenceUtility, 0.0);
  }
}

TEST(LakeState, ResetHeaderLeavesCohortsAndGroups) {
  auto lake = std::make_unique<LakeState>();
  construct(*lake);
  // The four fields cover the three construction values: 0 for refL2 and the tally, -1 for
  // lakeCatch and -10000 for tUtility.
  lake->header.refL2 = 7.0;
  lake->header.wildTally[5] = 2.0;
  lake->header.lakeCatch[4] = 3.0;
  lake->header.tUtility = 1.0;
  lake->wild[cohortIndex(3, 2)].N = 9.0;
  lake->groups[0].params.className = "Class1";
  lake->groups[0].effort = 4.0;

  resetHeader(*lake);

  EXPECT_EQ(headerValues(lake->header), constructionValues());
  EXPECT_EQ(lake->wild[cohortIndex(3, 2)].N, 9.0);
  EXPECT_EQ(lake->groups[0].params.className, "Class1");
  EXPECT_EQ(lake->groups[0].effort, 4.0);
}

// Ages 0..3 of a species with maturation at age 2; records above maxAge stay not-set (-1) and would
// show up in every sum if they were visited.
class Summary : public ::testing::Test {
 protected:
  static constexpr int32_t kMaxAge = 3;

  void SetUp() override {
    SpeciesBiology species = kSpeciesTable[0];
    species.maxAge = kMaxAge;
    lake = testing::emptyLake(species, 0);
    put(lake->wild[cohortIndex(0, 0)], 1.0, 2.0, 4.0, 8.0);
    put(lake->wild[cohortIndex(1, 5)], 16.0, 32.0, 64.0, 128.0);
    put(lake->wild[cohortIndex(2, 10)], 256.0, 512.0, 1024.0, 2048.0);
    put(lake->stocked[cohortIndex(0, 3)], 0.5, 0.25, 0.125, 0.0625);
    put(lake->stocked[cohortIndex(3, 7)], 4096.0, 8192.0, 16384.0, 32768.0);
    // Markers for the egg sums: a summary without eggs must keep them, and one with eggs must
    // replace them, not add to them.
    lake->header.eggsWild = 11.0;
    lake->header.eggsStocked = 13.0;
  }

  // b and l2 are not derived from n, and length stays 0, so a sum worked out from another field
  // than its own would not match.
  static void put(Cohort& c, double n, double b, double l2, double eggs) {
    c.N = n;
    c.B = b;
    c.L2 = l2;
    c.fecSize = eggs;
  }

  std::unique_ptr<LakeState> lake;
};

TEST_F(Summary, SumsByOriginAgeAndAdulthood) {
  // Adults are counted by age, from 2 up, not by the maturity field, which is 0 in these records.
  // The wild fish give 1 + 16 + 256 = 273 in all, 16 + 256 = 272 from age 1 and 256 adults.
  summarize(*lake, kMaxAge, 2, 1);
  const LakeHeader& h = lake->header;
  EXPECT_EQ(h.nWild, 273.0);
  EXPECT_EQ(h.bWild, 546.0);
  EXPECT_EQ(h.l2Wild, 1092.0);
  EXPECT_EQ(h.nWildAge1, 272.0);
  EXPECT_EQ(h.bWildAge1, 544.0);
  EXPECT_EQ(h.nWildAdult, 256.0);
  EXPECT_EQ(h.bWildAdult, 512.0);
  EXPECT_EQ(h.nStocked, 4096.5);
  EXPECT_EQ(h.bStocked, 8192.25);
  EXPECT_EQ(h.l2Stocked, 16384.125);
  EXPECT_EQ(h.nStockedAge1, 4096.0);
  EXPECT_EQ(h.bStockedAge1, 8192.0);
  EXPECT_EQ(h.nStockedAdult, 4096.0);
  EXPECT_EQ(h.bStockedAdult, 8192.0);
  EXPECT_EQ(h.nTotal, 4369.5);
  EXPECT_EQ(h.bTotal, 8738.25);
  EXPECT_EQ(h.l2Total, 17476.125);
  EXPECT_EQ(h.nAge1, 4368.0);
  EXPECT_EQ(h.bAge1, 8736.0);
  EXPECT_EQ(h.l2Age1, 17472.0);
  EXPECT_EQ(h.nAdult, 4352.0);
  EXPECT_EQ(h.bAdult, 8704.0);
  EXPECT_EQ(h.eggsWild, 2184.0);
  EXPECT_EQ(h.eggsStocked, 32768.0625);
}

TEST_F(Summary, WithoutEggsKeepsTheEggSums) {
  summarize(*lake, kMaxAge, 2, 0);
  EXPECT_EQ(lake->header.eggsWild, 11.0);
  EXPECT_EQ(lake->header.eggsStocked, 13.0);
  EXPECT_EQ(lake->header.nTotal, 4369.5);
}

TEST_F(Summary, MaturationAtAgeZeroMakesEveryFishAnAdult) {
  // Age 0 now counts as adult too, so nAdult rises from 4352 to 4369.5.
  summarize(*lake, kMaxAge, 0, 1);
  const LakeHeader& h = lake->header;
  EXPECT_EQ(h.nAdult, h.nTotal);
  EXPECT_EQ(h.bAdult, h.bTotal);
  EXPECT_EQ(h.nWildAdult, h.nWild);
  EXPECT_EQ(h.bWildAdult, h.bWild);
  EXPECT_EQ(h.nStockedAdult, h.nStocked);
  EXPECT_EQ(h.bStockedAdult, h.bStocked);
}

}  // namespace
}  // namespace fennow
