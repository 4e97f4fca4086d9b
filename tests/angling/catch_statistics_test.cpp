/*
 * Checks the figures drawn from a group's catch tables: catch per day, mean lengths, top lengths,
 * trophies and the wild share. catchStatistics reads the wild and stocked tables and writes its
 * results into the same group. addGroupSums then weights these results by the group's share, so it
 * needs the statistics to have run before. Small catches are checked against values worked out by
 * hand. Random ones are checked bit for bit against plainPass, which ranks the fish with an
 * ordinary stable sort.
 */
#include "angling/catch_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace fennow {
namespace {

// One filled cell of a catch table: its position, the number caught and the length of these fish.
struct Catch {
  int age;
  int sizeGroup;
  double n;
  double length;
};

// Only the listed cells are written. The others keep length 0 and catch 0, so they add nothing to
// sums and rank behind real fish.
void put(CatchTable& table, const std::vector<Catch>& catches) {
  for (const Catch& c : catches) {
    table[c.age][c.sizeGroup].catchN = c.n;
    table[c.age][c.sizeGroup].length = c.length;
  }
}

// recordedAges spans the whole table, so a catch may be placed at any age. Trophies start at 80 cm
// unless a test changes that.
std::unique_ptr<AnglerGroup> fishingGroup(double effort) {
  auto group = std::make_unique<AnglerGroup>();
  group->effort = effort;
  group->recordedAges = kAges;
  group->params.trophyLength = 80.0;
  return group;
}

// Equal lengths must give false, as a strict ordering for the standard sorts requires. A stable
// sort then keeps such entries in the order they were listed. The catches 1 and 2 have no
// influence.
TEST(CompareLengthDescending, PutsLongerEntriesFirst) {
  struct Case { double a; double b; bool aFirst; };
  for (const Case& c : {Case{50.0, 30.0, true}, Case{30.0, 50.0, false}, Case{40.0, 40.0, false}}) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    EXPECT_EQ(compareLengthDescending(RankEntry{c.a, 1.0}, RankEntry{c.b, 2.0}), c.aFirst);
  }
}

// Fish are counted from the longest down until the running catch reaches 5 % of the total, and the
// length reached there is the top length. With 4 of 100 fish at 50 cm the count is still below 5,
// so the 30 cm fish decide; with 5 of 100 the threshold is met at 50 cm.
TEST(CatchStatistics, TopLengthIsWhereTheLongestFivePercentEnd) {
  struct Case { std::vector<Catch> catches; double top; };
  const std::vector<Case> cases{
      {{{1, 0, 96.0, 30.0}, {2, 0, 4.0, 50.0}}, 30.0},  // 4 of 100 above the threshold of 5
      {{{1, 0, 95.0, 30.0}, {2, 0, 5.0, 50.0}}, 50.0},  // the running catch equals the threshold
      {{{3, 7, 12.0, 42.0}}, 42.0},                     // one record holds the whole catch
  };
  for (const Case& c : cases) {
    for (const bool stocked : {false, true}) {
      SCOPED_TRACE(testing::Message() << "top " << c.top << (stocked ? " stocked" : " wild"));
      auto group = fishingGroup(3.0);
      put(stocked ? group->stockedCatch : group->wildCatch, c.catches);
      catchStatistics(*group, {3.0, 0.0, 0.0}, 0.0, 1000.0);
      EXPECT_EQ(stocked ? group->topLengthStocked : group->topLengthWild, c.top);
      // The same catch goes into one table at a time. The other origin has no fish and must report
      // 0, while the joint top length equals that of the filled table.
      EXPECT_EQ(stocked ? group->topLengthWild : group->topLengthStocked, 0.0);
      EXPECT_EQ(group->topLength, c.top);
    }
  }
}

