// Charts as self-contained SVG documents: one module draws every chart of the command-line host.
//
// A Page holds panels laid out in a grid. An xy panel draws series as lines and/or markers over
// shared-style axes with nice ticks, with shaded x ranges (bands), vertical marker lines (rules),
// ringed points (highlights) and a legend to the right; a heat panel draws a grid of coloured cells,
// each with its value, and a colour scale. Colours come from palettes that stay apart for readers
// with colour-vision deficiencies (Okabe-Ito for categories, viridis for ordered values), and every
// categorical series also has its own marker shape.
//
// The elements carry classes so that tests and scripts can find them: g.panel (data-kind "xy" or
// "heat"), g.series (data-name), polyline.line, polygon.area, .point, text.point-label, circle.highlight,
// rect.band, line.rule, g.legend, rect.cell, text.cell-value, text.x-title, text.y-title.
// No CLI11 here: the web explorer's server may link this module.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fennow_cli::chart {

// Okabe-Ito colours, the ones that read best on white first.
inline constexpr std::array<std::string_view, 8> kCategorical{"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                                                              "#E69F00", "#56B4E9", "#000000", "#F0E442"};
std::string_view categoricalColour(std::size_t index);
// Viridis at t in [0, 1] (clamped), as "#rrggbb": dark purple at 0, yellow at 1.
std::string sequentialColour(double t);
// The colour of entry `index` of `count` ordered entries, on the part of viridis that reads on white.
std::string orderedColour(std::size_t index, std::size_t count);

enum class Marker { None, Circle, Square, Triangle, Diamond };
// The marker shape of categorical series `index`.
Marker categoricalMarker(std::size_t index);

struct Series {
  std::string name;                     // legend entry; empty: not in the legend
  std::vector<double> x;                // one per point
  std::vector<double> y;                // a NaN in x or y breaks the line and drops the point
  std::vector<std::string> pointLabels; // empty, or one text per point drawn beside its marker
  std::string colour = "#0072B2";
  Marker marker = Marker::Circle;
  bool line = true;
  double lineWidth = 2.0;
  std::vector<std::size_t> highlighted; // indices of points drawn with a ring
  // Non-empty (one per point): the series is an area shaded between lower and y, under every line.
  std::vector<double> lower;
  double fillOpacity = 0.25;
  bool dashed = false;                  // the line dashed
};

// A shaded range of x values, named in the legend.
struct Band {
  double from = 0.0;
  double to = 0.0;
  std::string label;
};

// A vertical dashed line at one x value, named in the legend.
struct Rule {
  double at = 0.0;
  std::string label;
};

struct HeatMap {
  std::vector<std::string> columns;  // column labels, left to right
  std::vector<std::string> rows;     // row labels, top to bottom
  std::vector<double> values;        // rows x columns, row-major; NaN: a grey cell marked "-"
  std::string scaleTitle;            // title of the colour scale
};

// An axis: its range and the step between ticks.
struct Axis {
  double low = 0.0;
  double high = 1.0;
  double step = 0.2;
  // The tick values from low to high, counted rather than summed so no rounding drift adds up.
  std::vector<double> ticks() const;
};

enum class PanelKind { Xy, Heat };

struct Panel {
  PanelKind kind = PanelKind::Xy;
  std::string title;
  std::string xTitle;
  std::string yTitle;
  std::string legendTitle;
  std::vector<Series> series;
  std::vector<Band> bands;
  std::vector<Rule> rules;
  std::string highlightName;       // legend entry for the ringed points
  bool yFromZero = true;           // start a positive y range at 0 when that costs less than half
  std::optional<Axis> xAxis;       // fixed x axis instead of one fitted to the data
  HeatMap heat;                    // for PanelKind::Heat
};

struct Page {
  std::string title;
  std::vector<std::string> notes;  // lines under the title
  std::vector<Panel> panels;
  std::size_t columns = 0;         // panels per row; 0: chosen from the count
  bool sharedY = false;            // every xy panel gets the same y axis
};

// A step of 1, 2 or 5 times a power of ten that gives about `intervals` intervals over the range,
// and the range widened to whole steps. A zero-width range is widened around its value.
Axis niceAxis(double low, double high, bool fromZero, int intervals = 5);
// A tick value with as many decimals as the step needs ("-0" is written "0").
std::string tickLabel(double value, double step);
// Four significant digits, for labels inside a chart; "-" for NaN.
std::string shortNumber(double value);
// Text with the five XML special characters escaped.
std::string xmlEscaped(std::string_view text);

// The SVG document of the page. A title or note wider than the panels is wrapped at spaces.
std::string renderSvg(const Page& page);

// Writes text into the file at path, created or replaced. nullopt when it was written, else the
// system's reason ("Is a directory", "No space left on device").
std::optional<std::string> writeFile(const std::string& path, std::string_view text);
// Writes renderSvg(page) to path; the system's reason when the file cannot be written.
std::optional<std::string> writeSvg(const Page& page, const std::string& path);

}  // namespace fennow_cli::chart
