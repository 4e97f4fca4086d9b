#include "angling/angling_step.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "core/exact_math.h"
#include "core/mortality.h"

namespace fennow {

namespace {

constexpr int kOrigins = 2;  // 0 wild, 1 stocked

// Rates of one group on one cohort: catch G, retention K (the harvest rate is K x G).
struct GroupRates {
  double G;
  double K;
};

// Rates of the groups on one cohort for the current year, and their sums.
struct CohortRates {
  std::array<GroupRates, kAnglerGroups> group;
  double sumG;
  double sumH;
  // exp(-sumH), when sumH > 0.
  double expHarvest;
  // No fish in the record (N and B zero): nothing can be caught or die, so the mortality pass only
  // fills the records' length and weight.
  bool empty;
};

// Indexed [origin][cohort]; only the entries of ages 0..maxAge are written and read.
using RatesTable = std::array<std::array<CohortRates, kCohorts>, kOrigins>;

// Caught N, caught B, harvested N, harvested B, hook deaths N, hook deaths B of one group.
using CatchTotals = std::array<double, 6>;

// Who fishes this year, and which group's selectivity curve each group shares.
struct FishingGroups {
  std::array<bool, kAnglerGroups> fishing{};
  bool any = false;
  // The first fishing group with the same selectivity slope and mid-length (the groups of one
  // species usually share one curve, so it is evaluated once per cohort).
  std::array<int, kAnglerGroups> curveOf{};
  std::array<double, kAnglerGroups> l50{};
  // The fishing groups in group order, count of them first.
  int count = 0;
  std::array<int, kAnglerGroups> list{};
};

// The first Count fishing groups of who.list, in group order; the steps below are compiled for each
// count, so that a year with one fishing group (the usual case) has no loops or tests over groups.
template <int Count>
struct Fishers {
  std::array<int, Count> group;
  explicit Fishers(const FishingGroups& who) {
    for (int f = 0; f < Count; ++f) group[f] = who.list[f];
  }
};

// The size-dependent natural mortality of the last length it was computed for: the wild and the
// stocked record of one cohort usually have the same length, and pow gives the same bits for it.
struct SizeRate {
  double length = 0.0;
  double rate = 0.0;
  bool known = false;
};

// exp of the last argument it was given, computed again only for another argument: the wild and the
// stocked record of one cohort usually share their arguments, and exp gives the same bits for them.
struct ExpOfLast {
  double argument = 0.0;
  double value = 0.0;
  bool known = false;

