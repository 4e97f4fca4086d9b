/*
 * Checks the yearly steps that decide how many anglers fish, how content they are and what that is
 * worth, on small hand-built lake states instead of whole simulations. Fixtures load Pike
 * coefficients from the built-in tables, a test changes a few inputs, runs a step and compares the
 * fields it wrote with literals worked out by hand. Utility links the steps: computeUtility writes
 * it to the group, updateParticipation turns it into effort, and accumulateWelfare weights it into
 * the lake's sums. Welfare therefore has to run after the utilities of the year are known.
 */
#include "angling/utility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/angler_tables.h"
#include "core/exact_math.h"
#include "core/lake_state.h"
#include "core/species.h"

namespace fennow {
namespace {

// The coefficients of a group of class c fishing Pike, straight from the angler tables.
AnglerParams pikeParams(int c) {
  // c selects the column of the per-class rows and must be 0 to 3. Index 0 is Pike both in the
  // preference records and in the per-species settings, although the two tables are ordered
  // differently further on.
  const AnglerClassTable& t = kAnglerClassTable;
  const SpeciesPreference::Rows& rows = kSpeciesPreferences[0].rows;
  const SpeciesAnglingSettings& settings = kSpeciesAnglingSettings[0];
  AnglerParams p;
  p.className = kAnglerClassNames[c];
  p.siteConstant = t.siteConstant[c];
  p.alternative1Utility = t.alternative1Utility[c];
  p.alternative2Utility = t.alternative2Utility[c];
  p.extraConstant = t.extraConstant[c];
  p.costCoefficient = t.costCoefficient[c];
  p.crowdingScale = t.crowdingScale;
  p.lakeChoiceWeight = t.lakeChoiceWeight;
  p.costDivisor = t.costDivisor;
  p.participationSmoothing = t.participationSmoothing;
  p.sizeDivisor = settings.sizeDivisor;
  p.trophyLength = settings.trophyLength;
  p.regulationDivisor = settings.regulationDivisor;
  p.bagDivisor = settings.bagDivisor;
  p.betaRegulation = rows.betaRegulation[c];
  p.betaRegulationSq = rows.betaRegulationSq[c];
  p.betaBag = rows.betaBag[c];
  p.betaTrophy = rows.betaTrophy[c];
  p.betaStocking = rows.betaStocking[c];
  p.betaWildShare = rows.betaWildShare[c];
  p.betaCrowding = rows.betaCrowding[c];
  p.betaCatch = rows.betaCatch[c];
  p.betaSize = rows.betaSize[c];
  return p;
}

// One participation step needs this year's state, last year's state and the potential effort.
// Shares of 0.6, 0.4 and 0 of 120 give the groups 72, 48 and 0.
struct ParticipationLake {
  std::unique_ptr<LakeState> current = std::make_unique<LakeState>();
  std::unique_ptr<LakeState> previous = std::make_unique<LakeState>();
  Management management;
  double potentialEffort = 0.0;

  ParticipationLake() {
    for (AnglerGroup& g : current->groups) g.params = pikeParams(0);
    management.groupShares = {0.6, 0.4, 0.0};
    management.lakeLicenceDensity = 2.0;
    // 2 x 20 x 3 = 120. It is computed once, so a test that changes the licence density afterwards
    // still passes 120 to the step.
    potentialEffort = management.lakeLicenceDensity * 20.0 * 3.0;
    // A leftover total shows that the step overwrites the sum: adding to it would give 65 instead
    // of 60 in the first angling year.
    current->header.effortTotal = 5.0;
  }

