// The charts of the command-line host, each built as a chart::Page from the data it shows.
#pragma once

#include "chart.h"
#include "results.h"

namespace fennow_cli {

// The chart of a read-back: one panel per series, one line with point markers per repetition over
// the 11 levels, axis titles from the result table and a legend of the repetitions.
chart::Page resultsPage(const ResultSet& results);

}  // namespace fennow_cli
