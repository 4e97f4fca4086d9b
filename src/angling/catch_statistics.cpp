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

// The order a stable sort by length (longest first) gives: longer first, then the earlier place. A
// function object, so that the sort inlines it.
struct RankedBefore {
  bool operator()(const Ranked& a, const Ranked& b) const {
    return a.length > b.length || (a.length == b.length && a.position < b.position);
  }
};

// The entries of one list that have a catch, in ranked order, without a heap allocation. An entry
// without catch adds nothing to the running sums and cannot be the first to reach a positive
// threshold, so leaving it out gives the same pass (lengths must not be NaN, which has no place in the
// length order). The order has no ties (places differ).
//
// Within an age the length groups grow longer with the group, while the ages overlap widely: each age
// is ranked on its own by an insertion sort from its last group to its first (one comparison per entry
// when the lengths rise with the group), then the ages are merged pairwise.
class RankedEntries {
 public:
  // Entries come age by age, in place order; endAge closes an age.
  void add(double length, double catchN, int position) {
    if (catchN != 0.0) entries_[size_++] = Ranked{length, catchN, position};
  }
  void endAge() {
    if (size_ == runStart_) return;
    Ranked* const first = entries_.data() + runStart_;
    const std::size_t n = size_ - runStart_;
    std::reverse(first, first + n);
    // Each entry has a lower place than those before it, so it goes before every one at most as long.
    for (std::size_t j = 1; j < n; ++j) {
      const Ranked entry = first[j];
      std::size_t k = j;
      while (k > 0 && first[k - 1].length <= entry.length) {
        first[k] = first[k - 1];
        --k;
      }
      first[k] = entry;
    }
    runEnds_[runCount_++] = size_;
    runStart_ = size_;
  }
  void rank() {
    Ranked* from = entries_.data();
    Ranked* to = spare_.data();
    while (runCount_ > 1) {
      std::size_t merged = 0;
      std::size_t start = 0;
      for (std::size_t r = 0; r < runCount_; r += 2) {
        const std::size_t middle = runEnds_[r];
        const std::size_t end = r + 1 < runCount_ ? runEnds_[r + 1] : middle;
        std::merge(from + start, from + middle, from + middle, from + end, to + start, RankedBefore{});
        runEnds_[merged++] = end;
        start = end;
      }
      runCount_ = merged;
      std::swap(from, to);
    }
    ranked_ = from;
  }
  // The entry ranked k-th (0 first), or nullptr after the last.
  const Ranked* at(std::size_t k) const { return k < size_ ? &ranked_[k] : nullptr; }

 private:
  std::array<Ranked, kCohorts> entries_;
  std::array<Ranked, kCohorts> spare_;
  std::array<std::size_t, kAges> runEnds_;
  const Ranked* ranked_ = entries_.data();
  std::size_t size_ = 0;
  std::size_t runStart_ = 0;
  std::size_t runCount_ = 0;
};

// passOver over entries handed out by next() in ranked order, stopping once nothing further can
// change the pass (every later entry is shorter than trophyLength and the top length is found).
template <typename Next>
RankPass rankedPass(double threshold, double trophyLength, Next next) {
  RankPass pass;
  double running = 0.0;
  bool topFound = false;
  while (const Ranked* entry = next()) {
    running += entry->catchN;
    if (!topFound && running >= threshold) {
      pass.topLength = entry->length;
      topFound = true;
    }
    if (entry->length >= trophyLength) {
      pass.trophies += entry->catchN;
    } else if (topFound) {
      break;
    }
  }
  return pass;
}

RankPass singleListPass(const RankedEntries& list, double threshold, double trophyLength) {
  std::size_t k = 0;
  return rankedPass(threshold, trophyLength, [&] { return list.at(k++); });
}

// The wild list followed by the stocked list, sorted: the two ranked lists merged, wild first among
// equal lengths (its places come first).
RankPass combinedPass(const RankedEntries& wild, const RankedEntries& stocked, double threshold, double trophyLength) {
  std::size_t w = 0;
  std::size_t s = 0;
  return rankedPass(threshold, trophyLength, [&]() -> const Ranked* {
    const Ranked* a = wild.at(w);
    const Ranked* b = stocked.at(s);
    if (a != nullptr && (b == nullptr || !(b->length > a->length))) {
      ++w;
      return a;
    }
    if (b != nullptr) ++s;
    return b;
  });
}

// The passes by a stable sort of the whole lists, for what the ranked entries do not cover: a NaN
// length, or a catch so small that a twentieth of it is 0.
RankPass sortedPass(const AnglerGroup& group, int which, double threshold, double trophyLength) {
  CombinedRankList sorted{};
  std::size_t n = 0;
  for (int origin = 0; origin < 2; ++origin) {
    if ((which == 0 && origin == 1) || (which == 1 && origin == 0)) continue;
    const CatchTable& table = origin == 0 ? group.wildCatch : group.stockedCatch;
    for (int a = 0; a < kAges; ++a) {
      for (int i = 0; i < kLengthGroups; ++i) sorted[n++] = RankEntry{table[a][i].length, table[a][i].catchN};
    }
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
  RankedEntries wild;
  RankedEntries stocked;

  double catchWild = 0.0;
  double catchStocked = 0.0;
  double lengthSumWild = 0.0;
  double lengthSumStocked = 0.0;
  double legalWild = 0.0;
  double legalStocked = 0.0;
  bool lengthsOrdered = true;
  // The records beyond the recorded ages (all of them for a group that has not fished since they were
  // last emptied) are zero: they add nothing to the sums and rank nothing, so they are not read.
  const int ages = std::min<int>(group.recordedAges, kAges);
  for (int a = 0; a < ages; ++a) {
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
      wild.add(w.length, w.catchN, c);
      stocked.add(s.length, s.catchN, kCohorts + c);
      lengthsOrdered = lengthsOrdered && !std::isnan(w.length) && !std::isnan(s.length);
    }
    wild.endAge();
    stocked.endAge();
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

  // A list without catch gives no trophies and a top length that is not used.
  const double trophyLength = group.params.trophyLength;
  RankPass wildPass;
  RankPass stockedPass;
  RankPass bothPass;
  const double wildThreshold = 0.05 * catchWild;
  const double stockedThreshold = 0.05 * catchStocked;
  const double bothThreshold = 0.05 * total;
  // A NaN length has no place in the order a sort needs; such lists take the stable sort below.
  if (lengthsOrdered) {
    wild.rank();
    stocked.rank();
  }
  if (catchWild != 0.0) {
    wildPass = lengthsOrdered && wildThreshold > 0.0 ? singleListPass(wild, wildThreshold, trophyLength)
                                                     : sortedPass(group, 0, wildThreshold, trophyLength);
  }
  if (catchStocked != 0.0) {
    stockedPass = lengthsOrdered && stockedThreshold > 0.0
                      ? singleListPass(stocked, stockedThreshold, trophyLength)
                      : sortedPass(group, 1, stockedThreshold, trophyLength);
  }
  if (total != 0.0) {
    bothPass = lengthsOrdered && bothThreshold > 0.0 ? combinedPass(wild, stocked, bothThreshold, trophyLength)
                                                     : sortedPass(group, 2, bothThreshold, trophyLength);
  }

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
  group.topLength = group.catchPerDay > 0.0 ? bothPass.topLength : 0.0;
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
