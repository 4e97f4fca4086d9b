// The converters from survey values: each round trip gives back the survey's values, and the notes
// name every field set.
#include "engine/profile_survey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/profile_check.h"

namespace fennow {
namespace {

// Feeds survey figures through applySurvey into copies of built-in species profiles and checks the
// biology fields that come out. Growth, length-weight and maturity figures each have a test, and a
// last test covers refused input. The converter signals success by returning no problem, so the
// tests look at that result before they read the profile. Where the notes are searched, this
// helper joins them first, so that a text is found whichever line it stands on.
std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

TEST(SurveyConverters, VonBertalanffyGrowthComesBackFromTheProfile) {
  struct Case { int32_t code; double linf; double k; };
  for (const Case& c : {Case{5, 118.0, 0.21}, Case{3, 32.5, 0.35}, Case{8, 210.0, 0.04}, Case{1, 95.0, 0.9}}) {
    SCOPED_TRACE(c.linf);
    // A fresh copy for each case, so the built-in profile stays unchanged for the gsi comparison
    // below.
    SpeciesProfile profile = *builtinProfile(c.code);
    std::vector<std::string> notes;
    SurveyValues survey;
    survey.linf = c.linf;
    survey.k = c.k;
    ASSERT_FALSE(applySurvey(profile, survey, notes));
    EXPECT_NEAR(asymptoticLength(profile), c.linf, 1e-12 * c.linf);
    EXPECT_NEAR(growthRateK(profile), c.k, 1e-14);
    // The two survey values are met by changing other growth fields; gsi keeps its built-in value,
    // and the notes must say it was assumed.
    EXPECT_EQ(profile.biology.gsi, builtinProfile(c.code)->biology.gsi);
    const std::string all = joined(notes);
    EXPECT_NE(all.find("set growthIncrement"), std::string::npos) << all;
    EXPECT_NE(all.find("assumed gsi"), std::string::npos) << all;
  }
  // The built-in growth read as L-infinity and K converts back to the built-in fields.
  const SpeciesProfile pike = *builtinProfile(5);
  SpeciesProfile again = pike;
  std::vector<std::string> notes;
  SurveyValues survey;
  survey.linf = asymptoticLength(pike);
  survey.k = growthRateK(pike);
  ASSERT_FALSE(applySurvey(again, survey, notes));
  EXPECT_NEAR(again.biology.growthIncrement, pike.biology.growthIncrement, 1e-12);
  EXPECT_NEAR(again.biology.investmentFactor, pike.biology.investmentFactor, 1e-12);
}

TEST(SurveyConverters, LengthWeightRegressionsInEveryFormGiveTheSameWeights) {
  const double A = 0.0048;  // g per cm^b
  const double B = 3.059;
  struct Case { LogBase base; LengthUnit unit; double a; };
  // Lengths in mm are ten times those in cm, so a shrinks by 10^b: 0.0048 / 10^3.059 is about
  // 4.19e-6.
  const double mmA = A / std::pow(10.0, B);  // the same relation on lengths in mm
  const Case cases[] = {
      {LogBase::Log10, LengthUnit::Centimetre, std::log10(A)},
      {LogBase::Natural, LengthUnit::Centimetre, std::log(A)},
      {LogBase::Log10, LengthUnit::Millimetre, std::log10(mmA)},
      {LogBase::Natural, LengthUnit::Millimetre, std::log(mmA)},
      {LogBase::None, LengthUnit::Centimetre, A},
      {LogBase::None, LengthUnit::Millimetre, mmA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    SpeciesProfile profile = *builtinProfile(9);
    std::vector<std::string> notes;
    SurveyValues survey;
    survey.lwA = c.a;
    survey.lwB = B;
    survey.lwBase = c.base;
    survey.lwLength = c.unit;
    ASSERT_FALSE(applySurvey(profile, survey, notes));
    EXPECT_NEAR(profile.biology.weightA, A, 1e-13);
    // Exact, unlike weightA: the exponent is the same in either length unit and any log base, so
    // it must pass through unconverted.
    EXPECT_EQ(profile.biology.weightB, B);
    // A 600 mm fish weighs the same by the regression and by the profile.
    const double lengthInUnit = c.unit == LengthUnit::Millimetre ? 600.0 : 60.0;
    // Each form is evaluated in its own unit and base; all six give about 1320 g for this fish.
    const double byRegression = c.base == LogBase::Log10     ? std::pow(10.0, c.a + B * std::log10(lengthInUnit))
                                : c.base == LogBase::Natural ? std::exp(c.a + B * std::log(lengthInUnit))
                                                             : c.a * std::pow(lengthInUnit, B);
    EXPECT_NEAR(profile.biology.weightA * std::pow(60.0, B), byRegression, 1e-9 * byRegression);
    EXPECT_NE(joined(notes).find("set weightA"), std::string::npos);
  }
}

TEST(SurveyConverters, LengthAtHalfMaturityIsTheThresholdAtEveryAge) {
  SpeciesProfile profile = *builtinProfile(5);
  std::vector<std::string> notes;
  SurveyValues survey;
  survey.l50 = 45.5;
  ASSERT_FALSE(applySurvey(profile, survey, notes));
  // The same threshold at ages 1 to maxAge needs a flat line: slope 0 and intercept 45.5.
  for (int32_t a = 0; a < profile.biology.maxAge; ++a) {
    EXPECT_EQ(profile.biology.matSlope * (a + 1) + profile.biology.matIntercept, 45.5);
  }
  // Pike grow 24 cm a year from 0.8 cm: 24.8 cm at age 1, 48.8 cm at age 2.
  EXPECT_EQ(profile.biology.ageMaturation, 2);
  // 45.5 cm lies between 24.8 and 48.8, so age 2 is the first at which the fish has reached it.
  EXPECT_NE(joined(notes).find("set ageMaturation 2 years"), std::string::npos) << joined(notes);
  EXPECT_TRUE(checkProfile(profile, true).errors.empty());
}

TEST(SurveyConverters, ValuesThatCannotBeUsedLeaveTheProfileAlone) {
  struct Case { SurveyValues survey; std::string says; };
  SurveyValues onlyLinf;
  onlyLinf.linf = 100.0;
  SurveyValues negativeK;
  negativeK.linf = 100.0;
  negativeK.k = -0.2;
  SurveyValues onlyB;
  onlyB.lwB = 3.0;
  SurveyValues zeroL50;
  zeroL50.l50 = 0.0;
  SurveyValues badCoefficient;
  badCoefficient.lwA = -0.01;
  badCoefficient.lwB = 3.0;
  // Without a log base the coefficient itself must be above 0; as a logarithm a negative value is
  // normal, such as log10(0.0048), about -2.32.
  badCoefficient.lwBase = LogBase::None;
  for (const Case& c : {Case{onlyLinf, "k is missing: linf and k are given together"},
                        Case{negativeK, "k is -0.2, accepted a rate per year above 0"},
                        Case{onlyB, "lw_a is missing"}, Case{zeroL50, "l50 is 0, accepted a length in cm above 0"},
                        Case{badCoefficient, "lw_a is -0.01, accepted a coefficient above 0"}}) {
    SCOPED_TRACE(c.says);
    SpeciesProfile profile = *builtinProfile(5);
    std::vector<std::string> notes;
    const auto problem = applySurvey(profile, c.survey, notes);
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find(c.says), std::string::npos) << *problem;
    // Refusal is all or nothing: with linf 100 and k -0.2, the valid linf must not have been
    // written either.
    EXPECT_EQ(profile.biology, builtinProfile(5)->biology);
    EXPECT_TRUE(notes.empty());
  }
}

}  // namespace
}  // namespace fennow
