#include "angling/catch_statistics.h"

#include <algorithm>
#include <array>
#include <cmath>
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

// An entry with a catch and its place in the list.
struct Ranked {
  double length;
  double catchN;
  int position;
};

// The order a stable sort by length (longest first) gives: longer first, then the earlier place.
// Lower in the heap means ranked later.
bool rankedLater(const Ranked& a, const Ranked& b) {
  return a.length < b.length || (a.length == b.length && a.position > b.position);
}

// The entries with a positive catch, as a heap in ranked order, without a heap allocation. An entry
// without catch adds nothing to the running sums and cannot be the first to reach a positive
// threshold, so leaving it out gives the same pass.
class RankHeap {
 public:
  void add(const RankEntry& entry, int position) {
    if (entry.catchN != 0.0) entries_[size_++] = Ranked{entry.length, entry.catchN, position};
  }
  // The pass of passOver over the ranked entries, stopping once nothing further can change it.
  RankPass pass(double threshold, double trophyLength) {
    std::make_heap(entries_.begin(), entries_.begin() + size_, rankedLater);
    RankPass result;
    double running = 0.0;
    bool topFound = false;
    for (std::size_t left = size_; left > 0; --left) {
      std::pop_heap(entries_.begin(), entries_.begin() + left, rankedLater);
      const Ranked& entry = entries_[left - 1];
      running += entry.catchN;
      if (!topFound && running >= threshold) {
        result.topLength = entry.length;
        topFound = true;
      }
      if (entry.length >= trophyLength) {
        result.trophies += entry.catchN;
      } else if (topFound) {
        break;  // every later entry is shorter still
      }
    }
    return result;
  }

 private:
  std::array<Ranked, 2 * kCohorts> entries_;
  std::size_t size_ = 0;
};

// The pass over the wild list (which 0), the stocked list (1) or both, wild first (2), sorted longest
// first with entries of equal length in list order; listCatch is the catch of the list. Without catch
// the pass gives no trophies and a top length that is not used.
RankPass rankedPass(const RankList& wild, const RankList& stocked, int which, double listCatch,
                    double trophyLength, bool lengthsOrdered) {
  if (listCatch == 0.0) return RankPass{};
  const double threshold = 0.05 * listCatch;
  const bool withWild = which != 1;
  const bool withStocked = which != 0;
  if (lengthsOrdered && threshold > 0.0) {
    RankHeap heap;
    for (int c = 0; c < kCohorts; ++c) {
      if (withWild) heap.add(wild[c], c);
      if (withStocked) heap.add(stocked[c], kCohorts + c);
    }
    return heap.pass(threshold, trophyLength);
  }
  // A NaN length or a catch too small for a positive threshold: a stable sort of the whole list.
  CombinedRankList sorted{};
  std::size_t n = 0;
  if (withWild) n = static_cast<std::size_t>(std::copy(wild.begin(), wild.end(), sorted.begin()) - sorted.begin());
  if (withStocked) {
    n = static_cast<std::size_t>(std::copy(stocked.begin(), stocked.end(), sorted.begin() + n) - sorted.begin());
  }
  std::stable_sort(sorted.begin(), sorted.begin() + n, compareLengthDescending);
  if (which == 2) return passOver(sorted, threshold, trophyLength);
  RankList one{};
  std::copy_n(sorted.begin(), kCohorts, one.begin());
  return passOver(one, threshold, trophyLength);
}

}  // namespace

bool compareLengthDescending(const RankEntry& a, const RankEntry& b) { return a.length > b.length; }

void catchStatistics(AnglerGroup& group, const std::array<double, kAnglerGroups>& effortGroup,
                     double mslLength, double uslLength) {
  RankList wild{};
  RankList stocked{};

  double catchWild = 0.0;
  double catchStocked = 0.0;
  double lengthSumWild = 0.0;
  double lengthSumStocked = 0.0;
  double legalWild = 0.0;
  double legalStocked = 0.0;
  bool lengthsOrdered = true;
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
      lengthsOrdered = lengthsOrdered && !std::isnan(w.length) && !std::isnan(s.length);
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

  const double trophyLength = group.params.trophyLength;
  const RankPass wildPass = rankedPass(wild, stocked, 0, catchWild, trophyLength, lengthsOrdered);
  const RankPass stockedPass = rankedPass(wild, stocked, 1, catchStocked, trophyLength, lengthsOrdered);
  const RankPass combinedPass = rankedPass(wild, stocked, 2, total, trophyLength, lengthsOrdered);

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
