/*
 * Checks one year of angling, from the two helpers factorial and bagFactorFor up to the whole step
 * on a small lake. A test adjusts the SmallLake and its efforts, calls run and compares cohorts,
 * tallies, catch records and lake totals with values worked out here. The step turns effort into a
 * catch rate per cohort, derives the bag factor from the fish a group would keep, and then applies
 * natural and fishing deaths together. It changes the cohorts in place, so tests that need the old
 * numbers copy them before the run.
 */
#include "angling/angling_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>

#include "core/exact_math.h"
#include "core/lake_state.h"
#include "core/species.h"

namespace fennow {
namespace {

// Zero and negative n give the empty product 1. The largest case can still be compared exactly:
// 20! is about 2.4e18, above 2^53, but it contains the factor 2^18, so its remaining 44 bits fit
// into a double.
TEST(Factorial, IsTheProductUpToN) {
  struct Case { int32_t n; double expected; };
  for (const Case& c : {Case{-3, 1.0}, Case{0, 1.0}, Case{1, 1.0}, Case{5, 120.0}, Case{10, 3628800.0},
                        Case{20, 2432902008176640000.0}}) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(factorial(c.n), c.expected);
  }
}

// The factor is the mean of min(X, cap) divided by the mean of X, for a Poisson X with mean
// lambda. For lambda 1 and cap 2 that is P(X > 0) + P(X > 1) = (1 - e^-1) + (1 - 2e^-1) = 2 -
// 3e^-1, about 0.896. A tolerance of 0 makes the cases with cap 0 exact.
TEST(BagFactor, WorkedExamples) {
  struct Case { double lambda; double cap; double expected; double tolerance; };
  for (const Case& c : {
           Case{1.0, 2.0, 2.0 - 3.0 * fennow::math::exp(-1.0), 1e-15},  // mean of min(X, 2) for a mean of 1
           Case{1.0, 10.0, 0.99999999, 1e-9},                   // limit far above the harvest
           Case{1.0, 0.0, 0.0, 0.0},                             // no fish may be kept
           Case{4.5, 0.0, 0.0, 0.0},
       }) {
    SCOPED_TRACE(testing::Message() << "lambda " << c.lambda << " cap " << c.cap);
    EXPECT_NEAR(bagFactorFor(c.lambda, c.cap), c.expected, c.tolerance);
  }
}

TEST(BagFactor, CapWithinRoundingOfAWholeNumberCountsAsThatNumber) {
  // Bag level 7 of the lever arithmetic is 3.0000000000000004; it must not add the term of a 4th fish.
  const double three = bagFactorFor(3.0, 3.0);
  // By the tail sums: (0.9502 + 0.8009 + 0.5768) / 3 = 0.77596. The full value is pinned, and the
  // two caps one rounding step away from 3 must give the very same double.
  EXPECT_EQ(three, 0.7759581923446124);
  EXPECT_EQ(bagFactorFor(3.0, 3.0000000000000004), three);
  EXPECT_EQ(bagFactorFor(3.0, 2.9999999999999996), three);
  // A cap that is really not whole is left alone.
  EXPECT_NE(bagFactorFor(3.0, 2.999999), three);
  // The rounding rule is narrow: a cap only 1e-6 away from 3 already has to give a different
  // factor.
  EXPECT_NE(bagFactorFor(3.0, 3.000001), three);
}

// E[min(X, c)] / lambda for Poisson X, from the tail probabilities: E[min(X, c)] = sum_{k<c} P(X > k).
double cappedPoissonMeanRatio(double lambda, int c) {
  // p starts as P(X = 0). Lambda must not be 0, because the mean is divided by it at the end.
  double p = fennow::math::exp(-lambda);
  double cdf = 0.0;
  double mean = 0.0;
  for (int k = 0; k < c; ++k) {
    // At this point p is P(X = k), so cdf becomes P(X <= k) and 1 - cdf is the tail P(X > k). The
    // last step of the loop turns p into P(X = k + 1). For lambda 1 and c = 2 the tails are 0.632
    // and 0.264, which add up to 0.896.
    cdf += p;
    mean += 1.0 - cdf;
    p *= lambda / (k + 1);
  }
  return mean / lambda;
}

// Compares the factor with a second way of computing it, for caps both well below and well above
// the mean harvest. The tolerance is relative, so small and large ratios are held to the same
// precision.
TEST(BagFactor, MatchesTheMeanOfTheCappedPoissonHarvest) {
  for (const double lambda : {0.2, 1.0, 2.5, 4.0, 8.0}) {
    for (const int c : {1, 2, 3, 5, 10}) {
      SCOPED_TRACE(testing::Message() << "lambda " << lambda << " cap " << c);
      const double expected = cappedPoissonMeanRatio(lambda, c);
      EXPECT_NEAR(bagFactorFor(lambda, c), expected, 1e-12 * expected);
    }
  }
}

TEST(BagFactor, NeverExceedsOne) {
  // For small harvests rounding leaves the Poisson sums a hair above what they should be: the ratio
  // would come out above 1 (0.0002) or the cumulative sum passes 1 before the cap (0.0018, 0.0025).
  for (const double lambda : {0.0002, 0.0018, 0.0025, 0.05}) {
    for (const double cap : {3.0, 5.0, 10.0, 20.0}) {
      SCOPED_TRACE(testing::Message() << "lambda " << lambda << " cap " << cap);
      const double factor = bagFactorFor(lambda, cap);
      EXPECT_LE(factor, 1.0);
      // The lower bound rules out a factor that is cut too far. The largest true loss in these
      // cases is at lambda 0.05 and cap 3, about 0.05^3 / 24 = 5e-6, so every factor belongs well
      // above 0.9999.
      EXPECT_GT(factor, 0.9999);
    }
  }
}

constexpr int kMaxAge = 2;

// Length in cm, with origin 0 for wild and 1 for stocked fish. Wild fish of age 1 in group 5
// measure 15 + 25 + 10 = 50 cm and stocked ones are 1 cm shorter. All lengths are whole numbers,
// so a test can place a size limit exactly on a cohort.
double cohortLength(int origin, int age, int sizeGroup) { return 15.0 + 25.0 * age + 2.0 * sizeGroup - origin; }

// A Pike lake with ages 0..2 filled, the natural-mortality parameters of the years before the reference
// year (M = 24 / length), a legal range of 30..70 cm, a bag of 2 and three groups with Pike's catch
// constants.
struct SmallLake {
  // The species and stocking records are copies of the table rows, so a test can change them for
  // its own lake without affecting another one.
  std::unique_ptr<LakeState> lake = std::make_unique<LakeState>();
  SpeciesBiology species = kSpeciesTable[0];
  SpeciesStocking stocking = kStockingTable[0];