TEST(CatchStatistics, MixedCatch) {
  auto group = fishingGroup(6.0);
  // Wild: 10 at the minimum size, 6 exactly at the upper limit, 2 exactly at the trophy length.
  put(group->wildCatch, {{1, 0, 10.0, 30.0}, {2, 0, 6.0, 60.0}, {3, 4, 2.0, 80.0}});
  put(group->stockedCatch, {{2, 0, 4.0, 60.0}, {1, 9, 2.0, 45.0}, {4, 10, 1.0, 90.0}});

  catchStatistics(*group, {6.0, 3.0, 0.0}, 30.0, 60.0);

  const AnglerGroup& g = *group;
  EXPECT_DOUBLE_EQ(g.crowding, 3.0 / 365.0);
  EXPECT_DOUBLE_EQ(g.wildCatchPerDay, 9.0);  // 18 fish over 6 / 3 days
  // The effort of 6 makes 6 / 3 = 2 days, so the 7 stocked fish give 3.5 per day.
  EXPECT_DOUBLE_EQ(g.stockedCatchPerDay, 3.5);
  EXPECT_DOUBLE_EQ(g.catchPerDay, 12.5);
  // The fish at the upper limit are not in the legal catch.
  EXPECT_DOUBLE_EQ(g.legalWildCatchPerDay, 5.0);
  // Of the stocked fish only the two at 45 cm lie within the limits: 2 / 2 days = 1. On the wild
  // side the ten at 30 cm count, because the minimum itself is legal.
  EXPECT_DOUBLE_EQ(g.legalStockedCatchPerDay, 1.0);
  EXPECT_DOUBLE_EQ(g.legalCatchPerDay, 6.0);
  // 18 of the 25 fish are wild.
  EXPECT_DOUBLE_EQ(g.wildShare, 0.72);
  EXPECT_DOUBLE_EQ(g.meanLengthWild, 820.0 / 18.0);
  EXPECT_DOUBLE_EQ(g.meanLengthStocked, 60.0);
  // The mean is weighted by numbers of fish: (820 + 420) / 25 = 49.6. Averaging the two means,
  // 45.6 and 60, would give 52.8.
  EXPECT_DOUBLE_EQ(g.meanLength, 49.6);
  // A fish exactly at the trophy length counts: 2 wild fish over 2 days give 1 and the one stocked
  // fish gives 0.5.
  EXPECT_DOUBLE_EQ(g.trophyCatchWild, 1.0);
  EXPECT_DOUBLE_EQ(g.trophyCatchStocked, 0.5);
  EXPECT_DOUBLE_EQ(g.trophyCatch, 1.5);
  // Each list has its own threshold: 5 % of 18 is 0.9 and 5 % of 7 is 0.35, so the first record is
  // enough in both. The joint value is therefore not the larger of the two.
  EXPECT_EQ(g.topLengthWild, 80.0);
  EXPECT_EQ(g.topLengthStocked, 90.0);
  EXPECT_EQ(g.topLength, 80.0);  // the one fish at 90 cm stays below 5 % of 25
}

// Some fields start at 9, so leaving them untouched would fail: without effort the statistics must
// write zeros. The other groups do fish here, yet crowding is 0 as well.
TEST(CatchStatistics, GroupWithoutEffortGetsZerosAndAllWildShare) {
  auto group = fishingGroup(0.0);
  for (double* field : {&group->crowding, &group->catchPerDay, &group->legalCatchPerDay, &group->meanLength,
                        &group->topLength, &group->trophyCatch, &group->trophyCatchWild, &group->wildShare}) {
    *field = 9.0;
  }
  catchStatistics(*group, {0.0, 5.0, 5.0}, 30.0, 60.0);
  for (const double v : {group->crowding, group->wildCatchPerDay, group->stockedCatchPerDay, group->catchPerDay,
                         group->legalWildCatchPerDay, group->legalStockedCatchPerDay, group->legalCatchPerDay,
                         group->meanLengthWild, group->meanLengthStocked, group->meanLength, group->topLengthWild,
                         group->topLengthStocked, group->topLength, group->trophyCatchWild,
                         group->trophyCatchStocked, group->trophyCatch}) {
    EXPECT_EQ(v, 0.0);
  }
  // With no catch there is no share to compute, and the agreed value is 1, as if all fish were
  // wild.
  EXPECT_EQ(group->wildShare, 1.0);
}

// An effort of 1.5 is half a day, so 10 fish make 20 per day. The wild mean length has no fish to
// divide by and must come out as 0, not NaN.
TEST(CatchStatistics, OnlyStockedFishCaught) {
  auto group = fishingGroup(1.5);
  put(group->stockedCatch, {{2, 3, 5.0, 40.0}, {2, 4, 5.0, 44.0}});
  catchStatistics(*group, {1.5, 0.0, 0.0}, 0.0, 100.0);
  EXPECT_EQ(group->wildShare, 0.0);
  EXPECT_EQ(group->meanLengthWild, 0.0);
  EXPECT_EQ(group->topLengthWild, 0.0);
  EXPECT_EQ(group->wildCatchPerDay, 0.0);
  EXPECT_DOUBLE_EQ(group->stockedCatchPerDay, 20.0);
  EXPECT_DOUBLE_EQ(group->meanLengthStocked, 42.0);
  EXPECT_DOUBLE_EQ(group->meanLength, 42.0);
  EXPECT_EQ(group->topLength, 44.0);
}

