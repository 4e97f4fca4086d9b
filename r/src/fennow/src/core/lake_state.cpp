/*
 * Puts a lake snapshot back to its construction values and adds its cohort records up into the
 * header's totals. Wild and stocked fish are summed apart and joined at the end. Reset records
 * hold -1, not 0, so records up to maxAge must be filled before summing: eleven unset groups of
 * one age would add -11 to a count.
 */
#include "core/lake_state.h"

namespace fennow {

void construct(LakeState& lake) {
  resetHeader(lake);
  resetCohorts(lake);
  for (AnglerGroup& group : lake.groups) group = AnglerGroup{};
}

void resetHeader(LakeState& lake) { lake.header = LakeHeader{}; }

void resetCohorts(LakeState& lake) {
  lake.wild.fill(Cohort{});
  lake.stocked.fill(Cohort{});
}

namespace {

// Sums of one origin over the visited records.
struct OriginSums {
  double n = 0.0, b = 0.0, l2 = 0.0;
  double nAge1 = 0.0, bAge1 = 0.0, l2Age1 = 0.0;
  double nAdult = 0.0, bAdult = 0.0;
  double eggs = 0.0;

  void add(const Cohort& c, int32_t age, int32_t ageMaturation) {
    n += c.N;
    b += c.B;
    l2 += c.L2;
    eggs += c.fecSize;
    if (age > 0) {
      nAge1 += c.N;
      bAge1 += c.B;
      l2Age1 += c.L2;
    }
    // The age decides here, not the record's maturity field: with ageMaturation 3, age 3 counts in
    // all three sets, age 2 in the first two.
    if (age >= ageMaturation) {
      nAdult += c.N;
      bAdult += c.B;
    }
  }
};

}  // namespace

void summarize(LakeState& lake, int32_t maxAge, int32_t ageMaturation, bool withEggs) {
  OriginSums wild;
  OriginSums stocked;
  // maxAge is inclusive and may be at most 21, whose last index is 21 * 11 + 10 = 241.
  for (int32_t a = 0; a <= maxAge; ++a) {
    for (int g = 0; g < kLengthGroups; ++g) {
      wild.add(lake.wild[cohortIndex(a, g)], a, ageMaturation);
      stocked.add(lake.stocked[cohortIndex(a, g)], a, ageMaturation);
    }
  }
  LakeHeader& h = lake.header;
  h.nWild = wild.n;
  h.bWild = wild.b;
  h.l2Wild = wild.l2;
  h.nWildAge1 = wild.nAge1;
  h.bWildAge1 = wild.bAge1;
  h.nWildAdult = wild.nAdult;
  h.bWildAdult = wild.bAdult;
  h.nStocked = stocked.n;
  h.bStocked = stocked.b;
  h.l2Stocked = stocked.l2;
  h.nStockedAge1 = stocked.nAge1;
  h.bStockedAge1 = stocked.bAge1;
  h.nStockedAdult = stocked.nAdult;
  h.bStockedAdult = stocked.bAdult;
  h.nTotal = stocked.n + wild.n;
  h.bTotal = stocked.b + wild.b;
  h.l2Total = stocked.l2 + wild.l2;
  h.nAge1 = stocked.nAge1 + wild.nAge1;
  h.bAge1 = stocked.bAge1 + wild.bAge1;
  h.l2Age1 = stocked.l2Age1 + wild.l2Age1;
  h.nAdult = stocked.nAdult + wild.nAdult;
  h.bAdult = stocked.bAdult + wild.bAdult;
  // Without withEggs the header keeps its earlier egg sums.
  if (withEggs) {
    h.eggsWild = wild.eggs;
    h.eggsStocked = stocked.eggs;
  }
}

double lakeTotal(const LakeState& lake, int32_t maxAge, double Cohort::*field) {
  // Two separate sums, since one running sum could round differently from the header's total.
  double wild = 0.0;
  double stocked = 0.0;
  for (int32_t a = 0; a <= maxAge; ++a) {
    for (int g = 0; g < kLengthGroups; ++g) {
      wild += lake.wild[cohortIndex(a, g)].*field;
      stocked += lake.stocked[cohortIndex(a, g)].*field;
    }
  }
  return stocked + wild;
}

}  // namespace fennow
