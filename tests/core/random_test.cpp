/*
 * Checks the random numbers from the raw generator up to truncated distributions. A draw depends
 * on its key of seed, draw and stream and on an index, not on earlier calls, so the tests step
 * through draw numbers and get the same sample on each run. The statistical limits come from
 * sampling error: another seed gives another sample, which can miss a limit by chance.
 */
#include "core/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fennow {
namespace {

// Known answers of Philox4x32 with ten rounds.
TEST(Philox, GivesThePublishedKnownAnswers) {
  struct Case {
    std::array<uint32_t, 4> counter;
    std::array<uint32_t, 2> key;
    std::array<uint32_t, 4> expected;
  };
  for (const Case& c : {Case{{0, 0, 0, 0}, {0, 0}, {0x6627e8d5, 0xe169c58d, 0xbc57ac4c, 0x9b00dbd8}},
                        Case{{0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff},
                             {0xffffffff, 0xffffffff},
                             {0x408f276d, 0x41c83b0e, 0xa20bc7c6, 0x6d5451fd}},
                        Case{{0x243f6a88, 0x85a308d3, 0x13198a2e, 0x03707344},
                             {0xa4093822, 0x299f31d0},
                             {0xd16cfe09, 0x94fdcceb, 0x5001e420, 0x24126ea1}}}) {
    EXPECT_EQ(philox4x32(c.counter, c.key), c.expected);
  }
}

TEST(UniformOpen, IsAPureFunctionOfItsKeyAndStaysInsideTheInterval) {
  const RandomKey key{7, 3, 1};
  EXPECT_EQ(uniformOpen(key, 5), uniformOpen(RandomKey{7, 3, 1}, 5));
  EXPECT_NE(uniformOpen(key, 5), uniformOpen(RandomKey{7, 4, 1}, 5));  // another draw
  EXPECT_NE(uniformOpen(key, 5), uniformOpen(RandomKey{7, 3, 2}, 5));  // another stream
  EXPECT_NE(uniformOpen(key, 5), uniformOpen(RandomKey{8, 3, 1}, 5));  // another seed
  for (uint64_t i = 0; i < 10000; ++i) {
    const double u = uniformOpen(key, i);
    ASSERT_GT(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
}

// Kolmogorov-Smirnov statistic of a sample against the cumulative distribution cdf.
template <class Cdf>
double ksStatistic(std::vector<double> sample, Cdf cdf) {
  std::sort(sample.begin(), sample.end());
  const double n = static_cast<double>(sample.size());
  double d = 0.0;
  for (size_t i = 0; i < sample.size(); ++i) {
    const double f = cdf(sample[i]);
    // The sample's distribution steps from i / n to (i + 1) / n at this value, so the gap is taken
    // on both sides. With n = 4, i = 1 and f = 0.6 the gaps are 0.35 and -0.1, and d becomes at
    // least 0.35.
    d = std::max({d, f - static_cast<double>(i) / n, static_cast<double>(i + 1) / n - f});
  }
  return d;
}

TEST(DrawField, UniformDrawsPassAGoodnessOfFitTestAtAFixedSeed) {
  const FieldDistribution dist{Distribution::Uniform, 0.0, 0.0, 2.0, 5.0};
  std::vector<double> sample;
  for (uint32_t draw = 0; draw < 4000; ++draw) {
    double value = 0.0;
    ASSERT_TRUE(drawField(dist, RandomKey{42, draw, 0}, value));
    sample.push_back(value);
  }
  // 1.63 / sqrt(n): the 1 % critical value of the statistic.
  EXPECT_LT(ksStatistic(sample, [](double x) { return (x - 2.0) / 3.0; }), 1.63 / std::sqrt(4000.0));
}

TEST(DrawField, NormalDrawsPassAGoodnessOfFitTestAtAFixedSeed) {
  std::vector<double> sample;
  for (uint32_t draw = 0; draw < 4000; ++draw) sample.push_back(standardNormal(RandomKey{9, draw, 2}, 0));
  // The normal distribution function is written with erfc; the limit comes to about 0.026.
  EXPECT_LT(ksStatistic(sample, [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }),
            1.63 / std::sqrt(4000.0));
}

TEST(DrawField, LognormalMeanAndCvComeOutWithinTheirSamplingError) {
  // 24 and 0.1 are the mean and CV of the values themselves, not of their logarithms. The bounds
  // are too wide to shift either.
  const FieldDistribution dist{Distribution::Lognormal, 24.0, 0.1, 0.0, 1e300};
  const int n = 20000;
  double sum = 0.0, squares = 0.0;
  for (uint32_t draw = 0; draw < static_cast<uint32_t>(n); ++draw) {
    double value = 0.0;
    ASSERT_TRUE(drawField(dist, RandomKey{1, draw, 4}, value));
    sum += value;
    squares += value * value;
  }
  const double mean = sum / n;
  const double sd = std::sqrt((squares - n * mean * mean) / (n - 1));
  // Four standard errors: of the mean 24 x 0.1 / sqrt(n), of the CV about 0.1 / sqrt(2n).
  EXPECT_NEAR(mean, 24.0, 4.0 * 2.4 / std::sqrt(n));
  // With n = 20000 the tolerance is 0.002 for the CV, against about 0.068 for the mean above.
  EXPECT_NEAR(sd / mean, 0.1, 4.0 * 0.1 / std::sqrt(2.0 * n));
}

TEST(DrawField, TruncationKeepsValuesInsideAndReportsAnEmptyInterval) {
  // The second number is a CV: the standard deviation is 10 x 0.5 = 5, so the interval reaches 0.2
  // of it to each side and only some 16 % of untruncated draws would fall inside.
  const FieldDistribution narrow{Distribution::Normal, 10.0, 0.5, 9.0, 11.0};
  for (uint32_t draw = 0; draw < 500; ++draw) {
    double value = 0.0;
    ASSERT_TRUE(drawField(narrow, RandomKey{3, draw, 1}, value));
    EXPECT_GE(value, 9.0);
    EXPECT_LE(value, 11.0);
  }
  // Forty standard deviations above the mean: no draw can reach the interval.
  const FieldDistribution unreachable{Distribution::Normal, 10.0, 0.01, 14.0, 15.0};
  double value = -1.0;
  EXPECT_FALSE(drawField(unreachable, RandomKey{3, 0, 1}, value));
  // A failed draw leaves the caller's value untouched.
  EXPECT_EQ(value, -1.0);
}

}  // namespace
}  // namespace fennow