  SmallLake() {
    species.maxAge = kMaxAge;
    construct(*lake);
    // Fills one age more than the species' maxAge, so that a step running past maxAge would change
    // fish that a test can look at.
    for (int a = 0; a <= kMaxAge + 1; ++a) {
      for (int i = 0; i < kLengthGroups; ++i) {
        for (int o = 0; o < 2; ++o) {
          Cohort& c = (o == 0 ? lake->wild : lake->stocked)[cohortIndex(a, i)];
          c.speciesIndex = 0;
          c.origin = o;
          c.age = a;
          c.sizeGroup = i;
          c.maturity = 0;
          c.length = cohortLength(o, a, i);
          // For 50 cm this gives 125000 / 100 = 1250 g. There are 200 / 2 = 100 wild fish per
          // group at age 1, so B is 1250 * 100 / 1000 = 125 kg.
          c.weight = c.length * c.length * c.length / 100.0;
          c.N = (o == 0 ? 200.0 : 40.0) / (a + 1);
          c.B = c.weight * c.N / 1000.0;
        }
      }
    }
    // With the exponent -1 the reference length cancels out: (growthIncrement / lengthMax) *
    // (length / lengthMax)^-1 = growthIncrement / length. That is the 24 / length the tests use,
    // for example 0.48 at 50 cm.
    LakeHeader& h = lake->header;
    h.mortLengthRef = species.lengthMax;
    h.mInf = species.growthIncrement / species.lengthMax;
    h.mExponent = -1.0;
    h.mslLength = 30.0;
    h.uslLength = 70.0;
    h.bagInForce = 2.0;
    for (AnglerGroup& g : lake->groups) {
      g.params.selectivitySlope = 0.3;
      g.params.selectivityMidFraction = 0.18;
      g.params.catchability = 0.02;
      g.params.outOfRangeKeepFraction = 0.0;
      g.params.bagAllowance = 0.0;
      g.params.releaseMortality = 0.05;
      g.params.harvestScale = 1.0;
      g.params.countLimit = 1000.0;
    }
  }

