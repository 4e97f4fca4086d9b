// Converters from the values of a lake survey to the profile's fields: von Bertalanffy growth, a
// length-weight regression and the length at 50 % maturity. Each says which fields it set and what it
// assumed, in lines for a person.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/species_profile.h"

namespace fennow {

enum class LogBase { Log10, Natural, None };  // None: a is the coefficient itself (W = a x L^b)
enum class LengthUnit { Millimetre, Centimetre };

struct SurveyValues {
  std::optional<double> linf;  // von Bertalanffy L-infinity, cm
  std::optional<double> k;     // von Bertalanffy K, per year
  std::optional<double> lwA;   // length-weight regression log(W) = a + b log(L), W in g
  std::optional<double> lwB;
  LogBase lwBase = LogBase::Log10;
  LengthUnit lwLength = LengthUnit::Centimetre;
  std::optional<double> l50;   // length at which half the fish are mature, cm
};

// Sets the fields the survey values give: growthIncrement and investmentFactor from L-infinity and K
// (the model's mature step L' = 3(L + h)/(g + 3) has L-infinity = 3h/g and K = ln(1 + g/3)), weightA
// and weightB from the regression, matSlope, matIntercept and ageMaturation from L50. Nothing and a
// line per field set or assumption in notes; a sentence when the values cannot be used (a value
// missing from a pair, L-infinity or K not above 0), and then the profile is unchanged.
std::optional<std::string> applySurvey(SpeciesProfile& profile, const SurveyValues& survey,
                                       std::vector<std::string>& notes);

}  // namespace fennow
