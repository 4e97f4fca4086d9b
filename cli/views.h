// The charts of the command-line host, each built as a chart::Page from the data it shows: the
// read-back of `fennow run`/`read`, and the views of a sweep run in memory (trajectories, trade-off,
// grid of levels x repetitions).
#pragma once

#include <string>
#include <vector>

#include "chart.h"
#include "fennow/engine.h"
#include "results.h"
#include "view_data.h"

namespace fennow_cli {

// The chart of a read-back: one panel per series, one line with point markers per repetition over
// the 11 levels, axis titles from the result table and a legend of the repetitions.
chart::Page resultsPage(const ResultSet& results);

// What every view's title says about the sweep.
struct ViewContext {
  std::string species;   // "Pike"
  std::string settings;  // "scenario type 0, 5 licences per ha, Generic anglers"
};

// A table or trajectory label with what it measures: "Nd_lake (fish density, fish per ha)".
std::string variableTitle(const std::string& label);
// The catalogue's words before their explanation, with the unit, for an axis: "fish density (fish per ha)".
std::string variableAxisTitle(const std::string& label);
// The catalogue's words and unit of a table or trajectory label, for a chart's title.
std::string chartTitle(const std::string& label);
// "Scenario 1: upper size limit sweep".
std::string scenarioTitle(const views::SweepShape& shape, int scenario);
// What repetition r of a scenario holds: "fry stocking 158.7 fish per ha"; "" without repetitions.
std::string repetitionWords(const views::SweepShape& shape, int scenario, int repetition);
// A lever value with its unit: "48 cm".
std::string leverValueWords(const views::ScenarioShape& scenario, int level);

// One panel per repetition of the scenario: one line per level over the years 1..150, the burn-in
// shaded, year 101 marked, a legend of the lever values. All panels share the y axis.
chart::Page trajectoryPage(const fennow_engine* engine, const views::SweepShape& shape, const ViewContext& context,
                           const std::string& label, int scenario);

// A scatter of two table variables over the levels, each marker labelled with the lever value and
// the status-quo level ringed. Without repetitions one panel with a series per scenario; with
// repetitions a panel per scenario with a series per repetition. scenario -1: all scenarios.
chart::Page tradeoffPage(const fennow_engine* engine, const views::SweepShape& shape, const ViewContext& context,
                         const std::string& xLabel, const std::string& yLabel, int scenario, int statusQuo);

// A heat map per scenario of one table variable over level (columns) x repetition (rows), each cell
// with its value. scenario -1: all scenarios.
chart::Page gridPage(const fennow_engine* engine, const views::SweepShape& shape, const ViewContext& context,
                     const std::string& label, int scenario);

// The comparison with the status quo: a panel per scenario and variable, each on its own scale, the
// variable over the lever's values with a line per repetition and the status-quo level ringed.
chart::Page levelComparisonPage(const views::SweepShape& shape, const ViewContext& context,
                                const std::vector<views::ComparisonBlock>& blocks, int statusQuo);

}  // namespace fennow_cli
