// The chart of a read-back as a self-contained SVG file: one panel per series, one line with point
// markers per repetition over the 11 levels, axis titles from the result table, ticks and a legend.
#pragma once

#include <string>

#include "results.h"

namespace fennow_cli {

// The SVG document for the results.
std::string svgChart(const ResultSet& results);

// Writes svgChart(results) to path; false when the file cannot be written.
bool writeSvgChart(const ResultSet& results, const std::string& path);

// Text with the five XML special characters escaped.
std::string xmlEscaped(const std::string& text);

}  // namespace fennow_cli
