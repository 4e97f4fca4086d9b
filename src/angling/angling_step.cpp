#include "angling/angling_step.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/mortality.h"

namespace fennow {

namespace {

constexpr int kOrigins = 2;  // 0 wild, 1 stocked

// Rates of one year, rebuilt by every call. Indexed [origin][cohort] or [group][origin][cohort].
struct AnglingWork {
  std::array<std::array<std::array<double, kCohorts>, kOrigins>, kAnglerGroups> catchRate{};   // G
  std::array<std::array<std::array<double, kCohorts>, kOrigins>, kAnglerGroups> retention{};   // K
  std::array<std::array<std::array<double, kCohorts>, kOrigins>, kAnglerGroups> harvestRate{}; // H
  std::array<std::array<double, kCohorts>, kOrigins> sumCatchRate{};                          // sum G
  std::array<std::array<double, kCohorts>, kOrigins> sumHarvestRate{};                        // sum H
};

// Caught N, caught B, harvested N, harvested B, hook deaths N, hook deaths B of one group.
using CatchTotals = std::array<double, 6>;

std::array<Cohort, kCohorts>& cohortsOf(LakeState& lake, int origin) {
  return origin == 0 ? lake.wild : lake.stocked;
}

CatchRecord& recordOf(AnglerGroup& group, int origin, int age, int sizeGroup) {
  return origin == 0 ? group.wildCatch[age][sizeGroup] : group.stockedCatch[age][sizeGroup];
}

}  // namespace

double factorial(int32_t n) {
  double product = 1.0;
  for (int32_t k = 1; k <= n; ++k) product *= static_cast<double>(k);
  return product;
}

double bagFactorFor(double lambda, double cap) {
  // Bag limits are whole fish, but lever arithmetic leaves rounding in them (3.0000000000000004);
  // without this the loop would add the term of one fish more than the limit allows.
  const double whole = std::round(cap);
  if (std::fabs(cap - whole) < 1e-9) cap = whole;

  double cumulative = 0.0;
  double sumP = 0.0;
  double sumQ = 0.0;
  for (int32_t i = 0;; ++i) {
    const double di = static_cast<double>(i);
    const double p = std::pow(lambda, di) * std::exp(-lambda) / factorial(i);
    cumulative += p;
    // Once rounding pushes the probabilities past 1 the remaining terms are noise.
    if (cumulative > 1.0) break;
    sumP += p;
    sumQ += di * p;
    if (!(di < cap)) break;
  }
  const double expected = ((1.0 - sumP) * cap + sumQ) / lambda;
  return expected > 1.0 ? 1.0 : expected;
}

Tally applyMortality(Cohort& cohort, double M, double sumH, double sumR, double sumF, Tally tally) {
  const double Z = M + sumF;
  if (Z > 0.0) {
    const double s = std::exp(-Z);
    const double deathsN = (1.0 - s) * cohort.N;
    const double deathsB = (1.0 - s) * cohort.B;
    cohort.N = s * cohort.N;
    cohort.B = s * cohort.B;
    tally[1] += deathsN;
    tally[2] += deathsB;
    tally[3] += deathsN * sumH / Z;
    tally[4] += deathsN * sumR / Z;
    tally[5] += deathsN * sumF / Z;
    tally[6] += deathsN * M / Z;
    tally[7] += deathsB * sumH / Z;
    tally[8] += deathsB * sumR / Z;
    tally[9] += deathsB * sumF / Z;
    tally[10] += deathsB * M / Z;
  }
  return tally;
}

void anglingStep(LakeState& current, const SpeciesBiology& species, const SpeciesStocking& stocking) {
  LakeHeader& header = current.header;
  // The cohort arrays hold ages 0..21; no species in the tables lives longer.
  const int maxAge = std::min<int>(species.maxAge, kAges - 1);
  const std::array<double, kAnglerGroups>& effort = header.effortGroup;

  AnglingWork work;

  // Selectivity, catch and harvest rates of every group on every cohort.
  for (int a = 0; a <= maxAge; ++a) {
    for (int i = 0; i < kLengthGroups; ++i) {
      const int c = cohortIndex(a, i);
      for (int o = 0; o < kOrigins; ++o) {
        const double length = cohortsOf(current, o)[c].length;
        double sumG = 0.0;
        double sumH = 0.0;
        for (int g = 0; g < kAnglerGroups; ++g) {
          const AnglerParams& params = current.groups[g].params;
          const double l50 = params.selectivityMidFraction * species.lengthMax + 10.0;
          const double selectivity = 1.0 / (1.0 + std::exp(-params.selectivitySlope * (length - l50)));
          const double G = effort[g] > 0.0 ? params.catchability * selectivity * effort[g] : 0.0;
          // Both limits inclusive: a fish exactly at either limit may be kept.
          const double K = (header.mslLength <= length && length <= header.uslLength)
                               ? 1.0
                               : params.outOfRangeKeepFraction;
          const double H = K * G;
          work.catchRate[g][o][c] = G;
          work.retention[g][o][c] = K;
          work.harvestRate[g][o][c] = H;
          sumG += G;
          sumH += H;
        }
        work.sumCatchRate[o][c] = sumG;
        work.sumHarvestRate[o][c] = sumH;
      }
    }
  }

  // Bag factor of every group from its expected harvest per effort day.
  for (int g = 0; g < kAnglerGroups; ++g) {
    AnglerGroup& group = current.groups[g];
    const AnglerParams& params = group.params;
    group.bagFactor = 0.0;
    if (!(effort[g] > 0.0)) continue;
    double expectedHarvest = 0.0;
    for (int a = 0; a <= maxAge; ++a) {
      for (int i = 0; i < kLengthGroups; ++i) {
        const int c = cohortIndex(a, i);
        for (int o = 0; o < kOrigins; ++o) {
          const double sumH = work.sumHarvestRate[o][c];
          if (sumH > 0.0) {
            expectedHarvest +=
                (1.0 - std::exp(-sumH)) * cohortsOf(current, o)[c].N * work.harvestRate[g][o][c] / sumH;
          }
        }
      }
    }
    if (expectedHarvest > 0.0) {
      const double lambda = params.harvestScale * 3.0 * expectedHarvest / effort[g];
      double cap = header.bagInForce * params.harvestScale * (1.0 + params.bagAllowance);
      if (params.countLimit < cap) cap = params.countLimit;
      group.bagFactor = bagFactorFor(lambda, cap);
    }
  }

  std::array<CatchTotals, kAnglerGroups> totals{};

  // Natural and fishing mortality of every cohort, then what each group took from it.
  for (int a = 0; a <= maxAge; ++a) {
    for (int i = 0; i < kLengthGroups; ++i) {
      const int c = cohortIndex(a, i);
      std::array<double, kOrigins> n0{};
      std::array<double, kOrigins> b0{};
      std::array<double, kOrigins> totalRate{};
      std::array<std::array<double, kOrigins>, kAnglerGroups> harvest{};
      std::array<std::array<double, kOrigins>, kAnglerGroups> hookDeath{};
      std::array<std::array<double, kOrigins>, kAnglerGroups> fishingDeath{};

      for (int o = 0; o < kOrigins; ++o) {
        Cohort& cohort = cohortsOf(current, o)[c];
        n0[o] = cohort.N;
        b0[o] = cohort.B;
        const double M = naturalMortality(cohort, a, header, stocking);
        double sumH = 0.0;
        double sumR = 0.0;
        double sumF = 0.0;
        for (int g = 0; g < kAnglerGroups; ++g) {
          if (!(effort[g] > 0.0)) continue;
          const AnglerParams& params = current.groups[g].params;
          const double bagFactor = current.groups[g].bagFactor;
          const double K = work.retention[g][o][c];
          const double G = work.catchRate[g][o][c];
          const double retained = K * bagFactor;
          const double d =
              (1.0 - bagFactor) * params.releaseMortality * K + (1.0 - K) * params.releaseMortality;
          const double h = G * retained;
          const double r = G * d;
          const double f = h + r;
          harvest[g][o] = h;
          hookDeath[g][o] = r;
          fishingDeath[g][o] = f;
          sumH += h;
          sumR += r;
          sumF += f;
        }
        totalRate[o] = M + sumF;
        Tally& tally = o == 0 ? header.wildTally : header.stockedTally;
        tally = applyMortality(cohort, M, sumH, sumR, sumF, tally);
      }

      for (int g = 0; g < kAnglerGroups; ++g) {
        AnglerGroup& group = current.groups[g];
        for (int o = 0; o < kOrigins; ++o) {
          CatchRecord& record = recordOf(group, o, a, i);
          record = CatchRecord{};
          if (!(effort[g] > 0.0)) continue;
          const Cohort& cohort = cohortsOf(current, o)[c];
          // The catch counts every fish hooked, as if angling acted alone.
          const double sumG = work.sumCatchRate[o][c];
          const double x = (1.0 - std::exp(-sumG)) * n0[o];
          if (x > 0.0) {
            record.catchN = work.catchRate[g][o][c] * x / sumG;
            record.catchB = record.catchN * cohort.weight / 1000.0;
          }
          record.length = cohort.length;
          record.weight = cohort.weight;
          const double Z = totalRate[o];
          if (Z > 0.0) {
            const double y = 1.0 - std::exp(-Z);
            record.fishingDeathsN = fishingDeath[g][o] * y * n0[o] / Z;
            record.harvestN = harvest[g][o] * y * n0[o] / Z;
            record.hookDeathsN = hookDeath[g][o] * y * n0[o] / Z;
            record.fishingDeathsB = fishingDeath[g][o] * y * b0[o] / Z;
            record.harvestB = harvest[g][o] * y * b0[o] / Z;
            record.hookDeathsB = hookDeath[g][o] * y * b0[o] / Z;
          }
          CatchTotals& sums = totals[g];
          sums[0] += record.catchN;
          sums[1] += record.catchB;
          sums[2] += record.harvestN;
          sums[3] += record.harvestB;
          sums[4] += record.hookDeathsN;
          sums[5] += record.hookDeathsB;
        }
      }
    }
  }

  for (std::size_t n = 0; n < header.lakeCatch.size(); ++n) {
    header.lakeCatch[n] = totals[0][n] + totals[1][n] + totals[2][n];
  }
  for (int g = 0; g < kAnglerGroups; ++g) {
    AnglerGroup& group = current.groups[g];
    // A group that did not fish keeps its rates of the last year it did.
    if (group.effort > 0.0) {
      group.catchPerAngler = totals[g][0] / group.effort;
      group.harvestPerAngler = totals[g][2] / group.effort;
      group.hookDeathsPerAngler = totals[g][4] / group.effort;
    }
  }
}

}  // namespace fennow
