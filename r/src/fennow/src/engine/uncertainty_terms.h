// The terms of an uncertainty description as one table: the distributions a profile field may take,
// the recruitment process error, and the bounds of the numbers they take. The reader checks against
// these bounds and the catalogue call gives the same table to hosts that help a user write one.
#pragma once

#include <array>
#include <limits>
#include <string_view>

namespace fennow {

struct UncertaintyTerm {
  std::string_view name;      // "lognormal"; "recruitment"
  std::string_view members;   // what it takes, comma-separated
  std::string_view required;  // which of them it needs
  std::string_view words;
};

inline constexpr std::array<UncertaintyTerm, 4> kUncertaintyTerms{{
    {"uniform", "lower,upper", "lower,upper", "any value between lower and upper, each as likely"},
    {"normal", "mean,cv,lower,upper", "cv",
     "normal around mean (the profile's value unless given) with standard deviation cv x mean, redrawn outside "
     "lower..upper (the field's accepted range unless given)"},
    {"lognormal", "mean,cv,lower,upper", "cv",
     "lognormal with mean (the profile's value unless given) and coefficient of variation cv, redrawn outside "
     "lower..upper (the field's accepted range unless given)"},
    {"recruitment", "sd,autocorrelation", "",
     "a lognormal deviation of each angling year's recruits with mean 1: the standard deviation of its logarithm "
     "and its lag-1 autocorrelation"},
}};

struct UncertaintyNumber {
  std::string_view name;  // "cv"; "recruitment.sd"
  double minimum;
  double maximum;
  bool minimumExcluded;
  bool maximumExcluded;
  double neutral;         // the value that adds no spread (NaN: none)
  std::string_view accepted;
  std::string_view words;
};

inline constexpr std::array<UncertaintyNumber, 3> kUncertaintyNumbers{{
    {"cv", 0.0, 10.0, false, false, 0.0, "0 to 10", "coefficient of variation: standard deviation over mean"},
    {"recruitment.sd", 0.0, 2.0, false, false, 0.0, "0 to 2", "standard deviation of the log recruitment deviation"},
    {"recruitment.autocorrelation", -1.0, 1.0, true, true, 0.0, "above -1 and below 1",
     "lag-1 autocorrelation of the log recruitment deviation"},
}};

inline constexpr const UncertaintyNumber& uncertaintyNumber(std::string_view name) {
  for (const UncertaintyNumber& number : kUncertaintyNumbers) {
    if (number.name == name) return number;
  }
  return kUncertaintyNumbers[0];
}

inline constexpr bool accepts(const UncertaintyNumber& number, double value) {
  const bool aboveMinimum = number.minimumExcluded ? value > number.minimum : value >= number.minimum;
  const bool belowMaximum = number.maximumExcluded ? value < number.maximum : value <= number.maximum;
  return aboveMinimum && belowMaximum;
}

}  // namespace fennow