  void run(int32_t year) { updateParticipation(*current, year, *previous, management, potentialEffort); }
};

TEST(Participation, NobodyFishesDuringBurnInOrWithoutLicences) {
  struct Case { int32_t year; double licenceDensity; };
  // Years 1 and 100 are burn-in years with licences on sale, 101 and 130 are angling years without
  // any. Potential effort stays 120 in each case, so the zeros cannot come from multiplying by it.
  for (const Case& c : {Case{1, 2.0}, Case{100, 2.0}, Case{101, 0.0}, Case{130, 0.0}}) {
    SCOPED_TRACE(testing::Message() << "year " << c.year << " licences " << c.licenceDensity);
    ParticipationLake lake;
    lake.management.lakeLicenceDensity = c.licenceDensity;
    // Nonzero leftovers make sure that the step writes the zeros itself instead of returning early
    // with old values in place.
    for (AnglerGroup& g : lake.current->groups) {
      g.participation = 0.4;
      g.effort = 3.0;
    }
    lake.run(c.year);
    for (int g = 0; g < kAnglerGroups; ++g) {
      EXPECT_EQ(lake.current->groups[g].participation, 0.0);
      EXPECT_EQ(lake.current->groups[g].effort, 0.0);
      EXPECT_EQ(lake.current->header.effortGroup[g], 0.0);
    }
    EXPECT_EQ(lake.current->header.effortTotal, 0.0);
  }
}

TEST(Participation, FirstAnglingYearStartsAtEvenOdds) {
  ParticipationLake lake;
  lake.run(101);
  const std::array<double, 3> expected{36.0, 24.0, 0.0};  // share x 120 x 0.5
  for (int g = 0; g < kAnglerGroups; ++g) {
    // The group with share 0 also gets 0.5 here and only its effort is 0. From year 102 on its
    // participation is 0 as well.
    EXPECT_EQ(lake.current->groups[g].participation, 0.5);
    EXPECT_EQ(lake.current->groups[g].effort, expected[g]);
    EXPECT_EQ(lake.current->header.effortGroup[g], expected[g]);
  }
  EXPECT_EQ(lake.current->header.effortTotal, 60.0);
}

TEST(Participation, LogitOfLastYearsUtilitySmoothedFromTheThirdYear) {
  // The groups' utility is still at its default of 0, so the numerator is exp(0) = 1. Below it
  // stand the two alternatives to fishing here and the 3.0 that equals lakeChoiceWeight: 1 /
  // (1.279 + 1.544 + 3) = 0.1717.
  const double generic = 1.0 / (fennow::math::exp(0.2461) + fennow::math::exp(0.4343) + 3.0);
  EXPECT_NEAR(generic, 0.1717, 5e-5);
  // 102 is the first year with a logit but no smoothing, 103 the first smoothed one, and 140
  // stands for the later years.
  for (const int32_t year : {102, 103, 140}) {
    SCOPED_TRACE(year);
    ParticipationLake lake;
    for (AnglerGroup& g : lake.previous->groups) g.participation = 0.3;
    // exp of minus infinity is 0, so the logit gives exactly 0 and no NaN.
    lake.current->groups[1].utility = -std::numeric_limits<double>::infinity();  // caught nothing
    lake.run(year);
    const AnglerGroup& g0 = lake.current->groups[0];
    const AnglerGroup& g1 = lake.current->groups[1];
    const AnglerGroup& g2 = lake.current->groups[2];
    // The participation field keeps the unsmoothed logit even in smoothed years; the mean with
    // last year's value enters the effort only.
    EXPECT_DOUBLE_EQ(g0.participation, generic);
    EXPECT_EQ(g1.participation, 0.0);
    EXPECT_EQ(g2.participation, 0.0);  // share 0: no potential effort
    // From 103 on, 0.5 x 0.3 + 0.5 x 0.1717 = 0.236, which gives an effort of about 17 out of 72.
    const double smoothed0 = year == 102 ? generic : 0.5 * 0.3 + 0.5 * generic;
    // Smoothing keeps a group on the water for a while after a year without catch: 0.15 x 48 =
    // 7.2, although its new participation is 0.
    const double smoothed1 = year == 102 ? 0.0 : 0.5 * 0.3;
    EXPECT_DOUBLE_EQ(g0.effort, smoothed0 * 72.0);
    EXPECT_DOUBLE_EQ(g1.effort, smoothed1 * 48.0);
    EXPECT_EQ(g2.effort, 0.0);
    EXPECT_DOUBLE_EQ(lake.current->header.effortTotal, g0.effort + g1.effort);
  }
}

// A Pike group of the Generic class that fished, with a stocking programme every second year.
struct UtilityCase {
  std::unique_ptr<AnglerGroup> group = std::make_unique<AnglerGroup>();
  // A copy of the table row, so a test can switch natural recruitment off without touching the
  // shared table.
  SpeciesBiology species = kSpeciesTable[0];
  Management management;
  double msl = 45.0;
  double usl = 90.0;
  double bag = 3.0;

