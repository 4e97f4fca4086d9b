#include "angling/group_setup.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string_view>

#include "core/angler_tables.h"

namespace fennow {
namespace {

TEST(AnglerGroup, ResetClearsTheYearButKeepsTheParameters) {
  auto group = std::make_unique<AnglerGroup>();
  group->classIndex = 2;
  group->utility = 1.5;
  group->participation = 0.4;
  group->effort = 12.0;
  group->params.className = "Class2";
  group->params.catchability = 0.02;
  group->params.betaSize = 1.4082;
  group->wildCatch[0][0].catchN = 3.0;
  group->wildCatch[21][10].hookDeathsB = 4.0;
  group->stockedCatch[7][3].harvestN = 5.0;
  group->bagFactor = 0.7;
  group->meanLength = 45.0;
  group->termStocking = -0.3;
  group->referenceUtility = 2.0;
  group->willingnessToPay = 9.0;
  group->weightedWillingnessToPay = 6.0;

  resetGroup(*group);

  EXPECT_EQ(group->classIndex, -1);
  EXPECT_EQ(group->referenceUtility, 0.0);
  for (double v : {group->utility, group->participation, group->effort, group->bagFactor, group->meanLength,
                   group->termStocking, group->willingnessToPay, group->weightedWillingnessToPay}) {
    EXPECT_EQ(v, 0.0);
  }
  for (const CatchTable* table : {&group->wildCatch, &group->stockedCatch}) {
    for (const auto& byAge : *table) {
      for (const CatchRecord& r : byAge) {
        for (double v : {r.catchN, r.catchB, r.length, r.weight, r.fishingDeathsN, r.harvestN, r.hookDeathsN,
                         r.fishingDeathsB, r.harvestB, r.hookDeathsB}) {
          EXPECT_EQ(v, 0.0);
        }
      }
    }
  }
  EXPECT_EQ(group->params.className, "Class2");
  EXPECT_EQ(group->params.catchability, 0.02);
  EXPECT_EQ(group->params.betaSize, 1.4082);
}

struct Arrangement {
  const char* what;
  int32_t mixedClasses;
  int32_t singleClass;
  std::array<int32_t, 3> classes;
  std::array<std::string_view, 3> names;
};

TEST(AnglerGroup, SetUpGivesTheClassesOfTheArrangement) {
  const Arrangement cases[] = {
      {"single Generic", 0, 0, {0, 0, 0}, {"Generic", "Generic", "Generic"}},
      {"single Class2", 0, 2, {2, 2, 2}, {"Class2", "Class2", "Class2"}},
      {"mixed", 1, 0, {1, 2, 3}, {"Class1", "Class2", "Class3"}},
  };
  for (const Arrangement& c : cases) {
    SCOPED_TRACE(c.what);
    Management management;
    management.mixedClasses = c.mixedClasses;
    management.singleClass = c.singleClass;
    auto groups = std::make_unique<std::array<AnglerGroup, kAnglerGroups>>();
    for (int32_t g = 0; g < kAnglerGroups; ++g) {
      resetGroup((*groups)[static_cast<std::size_t>(g)]);
      setUpGroup((*groups)[static_cast<std::size_t>(g)], g, builtinProfileForRow(0).angling, management);
    }
    for (int32_t g = 0; g < kAnglerGroups; ++g) {
      const AnglerGroup& group = (*groups)[static_cast<std::size_t>(g)];
      EXPECT_EQ(group.classIndex, c.classes[static_cast<std::size_t>(g)]);
      EXPECT_EQ(group.params.className, c.names[static_cast<std::size_t>(g)]);
      EXPECT_EQ(group.referenceUtility, 0.0);
    }
  }
}

// Every coefficient comes from its table: the class column, the species' preference record
// (Perch, Roach and Bream share "Other") and the species' angling settings.
TEST(AnglerGroup, SetUpCopiesTheCoefficientsOfClassAndSpecies) {
  struct Case { int32_t speciesIndex; int32_t mixedClasses; int32_t singleClass; int32_t index; };
  const Case cases[] = {{0, 0, 0, 0}, {2, 1, 0, 1}, {4, 1, 0, 2}, {8, 0, 3, 0}, {6, 1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "species " << c.speciesIndex << " group " << c.index);
    Management management;
    management.mixedClasses = c.mixedClasses;
    management.singleClass = c.singleClass;
    auto group = std::make_unique<AnglerGroup>();
    setUpGroup(*group, c.index, builtinProfileForRow(c.speciesIndex).angling, management);
    const auto col = static_cast<std::size_t>(group->classIndex);
    const SpeciesPreference& pref =
        kSpeciesPreferences[static_cast<std::size_t>(kPreferenceForSpecies[static_cast<std::size_t>(c.speciesIndex)])];
    const SpeciesAnglingSettings& settings = kSpeciesAnglingSettings[static_cast<std::size_t>(c.speciesIndex)];
    const AnglerParams& p = group->params;
    EXPECT_EQ(col, static_cast<std::size_t>(c.mixedClasses == 1 ? c.index + 1 : c.singleClass));
    EXPECT_EQ(p.selectivitySlope, pref.selectivitySlope);
    EXPECT_EQ(p.selectivityMidFraction, pref.selectivityMidFraction);
    EXPECT_EQ(p.catchability, pref.catchability);
    EXPECT_EQ(p.outOfRangeKeepFraction, kAnglerClassTable.outOfRangeKeepFraction);
    EXPECT_EQ(p.bagAllowance, kAnglerClassTable.bagAllowance);
    EXPECT_EQ(p.releaseMortality, kAnglerClassTable.releaseMortality);
    EXPECT_EQ(p.harvestScale, kAnglerClassTable.harvestScale);
    EXPECT_EQ(p.countLimit, kAnglerClassTable.countLimit);
    EXPECT_EQ(p.siteConstant, kAnglerClassTable.siteConstant[col]);
    EXPECT_EQ(p.alternative1Utility, kAnglerClassTable.alternative1Utility[col]);
    EXPECT_EQ(p.alternative2Utility, kAnglerClassTable.alternative2Utility[col]);
    EXPECT_EQ(p.extraConstant, kAnglerClassTable.extraConstant[col]);
    EXPECT_EQ(p.crowdingScale, kAnglerClassTable.crowdingScale);
    EXPECT_EQ(p.lakeChoiceWeight, kAnglerClassTable.lakeChoiceWeight);
    EXPECT_EQ(p.costDivisor, kAnglerClassTable.costDivisor);
    EXPECT_EQ(p.participationSmoothing, kAnglerClassTable.participationSmoothing);
    EXPECT_EQ(p.sizeDivisor, settings.sizeDivisor);
    EXPECT_EQ(p.trophyLength, settings.trophyLength);
    EXPECT_EQ(p.regulationDivisor, settings.regulationDivisor);
    EXPECT_EQ(p.bagDivisor, settings.bagDivisor);
    EXPECT_EQ(p.costCoefficient, kAnglerClassTable.costCoefficient[col]);
    EXPECT_EQ(p.betaRegulation, pref.rows.betaRegulation[col]);
    EXPECT_EQ(p.betaRegulationSq, pref.rows.betaRegulationSq[col]);
    EXPECT_EQ(p.betaBag, pref.rows.betaBag[col]);
    EXPECT_EQ(p.betaTrophy, pref.rows.betaTrophy[col]);
    EXPECT_EQ(p.betaStocking, pref.rows.betaStocking[col]);
    EXPECT_EQ(p.betaWildShare, pref.rows.betaWildShare[col]);
    EXPECT_EQ(p.betaCrowding, pref.rows.betaCrowding[col]);
    EXPECT_EQ(p.betaCatch, pref.rows.betaCatch[col]);
    EXPECT_EQ(p.betaSize, pref.rows.betaSize[col]);
  }
  // Spot values straight from the tables: Carp for Class2, Bream ("Other") for Class3.
  Management mixed;
  mixed.mixedClasses = true;
  auto carp = std::make_unique<AnglerGroup>();
  setUpGroup(*carp, 1, builtinProfileForRow(4).angling, mixed);
  EXPECT_EQ(carp->params.betaSize, 1.2755);
  EXPECT_EQ(carp->params.siteConstant, -1.0699);
  EXPECT_EQ(carp->params.catchability, 0.0036);
  EXPECT_EQ(carp->params.trophyLength, 80.0);
  Management single;
  single.mixedClasses = false;
  single.singleClass = 3;
  auto bream = std::make_unique<AnglerGroup>();
  setUpGroup(*bream, 0, builtinProfileForRow(8).angling, single);
  EXPECT_EQ(bream->params.betaRegulationSq, 3.4993);
  EXPECT_EQ(bream->params.costCoefficient, -1.5276);
  EXPECT_EQ(bream->params.bagDivisor, 4.0);
}

TEST(AnglerGroup, SetUpTwiceGivesTheSameGroup) {
  Management management;
  management.mixedClasses = true;
  auto once = std::make_unique<AnglerGroup>();
  auto twice = std::make_unique<AnglerGroup>();
  setUpGroup(*once, 2, builtinProfileForRow(3).angling, management);
  setUpGroup(*twice, 2, builtinProfileForRow(3).angling, management);
  setUpGroup(*twice, 2, builtinProfileForRow(3).angling, management);
  EXPECT_EQ(twice->classIndex, once->classIndex);
  EXPECT_EQ(twice->params.className, once->params.className);
  EXPECT_EQ(twice->params.betaCatch, once->params.betaCatch);
}

// A class outside the table cannot come from the driver's settings; it must not read past the table.
TEST(AnglerGroup, ClassOutsideTheTableGetsNoName) {
  Management management;
  management.mixedClasses = false;
  management.singleClass = 7;
  auto group = std::make_unique<AnglerGroup>();
  setUpGroup(*group, 0, builtinProfileForRow(0).angling, management);
  EXPECT_EQ(group->classIndex, 7);
  EXPECT_TRUE(group->params.className.empty());
  EXPECT_EQ(group->params.siteConstant, 0.0);
  EXPECT_EQ(group->params.catchability, 0.02);
}

}  // namespace
}  // namespace fennow