  // Effort is held both in the group and in the lake header. Both are written here so that they
  // agree; a test that set just one would give the step two different efforts.
  void setEffort(double e0, double e1, double e2) {
    const std::array<double, 3> efforts{e0, e1, e2};
    for (int g = 0; g < kAnglerGroups; ++g) {
      lake->groups[g].effort = efforts[g];
      lake->header.effortGroup[g] = efforts[g];
    }
  }

  void run() { anglingStep(*lake, species, stocking); }
};

// A sum of 0 stands for an empty record. This relies on no field being negative, since opposite
// signs could cancel out.
double recordSum(const CatchRecord& r) {
  return r.catchN + r.catchB + r.length + r.weight + r.fishingDeathsN + r.harvestN + r.hookDeathsN +
         r.fishingDeathsB + r.harvestB + r.hookDeathsB;
}

TEST(AnglingStep, WithoutEffortOnlyNaturalMortalityActs) {
  SmallLake s;
  s.setEffort(0.0, 0.0, 0.0);
  LakeHeader& h = s.lake->header;
  for (Tally* tally : {&h.wildTally, &h.stockedTally}) {
    // Each slot starts at a different value, so the checks can tell adding to a tally from
    // overwriting it, and one slot from another.
    for (int k = 0; k < 11; ++k) (*tally)[k] = 100.0 + k;
  }
  s.lake->groups[0].catchPerAngler = 7.0;
  s.lake->groups[0].bagFactor = 0.5;
  // Left over from an earlier year in which the group fished.
  s.lake->groups[1].wildCatch[1][3].catchN = 9.0;
  // The leftover catch at age 1 must be gone after the run even though the group does not fish
  // this year. recordedAges covers the whole table, so the leftover lies within it.
  s.lake->groups[1].recordedAges = kAges;
  const auto before = std::make_unique<LakeState>(*s.lake);

  s.run();

  double naturalN = 0.0;
  for (int a = 0; a <= kMaxAge; ++a) {
    for (int i = 0; i < kLengthGroups; ++i) {
      const Cohort& old = before->wild[cohortIndex(a, i)];
      const Cohort& now = s.lake->wild[cohortIndex(a, i)];
      SCOPED_TRACE(testing::Message() << "age " << a << " group " << i);
      if (a == 0) {
        EXPECT_EQ(now.N, old.N);  // age-0 fish die only from fishing
        EXPECT_EQ(now.B, old.B);
      } else {
        // Fish from age 1 on lose the share 1 - exp(-M). N and B shrink by the same factor, which
        // is why the weight of a single fish stays as it was.
        const double M = 24.0 / old.length;
        EXPECT_DOUBLE_EQ(now.N, fennow::math::exp(-M) * old.N);
        EXPECT_DOUBLE_EQ(now.B, fennow::math::exp(-M) * old.B);
        naturalN += old.N - now.N;
      }
      EXPECT_EQ(now.length, old.length);
      EXPECT_EQ(now.weight, old.weight);
      for (const AnglerGroup& g : s.lake->groups) {
        EXPECT_EQ(recordSum(g.wildCatch[a][i]), 0.0);
        EXPECT_EQ(recordSum(g.stockedCatch[a][i]), 0.0);
      }
    }
  }
  // Slot 1 counts all deaths and slot 6 the natural ones. Without fishing both grow by the same
  // number. The tolerance allows for rounding in a sum over many cohorts.
  EXPECT_NEAR(h.wildTally[1], 101.0 + naturalN, 1e-9);
  EXPECT_NEAR(h.wildTally[6], 106.0 + naturalN, 1e-9);
  for (const Tally* tally : {&h.wildTally, &h.stockedTally}) {
    // Slots 3 to 5 hold harvest, hook deaths and all fishing deaths in numbers, and 7 to 9 the
    // same in biomass, so none may move without effort. Slots 2 and 10 are left out because
    // natural deaths change them too.
    for (const int k : {0, 3, 4, 5, 7, 8, 9}) {
      SCOPED_TRACE(k);
      EXPECT_EQ((*tally)[k], 100.0 + k);
    }
  }
  for (const AnglerGroup& g : s.lake->groups) EXPECT_EQ(g.bagFactor, 0.0);
  for (const double v : h.lakeCatch) EXPECT_EQ(v, 0.0);
  // A rate per angler is a total divided by effort. Without effort there is nothing to divide by,
  // so the old rate stays, whereas bagFactor is set to 0.
  EXPECT_EQ(s.lake->groups[0].catchPerAngler, 7.0);
}

TEST(AnglingStep, CaughtFishNeverExceedTheCohort) {
  SmallLake s;
  s.setEffort(30.0, 0.0, 12.0);
  s.lake->groups[1].catchPerAngler = 7.0;
  const auto before = std::make_unique<LakeState>(*s.lake);

  s.run();

  // The length at which half the fish are selected: 0.18 * 120 + 10 = 31.6 cm.
  const double l50 = 0.18 * 120.0 + 10.0;
  double caught = 0.0;
  for (int o = 0; o < 2; ++o) {
    for (int a = 0; a <= kMaxAge; ++a) {
      for (int i = 0; i < kLengthGroups; ++i) {
        SCOPED_TRACE(testing::Message() << "origin " << o << " age " << a << " group " << i);
        const Cohort& old = (o == 0 ? before->wild : before->stocked)[cohortIndex(a, i)];
        // Logistic curve around l50: a 40 cm fish gets 1 / (1 + exp(-0.3 * 8.4)), about 0.93.
        const double selectivity = 1.0 / (1.0 + fennow::math::exp(-0.3 * (old.length - l50)));
        // The rates of the fishing groups add up before the exponential is taken, so together they
        // cannot catch more than the cohort holds. At full selectivity the sum is 0.02 * 42 =
        // 0.84, which means 57 % of the fish are caught.
        const double sumG = 0.02 * selectivity * 30.0 + 0.02 * selectivity * 12.0;
        double sumCatch = 0.0;
        for (const AnglerGroup& g : s.lake->groups) {
          const CatchRecord& r = (o == 0 ? g.wildCatch : g.stockedCatch)[a][i];
          sumCatch += r.catchN;
          EXPECT_DOUBLE_EQ(r.catchB, r.catchN * old.weight / 1000.0);
        }
        EXPECT_NEAR(sumCatch, (1.0 - fennow::math::exp(-sumG)) * old.N, 1e-12 * old.N);
        EXPECT_LT(sumCatch, old.N);
        caught += sumCatch;
      }
    }
  }
  // Slot 0 of lakeCatch is the number caught by all groups together, over both origins.
  EXPECT_NEAR(s.lake->header.lakeCatch[0], caught, 1e-9);

  // The group without effort catches nothing and keeps its per-angler rates.
  const AnglerGroup& idle = s.lake->groups[1];
  EXPECT_EQ(idle.bagFactor, 0.0);
  EXPECT_EQ(idle.catchPerAngler, 7.0);
  EXPECT_EQ(recordSum(idle.wildCatch[1][5]), 0.0);

  // Ages above maxAge are not touched.
  for (int i = 0; i < kLengthGroups; ++i) {
    EXPECT_EQ(s.lake->wild[cohortIndex(kMaxAge + 1, i)].N, before->wild[cohortIndex(kMaxAge + 1, i)].N);
    EXPECT_EQ(recordSum(s.lake->groups[0].wildCatch[kMaxAge + 1][i]), 0.0);
  }
}

TEST(AnglingStep, FishAtEitherSizeLimitAreLegalToKeep) {
  SmallLake s;
  // Wild age 1: group 0 is 40 cm, group 5 is 50 cm, group 10 is 60 cm.
  s.lake->header.mslLength = 50.0;
  s.lake->header.uslLength = 60.0;
  s.lake->header.bagInForce = 10.0;
  s.setEffort(20.0, 0.0, 0.0);

  s.run();

  const AnglerGroup& g = s.lake->groups[0];
  for (int a = 0; a <= kMaxAge; ++a) {
    for (int i = 0; i < kLengthGroups; ++i) {
      const CatchRecord& r = g.wildCatch[a][i];
      SCOPED_TRACE(testing::Message() << "length " << r.length);
      // Each cohort must have been caught at all, or a harvest of 0 would say nothing about the
      // size limits.
      ASSERT_GT(r.catchN, 0.0);
      if (r.length >= 50.0 && r.length <= 60.0) {
        EXPECT_GT(r.harvestN, 0.0);
      } else {
        // Out of range, none kept: every fishing death is a released fish that died.
        EXPECT_EQ(r.harvestN, 0.0);
        EXPECT_EQ(r.hookDeathsN, r.fishingDeathsN);
      }
    }
  }
  EXPECT_GT(g.wildCatch[1][5].harvestN, 0.0);  // exactly at the minimum
  EXPECT_GT(g.wildCatch[1][10].harvestN, 0.0);     // exactly at the maximum
  EXPECT_EQ(g.wildCatch[1][4].harvestN, 0.0);      // 48 cm
}

TEST(AnglingStep, BagOfZeroReleasesEveryFish) {
  SmallLake s;
  s.lake->header.bagInForce = 0.0;
  s.setEffort(25.0, 5.0, 0.0);

  s.run();

  // Only groups 0 and 1 fish here. With a bag of 0 their factor is 0, which takes the harvest out
  // of the death rates and leaves the deaths after release.
  for (int g = 0; g < 2; ++g) EXPECT_EQ(s.lake->groups[g].bagFactor, 0.0);
  const LakeHeader& h = s.lake->header;
  EXPECT_EQ(h.wildTally[3], 0.0);
  EXPECT_EQ(h.wildTally[7], 0.0);
  EXPECT_GT(h.wildTally[4], 0.0);
  // Slot 4 holds the hook deaths and slot 5 all fishing deaths. They must agree, since every fish
  // is released and a fishing death can then only be a hook death.
  EXPECT_DOUBLE_EQ(h.wildTally[4], h.wildTally[5]);
  EXPECT_EQ(h.lakeCatch[2], 0.0);
  EXPECT_GT(h.lakeCatch[4], 0.0);
  const CatchRecord& r = s.lake->groups[0].wildCatch[2][3];
  EXPECT_EQ(r.harvestN, 0.0);
  EXPECT_EQ(r.hookDeathsN, r.fishingDeathsN);
}

// One wild and one stocked cohort of 1 kg-class fish and one fishing group: every value of the step
// recomputed by hand.
TEST(AnglingStep, SplitsDeathsBetweenCausesInProportionToTheirRates) {
  SmallLake s;
  // All other cohorts are emptied, so that the bag factor, the tallies and the lake totals come
  // from the two cohorts filled below and can be recomputed in full.
  for (Cohort& c : s.lake->wild) c.N = c.B = 0.0;
  for (Cohort& c : s.lake->stocked) c.N = c.B = 0.0;
  const int ci = cohortIndex(1, 5);
  Cohort& w = s.lake->wild[ci];
  Cohort& st = s.lake->stocked[ci];
  w.N = 40.0;
  w.B = w.weight * w.N / 1000.0;
  st.N = 10.0;
  st.B = st.weight * st.N / 1000.0;
  // This ratio applies because the fish have maturity 0. Natural mortality is divided by it: 24 /
  // 49 / 0.5 is about 0.98 for the stocked fish, against 0.48 for the wild ones.
  s.stocking.relSurvivalImmature = 0.5;  // stocked fish die twice as fast
  const double A = 15.0;
  s.setEffort(A, 0.0, 0.0);
  s.lake->groups[0].params.outOfRangeKeepFraction = 0.25;
  s.lake->header.uslLength = 49.5;  // the stocked fish (49 cm) are legal, the wild ones (50 cm) not
  // w and st refer to cohorts inside the lake, which the step changes, so the starting values are
  // copied first.
  const Cohort w0 = w;
  const Cohort s0 = st;

  s.run();

  const double l50 = 0.18 * 120.0 + 10.0;
  struct Expected { double G, K, M; };
  // G is the catch rate, K the share of caught fish that would be kept if there were no bag limit,
  // and M the natural mortality. K is 0.25 for the wild fish, which are out of the legal range,
  // and 1 for the stocked ones.
  const auto expectedFor = [&](const Cohort& c, double K, double relSurvival) {
    const double selectivity = 1.0 / (1.0 + fennow::math::exp(-0.3 * (c.length - l50)));
    return Expected{0.02 * selectivity * A, K, 24.0 / c.length / relSurvival};
  };
  const Expected ew = expectedFor(w0, 0.25, 1.0);
  const Expected es = expectedFor(s0, 1.0, 0.5);

  // The fish that would be kept without a bag limit: about 2.88 wild and 2.58 stocked, so X is
  // near 5.46.
  const double X = (1.0 - fennow::math::exp(-ew.K * ew.G)) * w0.N + (1.0 - fennow::math::exp(-es.K * es.G)) * s0.N;
  // The bag applies to the mean harvest 3X / A, here about 1.09 fish. With a bag of 2 the factor
  // comes out near 0.88.
  const double bagFactor = bagFactorFor(3.0 * X / A, 2.0);
  // The factor must lie strictly between 0 and 1. At either end the checks below could not show
  // whether the bag is applied correctly.
  ASSERT_GT(bagFactor, 0.0);
  ASSERT_LT(bagFactor, 1.0);
  EXPECT_DOUBLE_EQ(s.lake->groups[0].bagFactor, bagFactor);

  const LakeHeader& h = s.lake->header;
  double totalCatch = 0.0;
  double totalHarvest = 0.0;
  double totalHook = 0.0;
  for (const auto& [old, now, e, tally, record] :
       {std::tuple{w0, s.lake->wild[ci], ew, h.wildTally, s.lake->groups[0].wildCatch[1][5]},
        std::tuple{s0, s.lake->stocked[ci], es, h.stockedTally, s.lake->groups[0].stockedCatch[1][5]}}) {
    SCOPED_TRACE(old.origin);
    // K * bagFactor is the share really kept. The rest is released, and 5 % of that dies. A fish
    // over the bag limit therefore moves from the harvest to the releases and does not drop out of
    // the deaths.
    const double harvestRate = e.G * e.K * bagFactor;
    const double hookRate = e.G * 0.05 * (1.0 - e.K * bagFactor);
    const double fishingRate = harvestRate + hookRate;
    const double Z = e.M + fishingRate;
    // All causes act at the same time, so deaths come from the summed rate Z and each cause gets
    // its rate divided by Z. For the wild fish Z is about 0.066 + 0.012 + 0.48 = 0.557: 17.1 of 40
    // die, and 17.1 * 0.48 / 0.557 = 14.7 of them naturally.
    const double dying = 1.0 - fennow::math::exp(-Z);
    EXPECT_DOUBLE_EQ(now.N, old.N * fennow::math::exp(-Z));
    EXPECT_DOUBLE_EQ(now.B, old.B * fennow::math::exp(-Z));
    EXPECT_DOUBLE_EQ(tally[1], dying * old.N);
    EXPECT_DOUBLE_EQ(tally[2], dying * old.B);
    EXPECT_DOUBLE_EQ(tally[3], dying * old.N * harvestRate / Z);
    EXPECT_DOUBLE_EQ(tally[4], dying * old.N * hookRate / Z);
    EXPECT_DOUBLE_EQ(tally[5], dying * old.N * fishingRate / Z);
    EXPECT_DOUBLE_EQ(tally[6], dying * old.N * e.M / Z);
    EXPECT_DOUBLE_EQ(tally[7], dying * old.B * harvestRate / Z);
    EXPECT_DOUBLE_EQ(tally[8], dying * old.B * hookRate / Z);
    EXPECT_DOUBLE_EQ(tally[9], dying * old.B * fishingRate / Z);
    EXPECT_DOUBLE_EQ(tally[10], dying * old.B * e.M / Z);
    EXPECT_EQ(tally[0], 0.0);

    // The catch includes released fish that survive and is computed from G alone. It is therefore
    // larger than the fishing deaths: about 10.3 wild fish caught against 2.4 killed.
    EXPECT_DOUBLE_EQ(record.catchN, (1.0 - fennow::math::exp(-e.G)) * old.N);
    EXPECT_DOUBLE_EQ(record.catchB, record.catchN * old.weight / 1000.0);
    EXPECT_EQ(record.length, old.length);
    EXPECT_EQ(record.weight, old.weight);
    // With a single fishing group its record must equal the fishing part of the lake's tally. With
    // more groups the tally would be shared among them.
    EXPECT_DOUBLE_EQ(record.harvestN, tally[3]);
    EXPECT_DOUBLE_EQ(record.hookDeathsN, tally[4]);
    EXPECT_DOUBLE_EQ(record.fishingDeathsN, tally[5]);
    EXPECT_DOUBLE_EQ(record.harvestB, tally[7]);
    EXPECT_DOUBLE_EQ(record.hookDeathsB, tally[8]);
    EXPECT_DOUBLE_EQ(record.fishingDeathsB, tally[9]);
    totalCatch += record.catchN;
    totalHarvest += record.harvestN;
    totalHook += record.hookDeathsN;
  }
  // The lake totals join wild and stocked fish: slot 0 is the catch, slot 2 the harvest and slot 4
  // the hook deaths, all in numbers.
  EXPECT_DOUBLE_EQ(h.lakeCatch[0], totalCatch);
  EXPECT_DOUBLE_EQ(h.lakeCatch[2], totalHarvest);
  EXPECT_DOUBLE_EQ(h.lakeCatch[4], totalHook);
  EXPECT_DOUBLE_EQ(s.lake->groups[0].catchPerAngler, totalCatch / A);
  EXPECT_DOUBLE_EQ(s.lake->groups[0].harvestPerAngler, totalHarvest / A);
  EXPECT_DOUBLE_EQ(s.lake->groups[0].hookDeathsPerAngler, totalHook / A);
}

// Each cause gets its rate divided by the summed rate, which would be 0 / 0 if all rates are 0.
// The cohort and the tally must then come back unchanged. The tally starts with a non-zero slot,
// so an empty result would be noticed.
TEST(AnglingStep, ApplyMortalityLeavesTheCohortAloneWithoutMortality) {
  Cohort c;
  c.N = 12.0;
  c.B = 3.0;
  Tally tally{};
  tally[0] = 5.0;
  const Tally out = applyMortality(c, 0.0, 0.0, 0.0, 0.0, tally);
  EXPECT_EQ(out, tally);
  EXPECT_EQ(c.N, 12.0);
  EXPECT_EQ(c.B, 3.0);
  // A NaN rate is treated like no mortality, so it does not spread into the cohort or the tally.
  const Tally nan = applyMortality(c, std::nan(""), 0.0, 0.0, 0.0, tally);
  EXPECT_EQ(nan, tally);
  EXPECT_EQ(c.N, 12.0);
}

}  // namespace
}  // namespace fennow
