#include "angling/catch_statistics.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "core/lake_state.h"

namespace fennow {

namespace {

using RankList = std::array<RankEntry, kCohorts>;
using CombinedRankList = std::array<RankEntry, 2 * kCohorts>;

struct RankPass {
  double topLength = 0.0;
  double trophies = 0.0;
};

// Walks a list sorted longest first: the length at which the running catch first reaches the
// threshold, and the catch of entries at least trophyLength long, added in ranked order.
template <std::size_t Size>
RankPass passOver(const std::array<RankEntry, Size>& sorted, double threshold, double trophyLength) {
  RankPass pass;
  double running = 0.0;
  bool topFound = false;
  for (const RankEntry& entry : sorted) {
    running += entry.catchN;
    if (!topFound && running >= threshold) {
      pass.topLength = entry.length;
      topFound = true;
    }
    if (entry.length >= trophyLength) pass.trophies += entry.catchN;
  }
  // The threshold is a twentieth of the list's catch, so it is always reached when that catch is
  // positive; the top length is only used then.
  return pass;
}

}  // namespace

bool compareLengthDescending(const RankEntry& a, const RankEntry& b) { return a.length > b.length; }

void catchStatistics(AnglerGroup& group, const std::array<double, kAnglerGroups>& effortGroup,
                     double mslLength, double uslLength) {
  RankList wild{};
  RankList stocked{};
  CombinedRankList combined{};

  double catchWild = 0.0;
  double catchStocked = 0.0;
  double lengthSumWild = 0.0;
  double lengthSumStocked = 0.0;
  double legalWild = 0.0;
  double legalStocked = 0.0;
  for (int a = 0; a < kAges; ++a) {
    for (int i = 0; i < kLengthGroups; ++i) {
      const int c = cohortIndex(a, i);
      const CatchRecord& w = group.wildCatch[a][i];
      const CatchRecord& s = group.stockedCatch[a][i];
      catchWild += w.catchN;
      catchStocked += s.catchN;
      lengthSumWild += w.catchN * w.length;
      lengthSumStocked += s.catchN * s.length;
      // Upper limit exclusive here: a fish exactly at it may be kept but is not in the legal rate.
      if (mslLength <= w.length && w.length < uslLength) legalWild += w.catchN;
      if (mslLength <= s.length && s.length < uslLength) legalStocked += s.catchN;
      wild[c] = RankEntry{w.length, w.catchN};
      stocked[c] = RankEntry{s.length, s.catchN};
      combined[c] = wild[c];
      combined[kCohorts + c] = stocked[c];
    }
  }

  const double A = group.effort;
  group.crowding = A > 0.0 ? (effortGroup[0] + effortGroup[1] + effortGroup[2]) / 3.0 / 365.0 : 0.0;

  if (A > 0.0) {
    const double days = A / 3.0;
    group.wildCatchPerDay = catchWild / days;
    group.stockedCatchPerDay = catchStocked / days;
    group.legalWildCatchPerDay = legalWild / days;
    group.legalStockedCatchPerDay = legalStocked / days;
  } else {
    group.wildCatchPerDay = 0.0;
    group.stockedCatchPerDay = 0.0;
    group.legalWildCatchPerDay = 0.0;
    group.legalStockedCatchPerDay = 0.0;
  }
  group.catchPerDay = group.wildCatchPerDay + group.stockedCatchPerDay;
  group.legalCatchPerDay = group.legalStockedCatchPerDay + group.legalWildCatchPerDay;

  const double total = catchStocked + catchWild;
  group.wildShare = total == 0.0 ? 1.0 : catchWild / total;

  group.meanLengthWild = catchWild > 0.0 ? lengthSumWild / catchWild : 0.0;
  group.meanLengthStocked = catchStocked > 0.0 ? lengthSumStocked / catchStocked : 0.0;
  group.meanLength = group.catchPerDay > 0.0 ? (lengthSumStocked + lengthSumWild) / total : 0.0;

  // Stable, so entries of equal length keep their list order (wild before stocked when combined).
  std::stable_sort(wild.begin(), wild.end(), compareLengthDescending);
  std::stable_sort(stocked.begin(), stocked.end(), compareLengthDescending);
  std::stable_sort(combined.begin(), combined.end(), compareLengthDescending);

  const double trophyLength = group.params.trophyLength;
  const RankPass wildPass = passOver(wild, 0.05 * catchWild, trophyLength);
  const RankPass stockedPass = passOver(stocked, 0.05 * catchStocked, trophyLength);
  const RankPass combinedPass = passOver(combined, 0.05 * total, trophyLength);

  if (A > 0.0) {
    group.trophyCatchWild = wildPass.trophies / A * 3.0;
    group.trophyCatchStocked = stockedPass.trophies / A * 3.0;
    group.trophyCatch = (stockedPass.trophies + wildPass.trophies) / A * 3.0;
  } else {
    group.trophyCatchWild = 0.0;
    group.trophyCatchStocked = 0.0;
    group.trophyCatch = 0.0;
  }

  group.topLengthWild = catchWild > 0.0 ? wildPass.topLength : 0.0;
  group.topLengthStocked = catchStocked > 0.0 ? stockedPass.topLength : 0.0;
  group.topLength = group.catchPerDay > 0.0 ? combinedPass.topLength : 0.0;
}

void addGroupSums(std::array<double, 10>& groupSums, const AnglerGroup& group, double share) {
  groupSums[1] += share * group.catchPerDay;
  groupSums[2] += share * group.wildCatchPerDay;
  groupSums[3] += share * group.stockedCatchPerDay;
  groupSums[4] += share * group.meanLength;
  groupSums[5] += share * group.meanLengthWild;
  groupSums[6] += share * group.meanLengthStocked;
  groupSums[7] += share * group.topLength;
  groupSums[8] += share * group.topLengthWild;
  groupSums[9] += share * group.topLengthStocked;
}

}  // namespace fennow
