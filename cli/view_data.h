// The data behind the views of a sweep (status-quo comparison, and the shapes the charts and CSV
// files take), computed from plain arrays. No CLI11 and no SVG here: the web explorer's server
// links this module to serve the same numbers as JSON or CSV.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace fennow_cli::views {

inline constexpr int kLevelCount = 11;
using LevelArray = std::array<double, kLevelCount>;

// How far `value` lies from `reference`, in percent of the reference's magnitude:
// 100 x (value - reference) / |reference|, so a rise is positive also when the reference is negative
// (a net benefit below zero). Exactly 0 when the two are equal (both 0 included); NaN when either is
// NaN, or when the reference is 0 and the value is not.
double percentDifference(double value, double reference);

// One variable over the 11 levels, with each level's percent difference from the status-quo level.
struct ComparedVariable {
  std::string label;    // the table label, e.g. "Nd_lake", "WTPGeneric"
  LevelArray values{};
  LevelArray percent{};  // percentDifference(values[k], values[statusQuo])
};

// statusQuo is a level 0..10 (the caller checks it).
ComparedVariable compareWithStatusQuo(std::string label, const LevelArray& values, int statusQuo);

}  // namespace fennow_cli::views
