// One group of anglers of one class: its coefficients for the simulation, its effort of the year,
// what it caught of every cohort, and the catch statistics, utility terms and welfare derived from it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/dimensions.h"

namespace fennow {

// What one group did to one cohort in the current year.
struct CatchRecord {
  double catchN = 0.0;
  double catchB = 0.0;
  double length = 0.0;
  double weight = 0.0;
  double fishingDeathsN = 0.0;
  double harvestN = 0.0;
  double hookDeathsN = 0.0;
  double fishingDeathsB = 0.0;
  double harvestB = 0.0;
  double hookDeathsB = 0.0;
};

using CatchTable = std::array<std::array<CatchRecord, kLengthGroups>, kAges>;

// A group's coefficients, copied from the angler tables at the start of every simulation.
struct AnglerParams {
  std::string_view className;
  double selectivitySlope = 0.0;
  double selectivityMidFraction = 0.0;
  double catchability = 0.0;
  double outOfRangeKeepFraction = 0.0;
  double bagAllowance = 0.0;
  double releaseMortality = 0.0;
  double harvestScale = 0.0;
  double countLimit = 0.0;
  double siteConstant = 0.0;
  double alternative1Utility = 0.0;
  double alternative2Utility = 0.0;
  double extraConstant = 0.0;
  double crowdingScale = 0.0;
  double lakeChoiceWeight = 0.0;
  double costDivisor = 0.0;
  double participationSmoothing = 0.0;
  double sizeDivisor = 0.0;
  double trophyLength = 0.0;
  double regulationDivisor = 0.0;
  double bagDivisor = 0.0;
  double costCoefficient = 0.0;
  double betaRegulation = 0.0;
  double betaRegulationSq = 0.0;
  double betaBag = 0.0;
  double betaTrophy = 0.0;
  double betaStocking = 0.0;
  double betaWildShare = 0.0;
  double betaCrowding = 0.0;
  double betaCatch = 0.0;
  double betaSize = 0.0;
};

// A default-constructed group is in the state that resetGroup leaves, with an empty class name.
struct AnglerGroup {
  int32_t classIndex = -1;
  double utility = 0.0;
  double participation = 0.0;
  double effort = 0.0;
  AnglerParams params;
  CatchTable wildCatch{};
  CatchTable stockedCatch{};
  // Ages 0..recordedAges - 1 hold the catch records the angling step wrote since it last emptied them;
  // the records of older ages are zero. The records of a group that does not fish, or of ages beyond
  // the species' oldest, are then known to be zero without touching them.
  int32_t recordedAges = 0;
  double bagFactor = 0.0;
  double crowding = 0.0;
  double wildCatchPerDay = 0.0;
  double stockedCatchPerDay = 0.0;
  double catchPerDay = 0.0;
  double legalWildCatchPerDay = 0.0;
  double legalStockedCatchPerDay = 0.0;
  double legalCatchPerDay = 0.0;
  double meanLengthWild = 0.0;
  double meanLengthStocked = 0.0;
  double meanLength = 0.0;
  double topLengthWild = 0.0;
  double topLengthStocked = 0.0;
  double topLength = 0.0;
  double trophyCatchWild = 0.0;
  double trophyCatchStocked = 0.0;
  double trophyCatch = 0.0;
  double wildShare = 0.0;
  double catchPerAngler = 0.0;
  double harvestPerAngler = 0.0;
  double hookDeathsPerAngler = 0.0;
  double termCrowding = 0.0;
  double termCatch = 0.0;
  double termSize = 0.0;
  double termTrophy = 0.0;
  double termRegulation = 0.0;
  double termBag = 0.0;
  double termCost = 0.0;
  double termWildShare = 0.0;
  double termStocking = 0.0;
  double termExtraConstant = 0.0;
  double referenceUtility = 0.0;
  double willingnessToPay = 0.0;
  double weightedUtility = 0.0;
  double weightedWillingnessToPay = 0.0;
};

}  // namespace fennow