  double operator()(double x) {
    if (!known || std::bit_cast<std::uint64_t>(argument) != std::bit_cast<std::uint64_t>(x)) {
      argument = x;
      value = math::exp(x);
      known = true;
    }
    return value;
  }
};

// The exp calls of the mortality pass, each remembering its last argument.
struct MortalityExps {
  ExpOfLast survival;
  ExpOfLast caught;
};

// naturalMortality, with the size-dependent part taken from last when the length is the same.
double mortalityOf(const Cohort& cohort, int age, const LakeHeader& header, const SpeciesStocking& stocking,
                   double multiplier, SizeRate& last) {
  if (age == 0 || cohort.N <= 0.0) return 0.0;
  if (!last.known || std::bit_cast<std::uint64_t>(last.length) != std::bit_cast<std::uint64_t>(cohort.length)) {
    last = SizeRate{cohort.length, sizeMortality(cohort.length, header, multiplier), true};
  }
  return naturalMortalityFrom(last.rate, cohort, stocking);
}

std::array<Cohort, kCohorts>& cohortsOf(LakeState& lake, int origin) {
  return origin == 0 ? lake.wild : lake.stocked;
}

CatchRecord& recordOf(AnglerGroup& group, int origin, int age, int sizeGroup) {
  return origin == 0 ? group.wildCatch[age][sizeGroup] : group.stockedCatch[age][sizeGroup];
}

// The deaths of total mortality Z = M + sumF > 0 with survival s = exp(-Z), split by cause.
void addDeaths(Cohort& cohort, double M, double sumH, double sumR, double sumF, double Z, double s,
               Tally& tally) {
  const double deathsN = (1.0 - s) * cohort.N;
  const double deathsB = (1.0 - s) * cohort.B;
  cohort.N = s * cohort.N;
  cohort.B = s * cohort.B;
  tally[1] += deathsN;
  tally[2] += deathsB;
  // Eight quotients by one divisor, as one list so that they divide in pairs.
  const std::array<double, 8> causes{deathsN * sumH, deathsN * sumR, deathsN * sumF, deathsN * M,
                                     deathsB * sumH, deathsB * sumR, deathsB * sumF, deathsB * M};
  for (int k = 0; k < 8; ++k) tally[3 + k] += causes[k] / Z;
}

FishingGroups fishingGroups(const LakeState& current, const SpeciesBiology& species) {
  FishingGroups who;
  for (int g = 0; g < kAnglerGroups; ++g) {
    const AnglerParams& params = current.groups[g].params;
    who.fishing[g] = current.header.effortGroup[g] > 0.0;
    who.any = who.any || who.fishing[g];
    if (who.fishing[g]) who.list[who.count++] = g;
    who.l50[g] = params.selectivityMidFraction * species.lengthMax + 10.0;
    who.curveOf[g] = g;
    for (int e = 0; e < g; ++e) {
      if (who.fishing[e] && who.curveOf[e] == e && current.groups[e].params.selectivitySlope == params.selectivitySlope &&
          who.l50[e] == who.l50[g]) {
        who.curveOf[g] = e;
        break;
      }
    }
  }
  return who;
}

// A group that does not fish this year has empty records; they are cleared only if the group wrote
// any since they were last cleared.
void clearIdleRecords(LakeState& current, const FishingGroups& who) {
  for (int g = 0; g < kAnglerGroups; ++g) {
    AnglerGroup& group = current.groups[g];
    if (who.fishing[g] || group.recordedAges == 0) continue;
    for (int a = 0; a < group.recordedAges; ++a) {
      group.wildCatch[a].fill(CatchRecord{});
      group.stockedCatch[a].fill(CatchRecord{});
    }
    group.recordedAges = 0;
  }
}

// Selectivity, catch and harvest rates of every fishing group on every cohort with fish, and each
// group's expected harvest (before the bag limit) added up in cohort order. The sums over the groups
// leave out the groups that do not fish: their rates are +0 (a finite keep fraction times a catch rate
// of 0), which leave a sum that starts at +0 unchanged.
template <int Count>
void catchRates(LakeState& current, const FishingGroups& who, const Fishers<Count>& fishers, int maxAge,
                RatesTable& rates, std::array<double, kAnglerGroups>& expectedHarvest) {
  const LakeHeader& header = current.header;
  const std::array<double, kAnglerGroups>& effort = header.effortGroup;
  std::array<ExpOfLast, kAnglerGroups> selectivityExp;
  ExpOfLast harvestExp;
  for (int a = 0; a <= maxAge; ++a) {
    for (int i = 0; i < kLengthGroups; ++i) {
      const int c = cohortIndex(a, i);
      for (int o = 0; o < kOrigins; ++o) {
        const Cohort& cohort = cohortsOf(current, o)[c];
        CohortRates& r = rates[o][c];
        r.empty = cohort.N == 0.0 && cohort.B == 0.0;
        if (r.empty) continue;
        const double length = cohort.length;
        // Both limits inclusive: a fish exactly at either limit may be kept.
        const bool legal = header.mslLength <= length && length <= header.uslLength;
        std::array<double, kAnglerGroups> selectivity{};
        double sumG = 0.0;
        double sumH = 0.0;
        for (const int g : fishers.group) {
          const AnglerParams& params = current.groups[g].params;
          const int curve = who.curveOf[g];
          if (curve == g) {
            selectivity[g] = 1.0 / (1.0 + selectivityExp[g](-params.selectivitySlope * (length - who.l50[g])));
          } else {
            selectivity[g] = selectivity[curve];
          }
          const double G = params.catchability * selectivity[g] * effort[g];
          const double K = legal ? 1.0 : params.outOfRangeKeepFraction;
          r.group[g] = GroupRates{G, K};
          sumG += G;
          sumH += K * G;
        }
        r.sumG = sumG;
        r.sumH = sumH;
        if (sumH > 0.0) {
          r.expHarvest = harvestExp(-sumH);
          const double removedN = (1.0 - r.expHarvest) * cohort.N;
          for (const int g : fishers.group) {
            expectedHarvest[g] += removedN * (r.group[g].K * r.group[g].G) / sumH;
          }
        }
      }
    }
  }
}

// Bag factor of every group from its expected harvest per effort day.
void bagFactors(LakeState& current, const FishingGroups& who,
                const std::array<double, kAnglerGroups>& expectedHarvest) {
  const LakeHeader& header = current.header;
  for (int g = 0; g < kAnglerGroups; ++g) {
    AnglerGroup& group = current.groups[g];
    const AnglerParams& params = group.params;
    group.bagFactor = 0.0;
    if (!who.fishing[g] || !(expectedHarvest[g] > 0.0)) continue;
    const double lambda = params.harvestScale * 3.0 * expectedHarvest[g] / header.effortGroup[g];
    double cap = header.bagInForce * params.harvestScale * (1.0 + params.bagAllowance);
    if (params.countLimit < cap) cap = params.countLimit;
    group.bagFactor = bagFactorFor(lambda, cap);
  }
}

// Natural and fishing mortality of one cohort with fish, then what each fishing group took from it.
template <int Count>
void fishCohort(LakeState& current, const Fishers<Count>& fishers, int origin, int a, int i,
                const CohortRates& r, const SpeciesStocking& stocking, double mortalityMultiplier,
                SizeRate& sizeRate, MortalityExps& exps, std::array<CatchTotals, kAnglerGroups>& totals) {
  LakeHeader& header = current.header;
  Cohort& cohort = cohortsOf(current, origin)[cohortIndex(a, i)];
  const double n0 = cohort.N;
  const double b0 = cohort.B;
  const double M = mortalityOf(cohort, a, header, stocking, mortalityMultiplier, sizeRate);
  std::array<double, Count> harvest;
  std::array<double, Count> hookDeath;
  std::array<double, Count> fishingDeath;
  double sumH = 0.0;
  double sumR = 0.0;
  double sumF = 0.0;
  for (int f = 0; f < Count; ++f) {
    const int g = fishers.group[f];
    const AnglerParams& params = current.groups[g].params;
    const double bagFactor = current.groups[g].bagFactor;
    const double K = r.group[g].K;
    const double G = r.group[g].G;
    const double retained = K * bagFactor;
    const double d = (1.0 - bagFactor) * params.releaseMortality * K + (1.0 - K) * params.releaseMortality;
    const double h = G * retained;
    const double rr = G * d;
    const double fd = h + rr;
    harvest[f] = h;
    hookDeath[f] = rr;
    fishingDeath[f] = fd;
    sumH += h;
    sumR += rr;
    sumF += fd;
  }
  const double Z = M + sumF;
  // One survival for the cohort and for the groups' shares of its deaths.
  const double survival = Z > 0.0 ? exps.survival(-Z) : 1.0;
  if (Z > 0.0) addDeaths(cohort, M, sumH, sumR, sumF, Z, survival, origin == 0 ? header.wildTally : header.stockedTally);

  // The catch counts every fish hooked, as if angling acted alone.
  // With every group keeping what it catches, sumG is sumH and its exp is known.
  const bool caughtIsHarvest =
      r.sumH > 0.0 && std::bit_cast<std::uint64_t>(r.sumG) == std::bit_cast<std::uint64_t>(r.sumH);
  const double x = (1.0 - (caughtIsHarvest ? r.expHarvest : exps.caught(-r.sumG))) * n0;
  const double y = 1.0 - survival;
  for (int f = 0; f < Count; ++f) {
    const int g = fishers.group[f];
    CatchRecord& record = recordOf(current.groups[g], origin, a, i);
    if (x > 0.0) {
      record.catchN = r.group[g].G * x / r.sumG;
      record.catchB = record.catchN * cohort.weight / 1000.0;
    } else {
      record.catchN = 0.0;
      record.catchB = 0.0;
    }
    record.length = cohort.length;
    record.weight = cohort.weight;
    if (Z > 0.0) {
      // Six quotients by one divisor, written as two lists so that they divide in pairs.
      const std::array<double, 6> shares{fishingDeath[f] * y * n0, harvest[f] * y * n0, hookDeath[f] * y * n0,
                                         fishingDeath[f] * y * b0, harvest[f] * y * b0, hookDeath[f] * y * b0};
      std::array<double, 6> deaths;
      for (int k = 0; k < 6; ++k) deaths[k] = shares[k] / Z;
      record.fishingDeathsN = deaths[0];
      record.harvestN = deaths[1];
      record.hookDeathsN = deaths[2];
      record.fishingDeathsB = deaths[3];
      record.harvestB = deaths[4];
      record.hookDeathsB = deaths[5];
    } else {
      record.fishingDeathsN = record.harvestN = record.hookDeathsN = 0.0;
      record.fishingDeathsB = record.harvestB = record.hookDeathsB = 0.0;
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

// An empty cohort: the fishing groups record its length and weight and nothing caught.
template <int Count>
void recordEmptyCohort(LakeState& current, const Fishers<Count>& fishers, int origin, int a, int i) {
  const Cohort& cohort = cohortsOf(current, origin)[cohortIndex(a, i)];
  for (const int g : fishers.group) {
    CatchRecord& record = recordOf(current.groups[g], origin, a, i);
    record = CatchRecord{};
    record.length = cohort.length;
    record.weight = cohort.weight;
  }
}

// The year's fishing with Count fishing groups: rates, bag factors, then every cohort's mortality and
// the groups' records.
template <int Count>
void fishYear(LakeState& current, const FishingGroups& who, const SpeciesStocking& stocking,
              double mortalityMultiplier, int maxAge, std::array<CatchTotals, kAnglerGroups>& totals) {
  const Fishers<Count> fishers(who);
  RatesTable rates;
  std::array<double, kAnglerGroups> expectedHarvest{};
  catchRates(current, who, fishers, maxAge, rates, expectedHarvest);
  bagFactors(current, who, expectedHarvest);
  MortalityExps exps;
  for (int a = 0; a <= maxAge; ++a) {
    for (int i = 0; i < kLengthGroups; ++i) {
      SizeRate sizeRate;
      for (int o = 0; o < kOrigins; ++o) {
        const CohortRates& r = rates[o][cohortIndex(a, i)];
        if (r.empty) {
          recordEmptyCohort(current, fishers, o, a, i);
        } else {
          fishCohort(current, fishers, o, a, i, r, stocking, mortalityMultiplier, sizeRate, exps, totals);
        }
      }
    }
  }
}

// Natural mortality alone, in a year in which no group fishes.
void naturalMortalityOnly(LakeState& current, const SpeciesStocking& stocking, double mortalityMultiplier,
                          int maxAge) {
  LakeHeader& header = current.header;
  for (int a = 0; a <= maxAge; ++a) {
    for (int i = 0; i < kLengthGroups; ++i) {
      SizeRate sizeRate;
      for (int o = 0; o < kOrigins; ++o) {
        Cohort& cohort = cohortsOf(current, o)[cohortIndex(a, i)];
        const double M = mortalityOf(cohort, a, header, stocking, mortalityMultiplier, sizeRate);
        const double Z = M + 0.0;
        if (Z > 0.0) addDeaths(cohort, M, 0.0, 0.0, 0.0, Z, math::exp(-Z), o == 0 ? header.wildTally : header.stockedTally);
      }
    }
  }
}

// The lake's catch and each fishing group's catch, harvest and hook deaths per angler.
void catchPerAngler(LakeState& current, const std::array<CatchTotals, kAnglerGroups>& totals) {
  LakeHeader& header = current.header;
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
    const double p = math::pow(lambda, di) * math::exp(-lambda) / factorial(i);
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
  if (Z > 0.0) addDeaths(cohort, M, sumH, sumR, sumF, Z, math::exp(-Z), tally);
  return tally;
}

void anglingStep(LakeState& current, const SpeciesBiology& species, const SpeciesStocking& stocking) {
  // The cohort arrays hold ages 0..21; no species in the tables lives longer.
  const int maxAge = std::min<int>(species.maxAge, kAges - 1);
  const FishingGroups who = fishingGroups(current, species);
  clearIdleRecords(current, who);
  std::array<CatchTotals, kAnglerGroups> totals{};

  if (!who.any) {
    for (AnglerGroup& group : current.groups) group.bagFactor = 0.0;
    naturalMortalityOnly(current, stocking, species.naturalMortalityMultiplier, maxAge);
    catchPerAngler(current, totals);
    return;
  }

  if (who.count == 1) {
    fishYear<1>(current, who, stocking, species.naturalMortalityMultiplier, maxAge, totals);
  } else if (who.count == 2) {
    fishYear<2>(current, who, stocking, species.naturalMortalityMultiplier, maxAge, totals);
  } else {
    fishYear<3>(current, who, stocking, species.naturalMortalityMultiplier, maxAge, totals);
  }
  for (int g = 0; g < kAnglerGroups; ++g) {
    AnglerGroup& group = current.groups[g];
    if (who.fishing[g]) group.recordedAges = std::max(group.recordedAges, maxAge + 1);
  }
  catchPerAngler(current, totals);
}

}  // namespace fennow