// The top lengths and trophies by the plain definition: the list (wild, stocked, or wild followed by
// stocked) sorted longest first by a stable sort, the running catch walked in that order.
struct PlainPass {
  double top = 0.0;
  double trophies = 0.0;
};

// Collects the chosen tables, wild before stocked, so that at equal length the stable sort keeps
// wild fish ahead of stocked ones.
PlainPass plainPass(const AnglerGroup& group, bool wild, bool stocked) {
  std::vector<RankEntry> list;
  for (const CatchTable* table : {wild ? &group.wildCatch : nullptr, stocked ? &group.stockedCatch : nullptr}) {
    if (table == nullptr) continue;
    for (const auto& age : *table) {
      for (const CatchRecord& r : age) list.push_back(RankEntry{r.length, r.catchN});
    }
  }
  std::stable_sort(list.begin(), list.end(), compareLengthDescending);
  // The total is added up in sorted order, because the last bits of a floating-point sum depend on
  // the order and the results are compared exactly.
  double total = 0.0;
  for (const RankEntry& e : list) total += e.catchN;
  PlainPass pass;
  double running = 0.0;
  bool found = false;
  for (const RankEntry& e : list) {
    running += e.catchN;
    // If the threshold is 0, the very first entry meets it, so the longest record gives the top
    // length even when it holds no catch.
    if (!found && running >= 0.05 * total) {
      pass.top = e.length;
      found = true;
    }
    if (e.length >= group.params.trophyLength) pass.trophies += e.catchN;
  }
  return pass;
}

// Stricter than ==: it tells 0.0 from -0.0 and accepts a NaN that has the same bits.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Lakes with many equal lengths (within and across wild and stocked), records without catch, a NaN
// length in a record without catch, catches so small that a twentieth of them is 0, and lengths that
// rise with the length group within each age while the ages overlap (as grown lakes have them): the
// ranking gives the stable sort's order in every case, down to the order in which trophies are added.
TEST(CatchStatistics, RankingIsTheStableSortByLength) {
  // The fixed seed repeats the same lakes on each run, so a failure can be reproduced from the
  // lake number in the trace.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> lengthPick(0, 7);
  std::uniform_real_distribution<double> amount(0.0, 3.0);
  std::bernoulli_distribution empty(0.4);
  const std::array<double, 8> lengths{12.0, 30.0, 30.0, 45.5, 61.25, 80.0, 80.0, 97.0};
  struct Case {
    const char* what;
    bool nanLength;
    bool tiny;
    bool rising;
  };
  for (const Case& c : {Case{"ordinary catches", false, false, false},
                        Case{"a NaN length without catch", true, false, false},
                        Case{"a catch whose twentieth is 0", false, true, false},
                        Case{"lengths rising with the group", false, false, true}}) {
    for (int lake = 0; lake < 40; ++lake) {
      SCOPED_TRACE(testing::Message() << c.what << ", lake " << lake);
      auto group = fishingGroup(3.0);
      // The trophy length moves through the list of lengths. At 12 every drawn length is a trophy,
      // at 97 only the longest, and in between it falls on lengths that occur twice in the list.
      group->params.trophyLength = lengths[static_cast<std::size_t>(lake % 8)];
      for (CatchTable* table : {&group->wildCatch, &group->stockedCatch}) {
        for (auto& age : *table) {
          for (CatchRecord& r : age) {
            r.length = lengths[static_cast<std::size_t>(lengthPick(random))];
            r.catchN = empty(random) ? 0.0 : amount(random);
          }
        }
      }
      if (c.rising) {
        for (CatchTable* table : {&group->wildCatch, &group->stockedCatch}) {
          // Group 4 of age 0 and group 0 of age 1 both get 10 cm, for example, and ages nine apart
          // get the same lengths throughout.
          for (std::size_t a = 0; a < kAges; ++a) {
            for (std::size_t i = 0; i < kLengthGroups; ++i) {
              // Steps of 2.5 cm within an age, 10 cm between ages: equal lengths across ages too.
              (*table)[a][i].length = 10.0 * static_cast<double>(a % 9) + 2.5 * static_cast<double>(i);
            }
          }
        }
      }
      // At most three cells per table keep the smallest positive double. Even with both tables
      // together the total is at most six times that value, and 0.05 of it rounds to 0, which sets
      // the threshold to 0.
      if (c.tiny) {
        for (CatchTable* table : {&group->wildCatch, &group->stockedCatch}) {
          for (auto& age : *table) {
            for (CatchRecord& r : age) r.catchN = 0.0;
          }
          for (int k = 0; k < 3; ++k) {
            (*table)[static_cast<std::size_t>(lengthPick(random))][static_cast<std::size_t>(lengthPick(random))]
                .catchN = std::numeric_limits<double>::denorm_min();
          }
        }
      }
      if (c.nanLength) {
        group->wildCatch[5][5].catchN = 0.0;
        group->wildCatch[5][5].length = std::numeric_limits<double>::quiet_NaN();
      }
      catchStatistics(*group, {3.0, 0.0, 0.0}, 0.0, 1000.0);
      const PlainPass wild = plainPass(*group, true, false);
      const PlainPass stocked = plainPass(*group, false, true);
      const PlainPass both = plainPass(*group, true, true);
      EXPECT_TRUE(sameBits(group->topLengthWild, wild.top)) << group->topLengthWild << " " << wild.top;
      EXPECT_TRUE(sameBits(group->topLengthStocked, stocked.top));
      EXPECT_TRUE(sameBits(group->topLength, both.top)) << group->topLength << " " << both.top;
      // Dividing by 3 and multiplying by 3 again can change the last bit. The expected value goes
      // through the same two steps, so that its rounding matches.
      EXPECT_TRUE(sameBits(group->trophyCatchWild, wild.trophies / 3.0 * 3.0));
      EXPECT_TRUE(sameBits(group->trophyCatchStocked, stocked.trophies / 3.0 * 3.0));
      // The joint trophies are the sum of the two separate sums. Adding them one by one along the
      // joint ranking, as the third pass does, could round differently, so that pass serves only
      // for the top length.
      EXPECT_TRUE(sameBits(group->trophyCatch, (stocked.trophies + wild.trophies) / 3.0 * 3.0));
    }
  }
}