  UtilityCase() {
    AnglerGroup& g = *group;
    g.params = pikeParams(0);
    // Must stay above 0, because computeUtility leaves a group without effort untouched and the
    // tests would then read default values.
    g.effort = 10.0;
    g.crowding = 0.02;
    g.catchPerDay = 2.0;
    g.meanLength = 55.0;
    g.trophyCatch = 0.1;
    g.wildShare = 0.8;
    management.licenceCost = 50.0;
    management.stockingInterval = 2;
    management.yoyStockingLevel = 130.0;
    management.stockYoy = true;
    management.excludeStocked = false;
    management.baselineRun = false;
  }

  void run() { computeUtility(*group, msl, usl, bag, species, management); }
};

TEST(Utility, TermsFromTheYearsExperienceAndTheRegulations) {
  UtilityCase u;
  u.run();
  const AnglerGroup& g = *u.group;
  const AnglerParams& p = g.params;
  // The protected length range over the regulation divisor: fish below 45 and from 90 up to the
  // largest length of 120 are protected, 45 + 30 = 75, so R = 0.75.
  const double R = (120.0 + 45.0 - 90.0) / 100.0;
  EXPECT_DOUBLE_EQ(g.termCrowding, -0.0424 * (0.02 * 10.0 * 0.5));
  EXPECT_DOUBLE_EQ(g.termCatch, 0.1236 * fennow::math::log10(2.0));
  EXPECT_DOUBLE_EQ(g.termSize, 1.2338 * fennow::math::log10(55.0));
  EXPECT_DOUBLE_EQ(g.termTrophy, 0.0253 * (0.1 * 100.0));
  EXPECT_DOUBLE_EQ(g.termRegulation, -0.6887 * R * R + 0.512 * R);
  EXPECT_DOUBLE_EQ(g.termBag, -0.0103 * 3.0);
  EXPECT_DOUBLE_EQ(g.termCost, -0.5212 * 0.5);
  EXPECT_DOUBLE_EQ(g.termWildShare, 0.8 * 0.0567);
  // The stocking coefficient is spread over the interval: stocking every second year counts half.
  EXPECT_DOUBLE_EQ(g.termStocking, 0.0981 / 2.0);
  EXPECT_EQ(g.termExtraConstant, 0.0663);
  // The site constant plus the ten terms comes to about 1.62. With the negative cost coefficient
  // that is a willingness to pay of about 3.11.
  EXPECT_DOUBLE_EQ(g.utility, p.siteConstant + g.termCrowding + g.termCatch + g.termSize + g.termTrophy +
                                  g.termRegulation + g.termBag + g.termCost + g.termExtraConstant +
                                  g.termWildShare + g.termStocking);
  // Against a reference utility of 0, the utility in money units of the cost attribute.
  EXPECT_DOUBLE_EQ(g.willingnessToPay, (0.0 - g.utility) / -0.5212);
}

TEST(Utility, RegulationIndexIsTheProtectedLengthRange) {
  struct Case { double msl; double usl; double R; };
  // The upper limit is capped at the largest length of 120; without the cap, 200 would give R =
  // -0.8. With 45 and 1000 only the minimum size counts: (120 + 45 - 120) / 100 = 0.45.
  for (const Case& c : {Case{0.0, 200.0, 0.0},     // no limits at all
                        Case{0.0, 120.0, 0.0},     // upper limit at the largest length
                        Case{0.0, 60.0, 0.6},      // upper limit at half of it: lengthMax / 200
                        Case{45.0, 1000.0, 0.45},  // minimum size only
                        Case{40.0, 100.0, 0.6}}) {
    SCOPED_TRACE(testing::Message() << "msl " << c.msl << " usl " << c.usl);
    UtilityCase u;
    u.msl = c.msl;
    u.usl = c.usl;
    u.run();
    if (c.R == 0.0) {
      EXPECT_EQ(u.group->termRegulation, 0.0);
    } else {
      EXPECT_DOUBLE_EQ(u.group->termRegulation, -0.6887 * c.R * c.R + 0.512 * c.R);
    }
  }
}

TEST(Utility, ExcludingStockingCountsTheCatchAsWild) {
  UtilityCase u;
  u.management.excludeStocked = true;
  // A recorded wild share of 0.3 would give 0.3 x 0.0567 = 0.017. The full 0.0567 shows that the
  // share is taken as 1.
  u.group->wildShare = 0.3;
  u.run();
  EXPECT_EQ(u.group->termStocking, 0.0);
  EXPECT_EQ(u.group->termWildShare, 0.0567);

  UtilityCase none;  // no stocking programme: no stocking term even when it is counted
  // The young-of-year flag stays on, so it is the zero levels that remove the term.
  none.management.yoyStockingLevel = 0.0;
  none.management.adultStockingLevel = 0.0;
  none.run();
  EXPECT_EQ(none.group->termStocking, 0.0);
}

TEST(Utility, EmptyLakeWithoutReproductionOrStockingUsesTheFloor) {
  struct Case { int32_t natural; int32_t stockYoy; double yoyLevel; int32_t stockAdults; double adultLevel; bool floor; };
  // Stocking counts only with both its flag and a level above 0. The floor applies when neither
  // natural recruitment nor such stocking can bring fish into the lake.
  for (const Case& c : {Case{0, 0, 130.0, 0, 0.65, true},    // nothing stocked
                        Case{0, 1, 0.0, 0, 0.65, true},      // young-of-year stocking of nothing
                        Case{0, 0, 130.0, 1, 0.0, true},     // adult stocking of nothing
                        Case{0, 1, 130.0, 0, 0.65, false},   // stocked lake
                        Case{1, 0, 130.0, 0, 0.65, false}}) {  // wild lake
    SCOPED_TRACE(testing::Message() << c.natural << c.stockYoy << c.yoyLevel << c.stockAdults << c.adultLevel);
    UtilityCase u;
    u.species.naturalRecruitment = c.natural;
    u.management.stockYoy = c.stockYoy;
    u.management.yoyStockingLevel = c.yoyLevel;
    u.management.stockAdults = c.stockAdults;
    u.management.adultStockingLevel = c.adultLevel;
    // log10(0) is minus infinity for both catch and size. The floor puts -5 in place of the
    // logarithm, so the catch term becomes -0.618 and the size term -6.169.
    u.group->catchPerDay = 0.0;  // fished, caught nothing
    u.group->meanLength = 0.0;
    u.run();
    if (c.floor) {
      EXPECT_EQ(u.group->termCatch, -5.0 * 0.1236);
      EXPECT_EQ(u.group->termSize, -5.0 * 1.2338);
      EXPECT_TRUE(std::isfinite(u.group->utility));
    } else {
      // The infinite value is wanted here: the participation step turns it into a participation of
      // 0.
      EXPECT_EQ(u.group->termCatch, -std::numeric_limits<double>::infinity());
      EXPECT_EQ(u.group->utility, -std::numeric_limits<double>::infinity());
    }
  }
}

// Different marker values in the four fields show that none is reset or recomputed. An idle group
// therefore carries old results on, and accumulateWelfare still reads them.
TEST(Utility, GroupWithoutEffortKeepsItsValues) {
  UtilityCase u;
  u.group->effort = 0.0;
  u.group->utility = 1.5;
  u.group->termCatch = 2.0;
  u.group->willingnessToPay = 3.0;
  u.group->referenceUtility = 4.0;
  u.run();
  EXPECT_EQ(u.group->utility, 1.5);
  EXPECT_EQ(u.group->termCatch, 2.0);
  EXPECT_EQ(u.group->willingnessToPay, 3.0);
  EXPECT_EQ(u.group->referenceUtility, 4.0);
}

TEST(Welfare, BaselineHandsItsUtilityToTheLevelSimulations) {
  auto lake = std::make_unique<LakeState>();
  Management management;
  management.groupShares = {0.5, 0.5, 0.0};
  // Each of the two active groups has a weight of 0.5 x 4 = 2, the factor in the sums below.
  management.lakeLicenceDensity = 4.0;
  management.licenceCost = 50.0;
  management.stockingInterval = 1;
  std::array<double, kAnglerGroups> baselineUtility{};
  const SpeciesBiology species = kSpeciesTable[0];

  // Plays one year for the first two groups and leaves the third idle. The header sums are cleared
  // first because accumulateWelfare adds to them, and it runs last because it reads the utilities
  // just computed.
  const auto year = [&](double catchPerDay) {
    lake->header.tUtility = 0.0;
    lake->header.welfare = 0.0;
    for (int g = 0; g < 2; ++g) {
      AnglerGroup& group = lake->groups[g];
      group.effort = 10.0;
      group.catchPerDay = catchPerDay;
      group.meanLength = 50.0;
      group.wildShare = 1.0;
      computeUtility(group, 0.0, 1000.0, 10.0, species, management);
    }
    accumulateWelfare(*lake, management, baselineUtility);
  };
  for (AnglerGroup& g : lake->groups) g.params = pikeParams(1);
  lake->groups[1].params = pikeParams(2);

  // In a baseline run accumulateWelfare copies the utilities out to baselineUtility; in a level
  // run it copies them back into the groups as the reference.
  management.baselineRun = true;
  year(2.0);
  const double u0 = lake->groups[0].utility;
  const double u1 = lake->groups[1].utility;
  EXPECT_EQ(baselineUtility[0], u0);
  EXPECT_EQ(baselineUtility[1], u1);
  EXPECT_EQ(baselineUtility[2], 0.0);  // the idle group hands over its reset value
  EXPECT_EQ(lake->groups[0].willingnessToPay, 0.0);
  EXPECT_DOUBLE_EQ(lake->header.tUtility, 2.0 * u0 + 2.0 * u1);
  EXPECT_EQ(lake->header.welfare, 0.0);

  // A level simulation starts from reset groups: its first year compares against 0.
  for (AnglerGroup& g : lake->groups) g.referenceUtility = 0.0;
  management.baselineRun = false;
  year(4.0);
  const double better = lake->groups[0].utility;
  EXPECT_GT(better, u0);
  EXPECT_DOUBLE_EQ(lake->groups[0].willingnessToPay, -better / -0.3788);
  // The year's willingness to pay was computed before this handover, so the baseline takes effect
  // one year late.
  EXPECT_EQ(lake->groups[0].referenceUtility, u0);  // handed over after the utility step

  year(4.0);
  // The reference is now u0. Both the difference and the cost coefficient are negative, so an
  // improvement gives a positive amount.
  EXPECT_DOUBLE_EQ(lake->groups[0].willingnessToPay, (u0 - better) / -0.3788);
  EXPECT_GT(lake->groups[0].willingnessToPay, 0.0);  // better than the baseline is worth money
  EXPECT_DOUBLE_EQ(lake->groups[0].weightedWillingnessToPay, 2.0 * lake->groups[0].willingnessToPay);
  EXPECT_DOUBLE_EQ(lake->header.welfare, lake->groups[0].weightedWillingnessToPay +
                                             lake->groups[1].weightedWillingnessToPay);
  EXPECT_EQ(lake->groups[2].weightedUtility, 0.0);

  // The same settings as the baseline give its utilities back and no willingness to pay.
  year(2.0);
  // Exact comparison holds because equal inputs repeat the same arithmetic; the difference to the
  // reference is then exactly 0.
  EXPECT_EQ(lake->groups[0].utility, u0);
  EXPECT_EQ(lake->groups[0].willingnessToPay, 0.0);
  EXPECT_EQ(lake->groups[1].willingnessToPay, 0.0);
}

// The weight is 1 x 3 = 3, so the sums go from 1 to 1 + 0.75 and from 2 to 2 - 1.5. These values
// are exact in binary, which allows EXPECT_EQ.
TEST(Welfare, AddsToTheYearsSums) {
  auto lake = std::make_unique<LakeState>();
  Management management;
  management.groupShares = {1.0, 0.0, 0.0};
  management.lakeLicenceDensity = 3.0;
  lake->groups[0].utility = 0.25;
  lake->groups[0].willingnessToPay = -0.5;
  lake->header.tUtility = 1.0;
  lake->header.welfare = 2.0;
  std::array<double, kAnglerGroups> baselineUtility{};
  accumulateWelfare(*lake, management, baselineUtility);
  EXPECT_EQ(lake->groups[0].weightedUtility, 0.75);
  EXPECT_EQ(lake->groups[0].weightedWillingnessToPay, -1.5);
  EXPECT_EQ(lake->header.tUtility, 1.75);
  EXPECT_EQ(lake->header.welfare, 0.5);
}

}  // namespace
}  // namespace fennow
