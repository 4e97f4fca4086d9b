// The checks of a species profile: the built-in species pass clean; each broken profile is turned away
// with its own sentence naming the field; unusual but possible values give warnings.
#include "engine/profile_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <string>

#include "engine/profile_fields.h"
#include "engine/profile_io.h"

namespace fennow {
namespace {

// The result of builtinProfile is dereferenced without a test, so each code listed must have a
// profile; 10 is not in the list.
constexpr int32_t kCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13};

TEST(ProfileCheck, BuiltInSpeciesPassWithoutWarnings) {
  for (const int32_t code : kCodes) {
    SCOPED_TRACE(code);
    const ProfileReport report = checkProfile(*builtinProfile(code), true);
    // The message is evaluated only when the expectation fails, that is when the list has an
    // entry, so front() is not called on an empty one.
    EXPECT_TRUE(report.errors.empty()) << report.errors.front();
    EXPECT_TRUE(report.warnings.empty()) << report.warnings.front();
  }
}

// The setter returns a problem when it refuses, so false means the value was stored. It stores
// values outside the accepted range, such as a maxAge of 21, which leaves them for the profile
// check to find. A failed assertion returns from this helper only, not from the test that called
// it.
void set(SpeciesProfile& p, const char* key, double value) { ASSERT_FALSE(setProfileField(p, key, value)); }

TEST(ProfileCheck, EachBrokenProfileSaysWhichFieldAndWhy) {
  // Each case changes a valid profile in one place and holds a part of the sentence expected.
  // Texts that would go on with a computed number, such as the length the fastest fish reaches or
  // the year of the dry run, stop just before it.
  struct Case {
    std::function<void(SpeciesProfile&)> breakIt;
    std::string says;
  };
  // The NaN goes straight into the struct in its case below, without passing through the setter.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {[](SpeciesProfile& p) { set(p, "maxAge", 21); }, "biology.maxAge is 21, accepted a whole number 1 to 20"},
      {[](SpeciesProfile& p) { set(p, "maxAge", 0); }, "biology.maxAge is 0, accepted a whole number 1 to 20"},
      {[](SpeciesProfile& p) { set(p, "ageMaturation", 16); }, "biology.ageMaturation is 16, accepted 0 to maxAge (15)"},
      {[](SpeciesProfile& p) { set(p, "recruitLength", -0.5); }, "biology.recruitLength is -0.5, accepted above 0"},
      {[](SpeciesProfile& p) { set(p, "growthIncrement", 0); }, "biology.growthIncrement is 0, accepted above 0"},
      {[](SpeciesProfile& p) { set(p, "growthDensityCoef", -0.01); },
       "biology.growthDensityCoef is -0.01, accepted 0 or more"},
      {[](SpeciesProfile& p) { set(p, "lengthMax", -120); }, "biology.lengthMax is -120, accepted above 0"},
      {[](SpeciesProfile& p) { set(p, "weightA", 0); }, "biology.weightA is 0, accepted above 0"},
      {[](SpeciesProfile& p) { set(p, "weightB", -3); }, "biology.weightB is -3, accepted above 0"},
      {[](SpeciesProfile& p) { set(p, "gsi", 1.7); }, "biology.gsi is 1.7, accepted 0 to 1"},
      {[](SpeciesProfile& p) { set(p, "eggWeight", -0.005); }, "biology.eggWeight is -0.005, accepted above 0"},
      {[](SpeciesProfile& p) { set(p, "femaleFraction", 1.5); }, "biology.femaleFraction is 1.5, accepted 0 to 1"},
      {[](SpeciesProfile& p) { set(p, "srAlpha", 0); }, "biology.srAlpha is 0, accepted above 0"},
      {[](SpeciesProfile& p) { set(p, "srBeta", -1e-6); }, "biology.srBeta is -1e-06, accepted 0 or more"},
      {[](SpeciesProfile& p) { set(p, "naturalMortalityMultiplier", 0); },
       "biology.naturalMortalityMultiplier is 0, accepted above 0"},
      {[](SpeciesProfile& p) { set(p, "matIntercept", 600); },
       "biology.matIntercept is 600 with matSlope -3.25: no fish reaches the maturation length (growing into "
       "age 15 the fastest reaches "},
      {[](SpeciesProfile& p) { set(p, "naturalReproduction", 0); },
       "biology.l2Reference is 0, accepted above 0 in a lake without natural reproduction"},
      {[](SpeciesProfile& p) { set(p, "wildToStockedEggs", 2); }, "stocking.wildToStockedEggs is 2, accepted 0 to 1"},
      {[](SpeciesProfile& p) { set(p, "relSurvivalMature", 0); }, "stocking.relSurvivalMature is 0, accepted above 0"},
      {[](SpeciesProfile& p) { set(p, "costCoef", 0); }, "stocking.costCoef is 0, accepted above 0"},
      {[](SpeciesProfile& p) { set(p, "fryLength", -2); }, "stocking.fryLength is -2, accepted above 0"},
      {[](SpeciesProfile& p) { set(p, "adultAge", 17); }, "stocking.adultAge is 17, accepted 1 to maxAge (15)"},
      {[](SpeciesProfile& p) { set(p, "fingerlingMaxDensity", -58); },
       "stocking.fingerlingMaxDensity is -58, accepted 0 or more"},
      {[](SpeciesProfile& p) { set(p, "trophyLength", 0); }, "angling.trophyLength is 0, accepted above 0"},
      {[](SpeciesProfile& p) { set(p, "catchability", -0.02); }, "angling.catchability is -0.02, accepted 0 or more"},
      {[nan](SpeciesProfile& p) { p.angling.selectivitySlope = nan; },
       "angling.selectivitySlope is nan, accepted any finite number"},
      {[](SpeciesProfile& p) { p.name.clear(); }, "name is empty"},
      {[](SpeciesProfile& p) { set(p, "srAlpha", 1e-9); },
       "the dry run (150 years without anglers or stocking) leaves fewer than 1 fish per ha in the lake from year"},
  };
  // Collects the full sentences, so that two different faults answered with the same words are
  // caught. The two maxAge cases stay apart because the sentence quotes the value.
  std::set<std::string> sentences;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    // A fresh copy for each case keeps the faults from adding up. The expected texts depend on
    // this species: its maxAge of 15 makes 16 the first ageMaturation refused, and the
    // matIntercept case quotes its matSlope of -3.25.
    SpeciesProfile profile = *builtinProfile(5);
    c.breakIt(profile);
    const std::optional<std::string> error = profileError(profile);
    // Stops here when no error came back, since the lines below dereference it.
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(c.says), std::string::npos) << *error;
    EXPECT_TRUE(sentences.insert(*error).second) << "the same sentence twice: " << *error;
  }
}

