// Spot checks of the built-in angler tables that would catch a shifted row, column or record.
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "core/angler_tables.h"

namespace fennow {
namespace {

TEST(AnglerClassTable, NamesAndPerClassCoefficients) {
  // This order fixes the meaning of each column in the per-class rows: index 0 is Generic, index 3
  // is Class3. Moving a name without moving its coefficients would give a class the behaviour of
  // another.
  EXPECT_EQ(kAnglerClassNames, (std::array<std::string_view, 4>{"Generic", "Class1", "Class2", "Class3"}));
  const AnglerClassTable& t = anglerClassTable();
  // Exact equality works for these decimals because the same literal gives the same double in the
  // table and in the test.
  EXPECT_EQ(t.siteConstant, (PerClass{-0.6804, -0.1719, -1.0699, -1.2338}));
  EXPECT_EQ(t.alternative1Utility, (PerClass{0.4343, 0.3868, 0.032, 1.8966}));
  EXPECT_EQ(t.alternative2Utility, (PerClass{0.2461, -0.2149, 1.0379, -0.6628}));
  EXPECT_EQ(t.extraConstant, (PerClass{0.0663, 0.0973, -0.0106, -0.017}));
  EXPECT_EQ(t.costCoefficient, (PerClass{-0.5212, -0.3788, -0.9681, -1.5276}));
}

// These values hold for the four classes alike. A change to one of them also moves results
// expected in the utility tests, such as the smoothing of 0.5 or the cost divisor that turns a
// licence cost of 50 into 0.5.
TEST(AnglerClassTable, SharedScalars) {
  const AnglerClassTable& t = anglerClassTable();
  EXPECT_EQ(t.outOfRangeKeepFraction, 0.0);
  EXPECT_EQ(t.bagAllowance, 0.0);
  EXPECT_EQ(t.releaseMortality, 0.05);
  EXPECT_EQ(t.harvestScale, 1.0);
  EXPECT_EQ(t.countLimit, 1000.0);
  EXPECT_EQ(t.participationSmoothing, 0.5);
  EXPECT_EQ(t.lakeChoiceWeight, 3.0);
  EXPECT_EQ(t.crowdingScale, 10.0);
  EXPECT_EQ(t.costDivisor, 100.0);
}

TEST(SpeciesPreference, EachSpeciesGetsItsRecordAndPerchRoachBreamShareOther) {
  // Nine species map to seven records; indices 2, 7 and 8 lead to the same one.
  const std::array<std::string_view, kSpeciesCount> expected{"Pike", "Zander", "Other", "Brown", "Carp",
                                                             "Rainbow", "Eel", "Other", "Other"};
  for (int32_t i = 0; i < kSpeciesCount; ++i) {
    SCOPED_TRACE(kSpeciesTable[static_cast<std::size_t>(i)].name);
    EXPECT_EQ(speciesPreferenceFor(i).name, expected[static_cast<std::size_t>(i)]);
  }
  // Comparing addresses proves that it is one shared record; copies with equal contents would pass
  // the name check above but could drift apart later.
  EXPECT_EQ(&speciesPreferenceFor(2), &speciesPreferenceFor(7));
  EXPECT_EQ(&speciesPreferenceFor(2), &speciesPreferenceFor(8));
}

TEST(SpeciesPreference, SpeciesConstantsDifferOnlyInCatchability) {
  struct Case {
    std::string_view name;
    double catchability;
  };
  // Listed in the order of the records, which is not the order of the species: Brown is record 2
  // but species 3, and Other comes last. Code that holds a species index has to go through
  // speciesPreferenceFor.
  const std::array<Case, 7> expected{{{"Pike", 0.02}, {"Zander", 0.02}, {"Brown", 0.02},
                                      {"Carp", 0.0036}, {"Rainbow", 0.0134}, {"Eel", 0.02},
                                      {"Other", 0.02}}};
  for (std::size_t r = 0; r < expected.size(); ++r) {
    const SpeciesPreference& p = kSpeciesPreferences[r];
    SCOPED_TRACE(expected[r].name);
    EXPECT_EQ(p.name, expected[r].name);
    EXPECT_EQ(p.selectivitySlope, 0.3);
    EXPECT_EQ(p.selectivityMidFraction, 0.18);
    EXPECT_EQ(p.catchability, expected[r].catchability);
  }
}

// The first and last coefficient rows of every record, and every row of one record: a row or
// column out of place changes at least one of these.
TEST(SpeciesPreference, CoefficientRowsPerRecordAndClass) {
  struct Case {
    int32_t speciesIndex;
    PerClass betaRegulation;
    PerClass betaSize;
  };
  // One species for each of the seven records. Species 8 stands for Other, so 2 and 7 are left
  // out.
  for (const Case& c : {Case{0, {0.512, 0.5138, 0.1927, 1.3686}, {1.2338, 1.1396, 1.4082, 2.1521}},
                        Case{1, {0.4477, 0.166, 0.3031, 2.9545}, {1.3446, 1.2373, 1.5051, 2.3053}},
                        Case{3, {0.7388, 0.352, 2.7108, 2.8549}, {1.4112, 1.3717, 1.5134, 2.277}},
                        Case{4, {0.3343, 0.3707, 0.4159, -0.2945}, {1.224, 1.1052, 1.2755, 2.5315}},
                        Case{5, {0.6914, 0.6704, 1.2754, -0.459}, {1.3819, 1.307, 1.3047, 2.7781}},
                        Case{6, {0.7967, 0.6725, 1.4456, 1.2897}, {1.2446, 1.2404, 1.2473, 2.1168}},
                        Case{8, {-0.0462, 0.1395, -1.1708, -1.0775}, {1.3635, 1.2863, 1.6561, 2.2914}}}) {
    SCOPED_TRACE(c.speciesIndex);
    const SpeciesPreference& p = speciesPreferenceFor(c.speciesIndex);
    EXPECT_EQ(p.rows.betaRegulation, c.betaRegulation);
    EXPECT_EQ(p.rows.betaSize, c.betaSize);
  }

  // The nine rows of one record in full. Neighbouring rows such as the regulation term and its
  // square have different values, so two rows swapped inside the record show up here even where
  // the first and last row are right.
  const SpeciesPreference::Rows& brown = speciesPreferenceFor(3).rows;
  EXPECT_EQ(brown.betaRegulation, (PerClass{0.7388, 0.352, 2.7108, 2.8549}));
  EXPECT_EQ(brown.betaRegulationSq, (PerClass{-1.6667, -0.8487, -6.0168, -7.5742}));
  EXPECT_EQ(brown.betaBag, (PerClass{-0.0019, -0.007, -0.0115, 0.0646}));
  EXPECT_EQ(brown.betaTrophy, (PerClass{0.015, 0.015, 0.0222, -0.0262}));
  EXPECT_EQ(brown.betaStocking, (PerClass{0.1347, 0.0256, 0.0997, 0.6411}));
  EXPECT_EQ(brown.betaWildShare, (PerClass{-0.0573, -0.015, -0.1499, -0.0586}));
  EXPECT_EQ(brown.betaCrowding, (PerClass{-0.0431, -0.0379, -0.0585, -0.0903}));
  EXPECT_EQ(brown.betaCatch, (PerClass{0.1875, 0.1306, 0.2826, 0.5279}));
  EXPECT_EQ(brown.betaSize, (PerClass{1.4112, 1.3717, 1.5134, 2.277}));

  // A few middle rows of other records.
  EXPECT_EQ(speciesPreferenceFor(0).rows.betaWildShare, (PerClass{0.0567, 0.0741, 0.0396, -0.2135}));
  EXPECT_EQ(speciesPreferenceFor(5).rows.betaRegulationSq, (PerClass{-1.6102, -1.6664, -2.2003, 0.5141}));
  EXPECT_EQ(speciesPreferenceFor(6).rows.betaCrowding, (PerClass{-0.026, -0.0225, -0.0487, -0.0592}));
  // Reached through species 7, this is the Other record again, whose first and last rows were
  // checked through species 8.
  EXPECT_EQ(speciesPreferenceFor(7).rows.betaCatch, (PerClass{0.1303, 0.1298, 0.0458, 0.336}));
}

TEST(SpeciesAnglingSettings, TrophyLengthAndDivisorsPerSpecies) {
  struct Case {
    double trophyLength;
    double bagDivisor;
  };
  // Settings are kept per species, in species order, unlike the preference records. Species 2, 7
  // and 8 share their coefficients but keep trophy lengths of 40, 35 and 60, and they are the ones
  // with a bag divisor of 4.
  const std::array<Case, kSpeciesCount> expected{
      {{100, 1}, {80, 1}, {40, 4}, {60, 1}, {80, 1}, {60, 1}, {80, 1}, {35, 4}, {60, 4}}};
  for (int32_t i = 0; i < kSpeciesCount; ++i) {
    SCOPED_TRACE(kSpeciesTable[static_cast<std::size_t>(i)].name);
    const SpeciesAnglingSettings& s = speciesAnglingSettingsFor(i);
    EXPECT_EQ(s.trophyLength, expected[static_cast<std::size_t>(i)].trophyLength);
    EXPECT_EQ(s.bagDivisor, expected[static_cast<std::size_t>(i)].bagDivisor);
    // A divisor of 1 leaves lengths unscaled in the size term, while 100 brings the protected
    // length range to about 1: a range of 75 becomes 0.75.
    EXPECT_EQ(s.sizeDivisor, 1.0);
    EXPECT_EQ(s.regulationDivisor, 100.0);
  }
}

}  // namespace
}  // namespace fennow