TEST(GroupSums, AddSharesTimesTheGroupValues) {
  // Catches and lengths differ from group to group, so a share applied to the wrong group would
  // change the sums.
  std::array<std::unique_ptr<AnglerGroup>, 3> groups{fishingGroup(3.0), fishingGroup(3.0), fishingGroup(3.0)};
  for (int g = 0; g < 3; ++g) {
    put(groups[g]->wildCatch, {{1, 0, 10.0 + g, 30.0 + g}});
    put(groups[g]->stockedCatch, {{2, 0, 4.0, 50.0 - g}});
    catchStatistics(*groups[g], {3.0, 3.0, 3.0}, 0.0, 100.0);
  }
  // Lists the nine values in the order of slots 1 to 9 of the sums, hence the index i - 1 below.
  const auto valuesOf = [](const AnglerGroup& g) {
    return std::array<double, 9>{g.catchPerDay, g.wildCatchPerDay, g.stockedCatchPerDay,
                                 g.meanLength,  g.meanLengthWild,  g.meanLengthStocked,
                                 g.topLength,   g.topLengthWild,   g.topLengthStocked};
  };

  // One class: groups 1 and 2 have share 0, so the sums are group 0's values.
  std::array<double, 10> single{};
  // Slot 0 does not belong to these sums; the marker -1 must survive all three calls.
  single[0] = -1.0;
  for (int g = 0; g < 3; ++g) addGroupSums(single, *groups[g], g == 0 ? 1.0 : 0.0);
  EXPECT_EQ(single[0], -1.0);
  for (int i = 1; i < 10; ++i) EXPECT_EQ(single[i], valuesOf(*groups[0])[i - 1]) << i;

  // The shares add up to 0.8, and the sums are not scaled up to make good the rest. For
  // catchPerDay the result is 0.5 times group 0's value plus 0.3 times group 1's.
  const std::array<double, 3> shares{0.5, 0.3, 0.0};
  std::array<double, 10> mixed{};
  for (int g = 0; g < 3; ++g) addGroupSums(mixed, *groups[g], shares[g]);
  for (int i = 1; i < 10; ++i) {
    EXPECT_DOUBLE_EQ(mixed[i], 0.5 * valuesOf(*groups[0])[i - 1] + 0.3 * valuesOf(*groups[1])[i - 1]) << i;
  }
}

}  // namespace
}  // namespace fennow