TEST(ProfileCheck, UnusualValuesWarnButRun) {
  // The numbers in the warnings come from the built-in values of species 5. A growthIncrement of
  // 80 gives 3 x 80 = 240, and 240 / 413.8 means gsi x investmentFactor is about 0.58 there, so
  // changing either in the built-in profile changes the expected text.
  struct Case {
    std::function<void(SpeciesProfile&)> change;
    std::string warns;
  };
  const Case cases[] = {
      {[](SpeciesProfile& p) { set(p, "growthIncrement", 80); }, "L-infinity (3 x growthIncrement / (gsi x "
                                                                  "investmentFactor)) is 413.8 cm, usually 20 to 200 cm"},
      {[](SpeciesProfile& p) { set(p, "investmentFactor", 0.2); }, "K (ln(1 + gsi x investmentFactor / 3)) is 0.011"},
      {[](SpeciesProfile& p) { set(p, "weightB", 3.8); }, "biology.weightB is 3.8, usually 2.5 to 3.5"},
      {[](SpeciesProfile& p) { set(p, "catchability", 0.2); }, "angling.catchability is 0.2, usually 0.001 to 0.05"},
      {[](SpeciesProfile& p) { set(p, "naturalMortalityMultiplier", 2.5); },
       "biology.naturalMortalityMultiplier is 2.5, usually 0.5 to 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warns);
    SpeciesProfile profile = *builtinProfile(5);
    c.change(profile);
    const ProfileReport report = checkProfile(profile, false);
    // A warning alone must not turn a profile away, so the error list has to stay empty.
    EXPECT_TRUE(report.errors.empty()) << report.errors.front();
    // One change can raise several warnings: investmentFactor enters both K and L-infinity.
    // Joining them lets the expected text be found wherever it stands in the list.
    std::string all;
    for (const std::string& warning : report.warnings) all += warning + "\n";
    EXPECT_NE(all.find(c.warns), std::string::npos) << all;
  }
}

}  // namespace
}  // namespace fennow
