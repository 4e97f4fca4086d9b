/*
 * Turns survey measurements into profile fields and explains in notes what was set. applySurvey
 * first tests the values it was given and returns a sentence at the first problem, before anything
 * is written, so a refusal leaves both profile and notes as they were. Then come three independent
 * optional blocks: growth, weight, maturity. Their order matters once: the maturity block reads
 * growthIncrement, which the growth block may just have replaced.
 */
#include "engine/profile_survey.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/exact_math.h"
#include "engine/profile_fields.h"

namespace fennow {

namespace {

std::string text(double value) { return profileNumberText(value); }

// Four significant digits, for the notes only.
std::string rounded(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4g", value);
  return buffer;
}

// Both given or both absent is fine; with one alone, the sentence names the absent one. Once this
// has passed, testing linf or lwA is enough to know that its partner k or lwB holds a value too.
std::optional<std::string> pairProblem(const char* first, const std::optional<double>& a, const char* second,
                                       const std::optional<double>& b) {
  if (a.has_value() == b.has_value()) return std::nullopt;
  return std::string(a ? second : first) + " is missing: " + first + " and " + second + " are given together";
}

}  // namespace

std::optional<std::string> applySurvey(SpeciesProfile& profile, const SurveyValues& survey,
                                       std::vector<std::string>& notes) {
  if (auto p = pairProblem("linf", survey.linf, "k", survey.k)) return p;
  if (auto p = pairProblem("lw_a", survey.lwA, "lw_b", survey.lwB)) return p;
  // Written as a negated "above 0" so that NaN, for which every comparison is false, is refused
  // along with zero and negatives.
  if (survey.linf && !(*survey.linf > 0.0 && std::isfinite(*survey.linf))) {
    return "linf is " + text(*survey.linf) + ", accepted a length in cm above 0";
  }
  if (survey.k && !(*survey.k > 0.0 && std::isfinite(*survey.k))) {
    return "k is " + text(*survey.k) + ", accepted a rate per year above 0";
  }
  if (survey.lwA && !std::isfinite(*survey.lwA)) return "lw_a is " + text(*survey.lwA) + ", accepted a finite number";
  if (survey.lwB && !(*survey.lwB > 0.0 && std::isfinite(*survey.lwB))) {
    return "lw_b is " + text(*survey.lwB) + ", accepted an exponent above 0";
  }
  // In a log form a is an intercept and may well be negative, as -5 stands for 0.00001 in log10.
  // Only a plain coefficient has to be above 0 itself.
  if (survey.lwA && survey.lwBase == LogBase::None && !(*survey.lwA > 0.0)) {
    return "lw_a is " + text(*survey.lwA) + ", accepted a coefficient above 0 (or give the regression's log form)";
  }
  if (survey.l50 && !(*survey.l50 > 0.0 && std::isfinite(*survey.l50))) {
    return "l50 is " + text(*survey.l50) + ", accepted a length in cm above 0";
  }

  SpeciesBiology& b = profile.biology;
  // The last refusal, still ahead of the first write; investmentFactor below divides by gsi.
  if (survey.linf && !(b.gsi > 0.0)) {
    return "gsi is " + text(b.gsi) + ": growth from L-infinity and K needs a gonad share above 0 in the profile";
  }
  const std::string source = profile.basedOn.empty() ? std::string("the profile") : profile.basedOn;
  if (survey.linf) {
    // K = ln(1 + g/3) gives g; L-infinity = 3h/g gives h. The gonad share gsi is fecundity and stays.
    const double g = 3.0 * (math::exp(*survey.k) - 1.0);
    // For L-infinity 60 and K 0.2, g is 3 x (1.2214 - 1) = 0.664 and the increment 60 x 0.664 / 3
    // = 13.28 cm; with gsi 0.1 the factor becomes 6.64.
    b.growthIncrement = *survey.linf * g / 3.0;
    b.investmentFactor = g / b.gsi;
    notes.push_back("set growthIncrement " + text(b.growthIncrement) + " cm per year and investmentFactor " +
                    text(b.investmentFactor) + " from L-infinity " + text(*survey.linf) + " cm and K " +
                    text(*survey.k) + " per year (reproductive investment g = " + rounded(g) + ")");
    notes.push_back("assumed gsi " + text(b.gsi) + " of " + source +
                    " (it sets the eggs as well); von Bertalanffy t0 plays no part: every fish starts at "
                    "recruitLength " + text(b.recruitLength) + " cm");
  }
  if (survey.lwA) {
    const double coefficient = survey.lwBase == LogBase::Log10     ? math::pow(10.0, *survey.lwA)
                               : survey.lwBase == LogBase::Natural ? math::exp(*survey.lwA)
                                                                   : *survey.lwA;
    // W = c x (10 L_cm)^b for a regression on lengths in mm.
    b.weightA = survey.lwLength == LengthUnit::Millimetre ? coefficient * math::pow(10.0, *survey.lwB) : coefficient;
    // The exponent is the same for mm and cm; only the coefficient changes. With log10 a = -5 and
    // b = 3 in mm, weightA is 0.00001 x 1000 = 0.01.
    b.weightB = *survey.lwB;
    const char* form = survey.lwBase == LogBase::Log10     ? "log10(W) = a + b log10(L)"
                       : survey.lwBase == LogBase::Natural ? "ln(W) = a + b ln(L)"
                                                           : "W = a L^b";
    notes.push_back("set weightA " + text(b.weightA) + " and weightB " + text(b.weightB) + " from " + form +
                    " with a = " + text(*survey.lwA) + ", b = " + text(*survey.lwB) + ", L in " +
                    (survey.lwLength == LengthUnit::Millimetre ? "mm" : "cm") + ", W in g");
  }
  if (survey.l50) {
    // A fish matures when it reaches L50 at any age; the nominal age is the one at which a fish of the
    // median length group, at no density, first reaches it.
    b.matSlope = 0.0;
    b.matIntercept = *survey.l50;
    // Starts at maxAge, which therefore stands when no age in the loop reaches L50. From 5 cm at
    // 10 cm a year, an L50 of 32 gives 15, 25, 35 and so age 3.
    int32_t age = b.maxAge;
    for (int32_t a = 1; a <= b.maxAge; ++a) {
      if (b.recruitLength + a * b.growthIncrement >= *survey.l50) {
        age = a;
        break;
      }
    }
    b.ageMaturation = age;
    notes.push_back("set matSlope 0 and matIntercept " + text(*survey.l50) +
                    " cm: a fish matures when it reaches L50, at any age");
    notes.push_back("set ageMaturation " + std::to_string(age) + " years: the age at which a fish growing " +
                    text(b.growthIncrement) + " cm a year from " + text(b.recruitLength) + " cm first reaches L50");
  }
  return std::nullopt;
}

}  // namespace fennow
