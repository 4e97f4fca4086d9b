/*
 * Checks how an angler group gets its class and coefficients, and what a yearly reset leaves in
 * place. resetGroup clears the results of the year and marks the class as unset but keeps params.
 * setUpGroup then picks the class column from the management and the group's index, and fills
 * params from the angling profile and the class table. When both are called, the reset has to come
 * first, because it would wipe the class index that the set-up writes. The values compared are
 * copied rather than computed, so the checks ask for exact equality.
 */
#include "angling/group_setup.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string_view>

#include "core/angler_tables.h"

namespace fennow {
namespace {

// Fields are first given non-zero values, so one that the reset skips keeps its old value and
// fails the check. The three catch cells lie in both tables and in ages and length groups far
// apart, which shows a reset that clears only part of a table.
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

  // The unset class is -1 and not 0, because 0 is a valid class index: the one named Generic.
  EXPECT_EQ(group->classIndex, -1);
  EXPECT_EQ(group->referenceUtility, 0.0);
  for (double v : {group->utility, group->participation, group->effort, group->bagFactor, group->meanLength,
                   group->termStocking, group->willingnessToPay, group->weightedWillingnessToPay}) {
    EXPECT_EQ(v, 0.0);
  }
  // Goes through all cells of both tables, not just the three filled above, and checks the ten
  // fields of each record.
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

// One management setting and the class index and class name expected for groups 0, 1 and 2 in that
// order.
struct Arrangement {
  const char* what;
  int32_t mixedClasses;
  int32_t singleClass;
  std::array<int32_t, 3> classes;
  std::array<std::string_view, 3> names;
};

// Without mixing, each group gets singleClass. With mixing, singleClass plays no part and group g
// gets class g + 1, so groups 0, 1 and 2 become Class1, Class2 and Class3 and Generic is not used.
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
      // Reset before set-up: in the reverse order classIndex would be back at -1 when it is
      // checked.
      resetGroup((*groups)[static_cast<std::size_t>(g)]);
      setUpGroup((*groups)[static_cast<std::size_t>(g)], g, builtinProfileForRow(0).angling, management);
    }
    // Checked in a second loop, after all groups are set up, so a set-up that wrote into a
    // neighbouring group would show here as well.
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
// The group takes its species constants from the profile it is given (not from a species table) and
// its coefficients from its class's column: a profile with its own values shows them in every group.
TEST(AnglerGroup, SetUpTakesTheProfilesConstantsAndItsClasssColumn) {
  SpeciesAngling own = builtinProfileForRow(0).angling;
  own.catchability = 0.0123;
  own.selectivitySlope = 0.77;
  own.selectivityMidFraction = 0.33;
  own.settings = SpeciesAnglingSettings{71.0, 2.5, 3.5, 45.0};
  // Each column gets a value that names it: column 2 holds 12 for betaSize and 22 for betaCatch. A
  // coefficient read from the wrong column, or from the wrong one of the two arrays, therefore
  // cannot match by chance.
  for (std::size_t k = 0; k < own.preference.betaSize.size(); ++k) {
    own.preference.betaSize[k] = 10.0 + static_cast<double>(k);
    own.preference.betaCatch[k] = 20.0 + static_cast<double>(k);
  }
  // column is the class column that the set-up must pick: singleClass without mixing, index + 1
  // with it. Case{1, 0, 1, 2} is group 1 of a mixed arrangement and reads column 2.
  struct Case { int32_t mixedClasses; int32_t singleClass; int32_t index; std::size_t column; };
  for (const Case& c : {Case{0, 0, 0, 0}, Case{0, 3, 0, 3}, Case{1, 0, 0, 1}, Case{1, 0, 1, 2}, Case{1, 0, 2, 3}}) {
    SCOPED_TRACE(::testing::Message() << "mix " << c.mixedClasses << " class " << c.singleClass << " group " << c.index);
    Management management;
    management.mixedClasses = c.mixedClasses;
    management.singleClass = c.singleClass;
    auto group = std::make_unique<AnglerGroup>();
    setUpGroup(*group, c.index, own, management);
    const AnglerParams& p = group->params;
    EXPECT_EQ(static_cast<std::size_t>(group->classIndex), c.column);
    EXPECT_EQ(p.catchability, 0.0123);
    EXPECT_EQ(p.selectivitySlope, 0.77);
    EXPECT_EQ(p.selectivityMidFraction, 0.33);
    EXPECT_EQ(p.trophyLength, 71.0);
    EXPECT_EQ(p.bagDivisor, 2.5);
    EXPECT_EQ(p.sizeDivisor, 3.5);
    EXPECT_EQ(p.regulationDivisor, 45.0);
    EXPECT_EQ(p.betaSize, 10.0 + static_cast<double>(c.column));
    EXPECT_EQ(p.betaCatch, 20.0 + static_cast<double>(c.column));
    // These two coefficients depend on the class alone. They come from the shared class table, so
    // the edited profile has no influence on them.
    EXPECT_EQ(p.siteConstant, kAnglerClassTable.siteConstant[c.column]);
    EXPECT_EQ(p.costCoefficient, kAnglerClassTable.costCoefficient[c.column]);
  }
  // Spot values of built-in species: Carp for Class2, Bream ("Other") for Class3.
  Management mixed;
  // With mixing on, index 1 leads to column 2, which is Class2.
  mixed.mixedClasses = true;
  auto carp = std::make_unique<AnglerGroup>();
  setUpGroup(*carp, 1, builtinProfileForRow(4).angling, mixed);
  EXPECT_EQ(carp->params.betaSize, 1.2755);
  EXPECT_EQ(carp->params.siteConstant, -1.0699);
  EXPECT_EQ(carp->params.catchability, 0.0036);
  EXPECT_EQ(carp->params.trophyLength, 80.0);
  Management single;
  single.mixedClasses = false;
  // With mixing off the group index has no influence, so group 0 gets column 3, which is Class3.
  single.singleClass = 3;
  auto bream = std::make_unique<AnglerGroup>();
  setUpGroup(*bream, 0, builtinProfileForRow(8).angling, single);
  EXPECT_EQ(bream->params.betaRegulationSq, 3.4993);
  EXPECT_EQ(bream->params.costCoefficient, -1.5276);
  EXPECT_EQ(bream->params.bagDivisor, 4.0);
}

// The set-up must assign and not accumulate: a second call with the same arguments, without a
// reset in between, has to leave the same class and coefficients as a single call.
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
  // The index 7 is stored as given, but no column is read for it: the name stays empty and the
  // class coefficient 0. The species constants do not depend on the class, so catchability still
  // comes from the profile.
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
