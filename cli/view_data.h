// The data behind the views of a sweep: the status-quo comparison, the values of a table over the
// levels, the yearly trajectories as tidy CSV, and the grid of levels x repetitions, all read from an
// engine that has run a sweep. No CLI11 and no SVG here: the web explorer's server links this module
// to serve the same numbers as JSON or CSV.
//
// Numbering: the functions take scenarios 0..5 as the engine does; the CSV text numbers them 1..6 as
// `fennow run` numbers its series. Repetitions 0..3 and levels 0..10 as in the result tables' labels,
// years 1..150 as in the year loop.
#pragma once

#include <array>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "fennow/engine.h"

namespace fennow_cli::views {

inline constexpr int kLevelCount = FENNOW_LEVELS;
inline constexpr int kYearCount = FENNOW_SIMULATION_YEARS;
inline constexpr int kFirstAnglingYear = FENNOW_FIRST_ANGLING_YEAR;  // the years before it are the burn-in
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

// ---- A finished sweep ---------------------------------------------------------------------------

// What the views need to know of one scenario of the sweep.
struct ScenarioShape {
  fennow_scenario_info info{};
  fennow_lever_info lever{};     // the lever swept over the levels
  fennow_axis axis{};            // what the repetitions vary (name "" without repetitions)
  std::string axisUnit;          // the unit of the axis values ("" without repetitions)
  LevelArray leverValues{};      // the lever's value at each level, from the table's settings column
};

struct SweepShape {
  int scenarioType = 0;
  int repetitions = 1;
  std::vector<ScenarioShape> scenarios;
  std::vector<std::string> anglerClasses;  // class names of the angler groups in use, in group order
};

// The shape of the sweep the engine ran with `scenarioType`; nullopt when the engine has no results.
std::optional<SweepShape> sweepShape(const fennow_engine* engine, int scenarioType);

// The final output table labels of the sweep ("Nd_lake", ..., "WTPGeneric"), in the order it writes
// them.
std::vector<std::string> tableLabels(const fennow_engine* engine);

// A label as a user gives it, made a table label: a table label stands as it is; the name of an
// angler variable alone ("WTP") means that variable of the first angler group in use. nullopt when
// there is no such table; `accepted` then lists the labels there are.
std::optional<std::string> resolveTableLabel(const fennow_engine* engine, const SweepShape& shape,
                                             const std::string& label);

// The values of one table over the levels of one scenario and repetition; NaN when the label is not
// a table of the run.
LevelArray levelValues(const fennow_engine* engine, const std::string& label, int scenario, int repetition);

// The status-quo comparison of every repetition of `scenario` (or of every scenario with -1), one
// block per scenario and repetition.
struct ComparisonBlock {
  int scenario = 0;
  int repetition = 0;
  std::vector<ComparedVariable> variables;
};
std::vector<ComparisonBlock> compareSweep(const fennow_engine* engine, const SweepShape& shape,
                                          const std::vector<std::string>& labels, int statusQuo, int scenario);
// The default variables of the comparison: density, harvest, trophy catch and willingness to pay
// (of every angler group in use, given by class name in group order) and net benefit. `fennow
// compare` and the web explorer's comparison both use this list.
std::vector<std::string> defaultComparisonLabels(const std::vector<std::string>& anglerClasses);

// ---- Trajectories ------------------------------------------------------------------------------

// The trajectory column labels of the sweep, without "year": the catalogue's trajectory variables,
// the per-class ones once per angler group in use with the class name appended ("WTPGeneric").
std::vector<std::string> trajectoryLabels(const SweepShape& shape);
// The same for a user's label, like resolveTableLabel; nullopt when it is not a trajectory column.
std::optional<std::string> resolveTrajectoryLabel(const SweepShape& shape, const std::string& label);
// One column of a trajectory over the years 1..150 (NaN where a year has no value, and everywhere
// when the engine kept no trajectories or has no such column).
std::vector<double> trajectoryValues(const fennow_engine* engine, int scenario, int repetition, int level,
                                     const std::string& label);

// The trajectories as tidy comma-separated values: one row per scenario x repetition x level x year
// with the columns scenario (1..6), repetition, level, year, lever, lever_value, axis,
// axis_value and the trajectory columns. Numbers are the shortest text that reads back as the same
// double; an absent value is an empty field. False when the engine kept no trajectories.
bool writeTrajectoryCsv(const fennow_engine* engine, const SweepShape& shape, std::ostream& out);

// The shortest text that reads back as the same double; "" for NaN.
std::string csvNumber(double value);

}  // namespace fennow_cli::views
