// setParams and setParam: every value stored unchecked, the angler class remapped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "host/settings_calls.h"
#include "engine/model.h"

namespace fennow {
namespace {

// Stores a distinct value in every field (none in its accepted range), so a swapped or dropped
// argument shows.
void storeDistinct(RunSettings& s, int32_t anglerClass) {
  // Apart from the licence density 2.5, each value is 100 plus its argument's position after `s`,
  // so a failed comparison shows which argument went astray. Position 13 is the class, left to the
  // caller because it is remapped on the way in.
  storeParams(s, 101, 2.5, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, anglerClass, 114, 115,
              116, 117, 118, 119, 120, 121);
}

// Leaves out `anglerClass`, since its stored value can differ from the argument; each test checks
// it separately.
void expectDistinctExceptClass(const RunSettings& s) {
  EXPECT_EQ(s.speciesCode, 101);
  EXPECT_EQ(s.licenceDensity, 2.5);
  EXPECT_EQ(s.scenarioType, 103);
  EXPECT_EQ(s.stockingIntervalIndex, 104);
  EXPECT_EQ(s.habitatDdSameIndex, 105);
  EXPECT_EQ(s.habitatSlopeSameIndex, 106);
  EXPECT_EQ(s.growthIndex, 107);
  EXPECT_EQ(s.survivalIndex, 108);
  EXPECT_EQ(s.classMix, 109);
  EXPECT_EQ(s.class1Percent, 110);
  EXPECT_EQ(s.class2Percent, 111);
  EXPECT_EQ(s.class3Percent, 112);
  EXPECT_EQ(s.outputVariable, 114);
  EXPECT_EQ(s.seriesCount, 115);
  // Comparing the whole array also catches two columns stored in the wrong order.
  EXPECT_EQ(s.seriesColumn, (std::array<int32_t, kSeriesColumns>{116, 117, 118, 119, 120, 121}));
}

TEST(SetParams, StoresEveryArgumentInItsFieldUnchecked) {
  auto model = std::make_unique<Model>();
  storeDistinct(model->settings, 113);
  expectDistinctExceptClass(model->settings);
  // 113 is none of -1, 2 and 3, so the remapping passes it through.
  EXPECT_EQ(model->settings.anglerClass, 113);
}

TEST(SetParams, ClassMinusOneKeepsTheClassWhileEverythingElseIsReplaced) {
  auto model = std::make_unique<Model>();
  RunSettings& s = model->settings;
  // The class argument is 2, which is stored as 3. Starting from 3 shows that a later -1 keeps the
  // stored number and does not swap it back to 2.
  storeParams(s, 5, 5.0, 0, 0, 2, 2, 2, 3, 0, 0, 0, 0, 2, 1, 1, 1, 1, 1, 1, 1, 1);
  ASSERT_EQ(s.anglerClass, 3);
  storeDistinct(s, -1);
  expectDistinctExceptClass(s);
  EXPECT_EQ(s.anglerClass, 3);
}

TEST(SetParams, NonFiniteLicenceDensityIsStoredAsItIs) {
  auto model = std::make_unique<Model>();
  RunSettings& s = model->settings;
  storeParams(s, 5, std::numeric_limits<double>::infinity(), 0, 0, 2, 2, 2, 3, 0, 0, 0, 0, 0, 1, 1, 1,
              1, 1, 1, 1, 1);
  EXPECT_EQ(s.licenceDensity, std::numeric_limits<double>::infinity());
  storeParams(s, 5, std::numeric_limits<double>::quiet_NaN(), 0, 0, 2, 2, 2, 3, 0, 0, 0, 0, 0, 1, 1, 1,
              1, 1, 1, 1, 1);
  // NaN compares unequal even to itself, so `EXPECT_EQ` could not confirm it.
  EXPECT_TRUE(std::isnan(s.licenceDensity));
}

TEST(AnglerClassRemapping, MinusOneKeepsTwoAndThreeSwapAnythingElseStored) {
  struct Case {
    int32_t stored;
    int32_t incoming;
    int32_t expected;
  };
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // The swap depends on the incoming class alone: 2 gives 3 whether 0 or 2 was stored. In every
  // case but the -1 ones the expected class differs from the stored one, so a call that stored
  // nothing would fail.
  for (const Case& c : {Case{0, -1, 0}, Case{3, -1, 3}, Case{7, -1, 7}, Case{1, 0, 0}, Case{0, 1, 1},
                        Case{0, 2, 3}, Case{2, 2, 3}, Case{0, 3, 2}, Case{3, 3, 2}, Case{0, 7, 7},
                        Case{2, 4, 4}, Case{3, -2, -2}, Case{1, kMin, kMin}, Case{1, kMax, kMax}}) {
    SCOPED_TRACE(testing::Message() << "stored " << c.stored << ", incoming " << c.incoming);
    EXPECT_EQ(remapAnglerClass(c.stored, c.incoming), c.expected);

    // Both calls apply the same remapping to the stored class.
    auto model = std::make_unique<Model>();
    RunSettings& s = model->settings;
    s.anglerClass = c.stored;
    storeParams(s, 5, 5.0, 0, 0, 2, 2, 2, 3, 0, 0, 0, 0, c.incoming, 1, 1, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(s.anglerClass, c.expected);
    // `storeParams` has already changed the class. Without this reset, a `storeParam` that did
    // nothing would still pass.
    s.anglerClass = c.stored;
    storeParam(s, -1, c.incoming);
    EXPECT_EQ(s.anglerClass, c.expected);
  }
}

TEST(SetParam, MinusOneMinusOneChangesNothing) {
  auto model = std::make_unique<Model>();
  RunSettings& s = model->settings;
  storeDistinct(s, 1);
  storeParam(s, -1, -1);
  expectDistinctExceptClass(s);
  EXPECT_EQ(s.anglerClass, 1);
}

TEST(SetParam, SwitchesTableAndClassThenOnlyTheClass) {
  auto model = std::make_unique<Model>();
  RunSettings& s = model->settings;
  storeParam(s, 5, 2);
  EXPECT_EQ(s.outputVariable, 5);
  EXPECT_EQ(s.anglerClass, 3);
  // Incoming 3 becomes 2, replacing the 3 that the first call made from 2, while -1 leaves the
  // output variable at 5.
  storeParam(s, -1, 3);
  EXPECT_EQ(s.outputVariable, 5);
  EXPECT_EQ(s.anglerClass, 2);
}

TEST(SetParam, OnlyMinusOneKeepsTheOutputVariableAndNoOtherFieldChanges) {
  auto model = std::make_unique<Model>();
  RunSettings& s = model->settings;
  storeDistinct(s, 1);
  // -2 is stored like any other number; a check for negative values in place of -1 would fail
  // here.
  storeParam(s, -2, 0);
  EXPECT_EQ(s.outputVariable, -2);
  EXPECT_EQ(s.anglerClass, 0);
  // Zero is a real output variable, not a request to keep the old one.
  storeParam(s, 0, -1);
  EXPECT_EQ(s.outputVariable, 0);
  EXPECT_EQ(s.anglerClass, 0);
  // Everything but the two fields is as storeDistinct left it.
  s.outputVariable = 114;
  expectDistinctExceptClass(s);
}

}  // namespace
}  // namespace fennow
