// One snapshot of the simulated lake: lake-wide totals and bookkeeping (the header), wild and stocked
// fish by age and length group, and the three angler groups. All numbers are per hectare.
#pragma once

#include <array>
#include <cstdint>

#include "core/angler_group.h"

namespace fennow {

// One age x length-group class of wild or stocked fish. Default construction is the not-set state.
struct Cohort {
  int32_t speciesIndex = -1;
  int32_t origin = -1;  // 0 wild, 1 stocked
  int32_t age = -1;
  int32_t sizeGroup = -1;
  int32_t maturity = -1;
  double length = -1.0;
  double weight = -1.0;
  double fecIndiv = -1.0;
  double N = -1.0;
  double B = -1.0;
  double L2 = -1.0;
  double fecSize = -1.0;
  double hMax = -1.0;
  double growthFraction = -1.0;
};

// Mortality tally: carried value, deaths N, deaths B, then by cause (harvest, hook deaths, fishing,
// natural) in number and in biomass.
using Tally = std::array<double, 11>;
using GroupValues = std::array<double, kLengthGroups>;

// The 106 header values in their fixed order; default construction gives the construction values.
struct LakeHeader {
  double nTotal = -1.0;         // 0
  double bTotal = -1.0;
  double l2Total = -1.0;
  double nAge1 = -1.0;
  double bAge1 = -1.0;
  double l2Age1 = -1.0;         // 5
  double nAdult = -1.0;
  double bAdult = -1.0;
  double nWild = -1.0;
  double bWild = -1.0;
  double l2Wild = -1.0;         // 10
  double nWildAge1 = -1.0;
  double bWildAge1 = -1.0;
  double nWildAdult = -1.0;
  double bWildAdult = -1.0;
  double nStocked = -1.0;       // 15
  double bStocked = -1.0;
  double l2Stocked = -1.0;
  double nStockedAge1 = -1.0;
  double bStockedAge1 = -1.0;
  double nStockedAdult = -1.0;  // 20
  double bStockedAdult = -1.0;
  double eggsWild = -1.0;
  double eggsStocked = -1.0;
  double effEggsWild = -1.0;
  double effEggsStocked = -1.0;  // 25
  double recruitsWild = -1.0;
  double recruitsStocked = -1.0;
  double recruitsPerEgg = -1.0;
  double srAlpha = -1.0;
  double srBeta = -1.0;          // 30
  double spareHeader = -1.0;
  double refNAge1 = -1.0;
  double refBAge1 = -1.0;
  double refL2 = 0.0;
  double refEggsWild = -1.0;     // 35
  double refRecruitsWild = -1.0;
  double mortLengthRef = 0.0;
  double mInf = 0.0;
  double mExponent = 0.0;
  Tally wildTally{};             // 40-50
  Tally stockedTally{};          // 51-61
  double addedRecruitsWild = -1.0;
  double addedRecruitsStocked = -1.0;
  double stockedShare = 0.0;
  double mslLength = -1.0;       // 65
  double uslLength = -1.0;
  double bagInForce = -1.0;
  double aveLStocked = -1.0;
  double aveWStocked = -1.0;
  double densityStocked = -1.0;  // 70
  double bStockedIn = -1.0;
  // exponent, early survival, late survival factor, density slope, survival to year end
  std::array<double, 5> fryTerms{};  // 72-76
  double stockCostTotal = -1.0;
  double stockCostPerFish = -1.0;
  double costPerSurvivor = -1.0;
  double costPerAdult = -1.0;    // 80
  double relEggsWild = -1.0;
  double relEggsTotal = -1.0;
  double effortTotal = -1.0;
  std::array<double, kAnglerGroups> effortGroup{};  // 84-86
  std::array<double, 10> groupSums{-1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0};  // 87-96
  double tUtility = -10000.0;
  double welfare = -10000.0;
  double netBenefit = -10000.0;
  // caught N, caught B, harvested N, harvested B, hook deaths N, hook deaths B
  std::array<double, 6> lakeCatch{-1.0, -1.0, -1.0, -1.0, -1.0, -1.0};  // 100-105
};
static_assert(sizeof(LakeHeader) == 106 * sizeof(double), "the header holds exactly 106 doubles");

struct LakeState {
  LakeHeader header;
  std::array<Cohort, kCohorts> wild;
  std::array<Cohort, kCohorts> stocked;
  std::array<AnglerGroup, kAnglerGroups> groups;
};

constexpr int cohortIndex(int age, int group) { return age * kLengthGroups + group; }

// Construction values everywhere: header, not-set cohorts, reset groups with empty class names.
void construct(LakeState& lake);
// Header to exactly its construction values; cohorts and groups untouched.
void resetHeader(LakeState& lake);
// All 484 cohort records to the not-set state.
void resetCohorts(LakeState& lake);
// Recomputes header values 0..21 from the records of ages 0..maxAge; with withEggs also the two egg sums.
void summarize(LakeState& lake, int32_t maxAge, int32_t ageMaturation, bool withEggs);

// The lake total of one record field (N, B or L2) as summarize computes it for the header (the wild
// and the stocked sums in the same order), without writing it.
double lakeTotal(const LakeState& lake, int32_t maxAge, double Cohort::*field);

}  // namespace fennow
