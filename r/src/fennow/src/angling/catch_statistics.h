// What the anglers of a group experienced: catch per day, mean and top lengths, trophies, wild share.
#pragma once

#include <array>

#include "core/angler_group.h"

namespace fennow {

struct RankEntry {
  double length = 0.0;
  double catchN = 0.0;
};

// Longer entries first; equal lengths compare equal.
bool compareLengthDescending(const RankEntry& a, const RankEntry& b);

// Catch per effort day, legal catch, mean and top (5 %) lengths, trophies, wild share and crowding of
// the group, from its catch records (those of the recorded ages; the others are known to be zero).
// Runs for every group; one without effort gets zeros and a wild share of 1.
void catchStatistics(AnglerGroup& group, const std::array<double, kAnglerGroups>& effortGroup,
                     double mslLength, double uslLength);

// Adds the group's statistics, weighted by its share, to groupSums indexes 1..9.
void addGroupSums(std::array<double, 10>& groupSums, const AnglerGroup& group, double share);

}  // namespace fennow
