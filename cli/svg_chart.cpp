/*
 * Builds an SVG picture as text: a heading and then one panel per series, with axes, grid, lines,
 * markers and a legend. svgChart settles the grid of panels and the picture's size, then hands
 * panel the top left corner of each cell; panel draws inside a translated group, so its
 * coordinates start from 0 again. Output goes in order to one shared string stream, and later SVG
 * elements cover earlier ones, so the writing order is also the stacking order. Text taken from
 * the results passes through xmlEscaped before it joins the markup. writeSvgChart puts the
 * finished text into a file.
 */
#include "svg_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

namespace fennow_cli {
namespace {

// Panel geometry in pixels: the plot area sits inside a panel, the legend to its right.
constexpr double kPanelWidth = 660.0;
// The plot ends at 40 + 280 = 320, which leaves 70 pixels below it for the tick labels at 338 and
// the axis title at 360.
constexpr double kPanelHeight = 390.0;
constexpr double kPlotLeft = 80.0;
constexpr double kPlotTop = 40.0;
constexpr double kPlotWidth = 380.0;
constexpr double kPlotHeight = 280.0;
// 80 + 380 + 22 = 482, which leaves 178 pixels for the legend before the next panel starts.
constexpr double kLegendLeft = kPlotLeft + kPlotWidth + 22.0;
constexpr double kHeadHeight = 72.0;
constexpr double kMinimumWidth = 800.0;  // room for the titles above a single panel

// Colours that stay apart for colour-blind readers, and a marker shape per repetition as well.
constexpr std::array<const char*, 4> kColours{"#0072B2", "#D55E00", "#009E73", "#CC79A7"};

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// A step of 1, 2 or 5 times a power of ten that gives about `wanted` intervals over the range.
double niceStep(double range, int wanted) {
  // The range must be above 0, or the logarithm has no finite value; axisFor widens an empty range
  // first. For a range of 0.9 and 5 intervals raw is 0.18, magnitude 0.1 and fraction 1.8, so the
  // step is 0.2. A range of 37 gives 7.4, which rounds up to 10.
  const double raw = range / wanted;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double fraction = raw / magnitude;
  const double nice = fraction < 1.5 ? 1.0 : fraction < 3.0 ? 2.0 : fraction < 7.0 ? 5.0 : 10.0;
  return nice * magnitude;
}

struct Axis {
  double low = 0.0;
  double high = 1.0;
  double step = 0.2;
  // The tick values from low to high, counted rather than summed so no rounding drift adds up.
  std::vector<double> ticks() const {
    std::vector<double> values;
    // Rounded, because a quotient such as 4.9999999 would otherwise lose the last tick. The
    // default axis gives 5 here and so 6 ticks, both ends included.
    const long count = std::lround((high - low) / step);
    for (long i = 0; i <= count; ++i) values.push_back(low + static_cast<double>(i) * step);
    return values;
  }
};

Axis axisFor(double low, double high, bool fromZero) {
  // Values from 3 to 10 get an axis from 0, since 3 is below half of 10; values from 8 to 10 keep
  // their own start, so their differences stay visible.
  if (fromZero && low > 0.0 && low < 0.5 * high) low = 0.0;
  // A single value or equal values would make the step and the later divisions by high - low break
  // down, so the range is widened: 50 becomes 45 to 55, and 0 becomes -1 to 1.
  if (!(high > low)) {
    const double pad = low == 0.0 ? 1.0 : std::fabs(low) * 0.1;
    low -= pad;
    high += pad;
  }
  Axis axis;
  axis.step = niceStep(high - low, 5);
  // Widening both ends to whole steps keeps the data inside the plot: 3 to 17 has step 2 and
  // becomes 2 to 18.
  axis.low = std::floor(low / axis.step) * axis.step;
  axis.high = std::ceil(high / axis.step) * axis.step;
  return axis;
}

std::string tickText(double value, double step) {
  if (std::fabs(value) < step * 1e-9) value = 0.0;  // no "-0"
  char text[32];
  if (std::fabs(value) >= 1e6 || step < 1e-4) {
    std::snprintf(text, sizeof text, "%g", value);
  } else {
    // Just enough decimals for the step: 0.05 gives 2, 20 gives 0. The small addend keeps a
    // logarithm that lands a hair under a whole number, as it may for 0.1, from asking for one
    // decimal too many.
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
  }
  return text;
}

// Each case writes only the element's name and geometry, centred on x and y; the shared end adds
// the colours and closes it, so a new shape must leave its tag open.
void marker(std::ostringstream& svg, std::size_t shape, double x, double y, const char* colour) {
  svg << "<";
  switch (shape % 4) {
    case 0:
      svg << "circle class=\"point\" cx=\"" << number(x) << "\" cy=\"" << number(y) << "\" r=\"4\"";
      break;
    case 1:
      svg << "rect class=\"point\" x=\"" << number(x - 3.5) << "\" y=\"" << number(y - 3.5)
          << "\" width=\"7\" height=\"7\"";
      break;
    case 2:
      svg << "polygon class=\"point\" points=\"" << number(x) << "," << number(y - 4.5) << " " << number(x + 4.5)
          << "," << number(y + 3.5) << " " << number(x - 4.5) << "," << number(y + 3.5) << "\"";
      break;
    default:
      svg << "polygon class=\"point\" points=\"" << number(x) << "," << number(y - 5) << " " << number(x + 5)
          << "," << number(y) << " " << number(x) << "," << number(y + 5) << " " << number(x - 5) << ","
          << number(y) << "\"";
      break;
  }
  svg << " fill=\"" << colour << "\" stroke=\"white\" stroke-width=\"1\"/>\n";
}

void panel(std::ostringstream& svg, const Series& series, const std::string& yTitle, double left, double top) {
  svg << "<g class=\"panel\" transform=\"translate(" << number(left) << "," << number(top) << ")\">\n";
  svg << "<text x=\"" << number(kPlotLeft) << "\" y=\"24\" font-size=\"15\" font-weight=\"bold\">"
      << xmlEscaped("Series " + std::to_string(series.number) + ": " + std::string(leverWords(series.lever)) +
                    " sweep")
      << "</text>\n";

  // The x axis spans every level's x value; the y axis the values present (0 to 1 when none is).
  double xLow = std::numeric_limits<double>::infinity();
  // The bounds start reversed, so the first finite value replaces both; bounds still infinite
  // afterwards mean that nothing was found.
  double xHigh = -xLow;
  double yLow = xLow;
  double yHigh = -xLow;
  for (int k = 0; k < kLevels; ++k) {
    const double x = series.x[static_cast<std::size_t>(k)];
    // A level without x cannot be drawn, so its y values must not stretch the y axis either.
    if (!std::isfinite(x)) continue;
    xLow = std::min(xLow, x);
    xHigh = std::max(xHigh, x);
    for (const LevelValues& values : series.y) {
      const double y = values[static_cast<std::size_t>(k)];
      if (!std::isfinite(y)) continue;
      yLow = std::min(yLow, y);
      yHigh = std::max(yHigh, y);
    }
  }
  const bool hasData = std::isfinite(yLow);
  const Axis xAxis = std::isfinite(xLow) ? axisFor(xLow, xHigh, false) : Axis{};
  const Axis yAxis = hasData ? axisFor(yLow, yHigh, true) : Axis{};
  const auto px = [&](double x) { return kPlotLeft + (x - xAxis.low) / (xAxis.high - xAxis.low) * kPlotWidth; };
  // SVG's y grows downwards, so the value is subtracted from the bottom edge: on an axis from 0 to
  // 10, 0 lands at 320 and 10 at 40.
  const auto py = [&](double y) {
    return kPlotTop + kPlotHeight - (y - yAxis.low) / (yAxis.high - yAxis.low) * kPlotHeight;
  };

  // Grid, ticks and tick labels.
  svg << "<g class=\"grid\" stroke=\"#e3e3e3\" stroke-width=\"1\">\n";
  for (const double t : xAxis.ticks()) {
    svg << "<line x1=\"" << number(px(t)) << "\" y1=\"" << number(kPlotTop) << "\" x2=\"" << number(px(t))
        << "\" y2=\"" << number(kPlotTop + kPlotHeight) << "\"/>\n";
  }
  for (const double t : yAxis.ticks()) {
    svg << "<line x1=\"" << number(kPlotLeft) << "\" y1=\"" << number(py(t)) << "\" x2=\""
        << number(kPlotLeft + kPlotWidth) << "\" y2=\"" << number(py(t)) << "\"/>\n";
  }
  if (yAxis.low < 0.0 && yAxis.high > 0.0) {
    svg << "<line x1=\"" << number(kPlotLeft) << "\" y1=\"" << number(py(0.0)) << "\" x2=\""
        << number(kPlotLeft + kPlotWidth) << "\" y2=\"" << number(py(0.0)) << "\" stroke=\"#999\"/>\n";
  }
  svg << "</g>\n<g class=\"ticks\" font-size=\"11\" fill=\"#333\">\n";
  for (const double t : xAxis.ticks()) {
    svg << "<line x1=\"" << number(px(t)) << "\" y1=\"" << number(kPlotTop + kPlotHeight) << "\" x2=\""
        << number(px(t)) << "\" y2=\"" << number(kPlotTop + kPlotHeight + 5) << "\" stroke=\"#555\"/>\n";
    svg << "<text x=\"" << number(px(t)) << "\" y=\"" << number(kPlotTop + kPlotHeight + 18)
        << "\" text-anchor=\"middle\">" << tickText(t, xAxis.step) << "</text>\n";
  }
  for (const double t : yAxis.ticks()) {
    svg << "<line x1=\"" << number(kPlotLeft - 5) << "\" y1=\"" << number(py(t)) << "\" x2=\""
        << number(kPlotLeft) << "\" y2=\"" << number(py(t)) << "\" stroke=\"#555\"/>\n";
    svg << "<text x=\"" << number(kPlotLeft - 8) << "\" y=\"" << number(py(t) + 4)
        << "\" text-anchor=\"end\">" << tickText(t, yAxis.step) << "</text>\n";
  }
  svg << "</g>\n";
  svg << "<rect x=\"" << number(kPlotLeft) << "\" y=\"" << number(kPlotTop) << "\" width=\"" << number(kPlotWidth)
      << "\" height=\"" << number(kPlotHeight) << "\" fill=\"none\" stroke=\"#555\"/>\n";

  // Axis titles.
  svg << "<text class=\"x-title\" x=\"" << number(kPlotLeft + kPlotWidth / 2) << "\" y=\""
      << number(kPlotTop + kPlotHeight + 40) << "\" font-size=\"13\" text-anchor=\"middle\">"
      << xmlEscaped(series.xLabel) << "</text>\n";
  const double yTitleX = 20.0;
  const double yTitleY = kPlotTop + kPlotHeight / 2;
  svg << "<text class=\"y-title\" x=\"" << number(yTitleX) << "\" y=\"" << number(yTitleY)
      << "\" font-size=\"13\" text-anchor=\"middle\" transform=\"rotate(-90 " << number(yTitleX) << " "
      << number(yTitleY) << ")\">" << xmlEscaped(yTitle) << "</text>\n";

  if (!hasData) {
    svg << "<text x=\"" << number(kPlotLeft + kPlotWidth / 2) << "\" y=\"" << number(yTitleY)
        << "\" font-size=\"14\" fill=\"#777\" text-anchor=\"middle\">no values</text>\n";
  }

  // One line per repetition; an absent value breaks the line, and only present values get a marker.
  for (std::size_t r = 0; r < series.y.size() && hasData; ++r) {
    const char* colour = kColours[r % kColours.size()];
    svg << "<g class=\"repetition\" data-label=\"" << xmlEscaped(series.yLabels[r]) << "\">\n";
    std::string points;
    // Ends the current run of points. A lone point gives a polyline without visible length, but
    // its marker still shows it.
    const auto flush = [&] {
      if (!points.empty()) {
        svg << "<polyline class=\"line\" fill=\"none\" stroke=\"" << colour
            << "\" stroke-width=\"2\" stroke-linejoin=\"round\" points=\"" << points << "\"/>\n";
      }
      points.clear();
    };
    for (int k = 0; k < kLevels; ++k) {
      const double x = series.x[static_cast<std::size_t>(k)];
      const double y = series.y[r][static_cast<std::size_t>(k)];
      if (!std::isfinite(x) || !std::isfinite(y)) {
        flush();
        continue;
      }
      if (!points.empty()) points += ' ';
      points += number(px(x)) + "," + number(py(y));
    }
    // The last run ends with the loop and not at a gap, so it needs its own flush.
    flush();
    // A second pass, so the markers lie on top of the line.
    for (int k = 0; k < kLevels; ++k) {
      const double x = series.x[static_cast<std::size_t>(k)];
      const double y = series.y[r][static_cast<std::size_t>(k)];
      if (std::isfinite(x) && std::isfinite(y)) marker(svg, r, px(x), py(y), colour);
    }
    svg << "</g>\n";
  }

  // Legend to the right of the plot: the repeated setting, then one entry per repetition.
  svg << "<g class=\"legend\" font-size=\"12\">\n";
  double entryTop = kPlotTop + 12;
  if (!series.legendTitle.empty()) {
    svg << "<text x=\"" << number(kLegendLeft) << "\" y=\"" << number(entryTop + 4) << "\" font-weight=\"bold\">"
        << xmlEscaped(series.legendTitle) << "</text>\n";
    entryTop += 22;
  }
  for (std::size_t r = 0; r < series.legend.size(); ++r) {
    // Same index rule as for the lines above, so legend entry r must describe repetition r.
    const char* colour = kColours[r % kColours.size()];
    const double y = entryTop + 22.0 * static_cast<double>(r);
    svg << "<line x1=\"" << number(kLegendLeft) << "\" y1=\"" << number(y) << "\" x2=\"" << number(kLegendLeft + 24)
        << "\" y2=\"" << number(y) << "\" stroke=\"" << colour << "\" stroke-width=\"2\"/>\n";
    marker(svg, r, kLegendLeft + 12, y, colour);
    svg << "<text x=\"" << number(kLegendLeft + 30) << "\" y=\"" << number(y + 4) << "\">"
        << xmlEscaped(series.legend[r]) << "</text>\n";
  }
  svg << "</g>\n</g>\n";
}

}  // namespace

// Works in one pass over the source, so the ampersands it adds are not escaped again.
std::string xmlEscaped(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      default: escaped += c; break;
    }
  }
  return escaped;
}

std::string svgChart(const ResultSet& results) {
  const std::size_t count = results.series.size();
  // One to three panels share a row, four make two rows of two, more go three to a row; no series
  // counts as one column, so the divisor is never 0.
  const std::size_t columns = count <= 3 ? std::max<std::size_t>(count, 1) : count == 4 ? 2 : 3;
  // Rounds up: 5 series in 3 columns give (5 + 2) / 3 = 2 rows.
  const std::size_t rows = (count + columns - 1) / columns;
  const double width = std::max(static_cast<double>(columns) * kPanelWidth, kMinimumWidth);
  const double height = kHeadHeight + static_cast<double>(std::max<std::size_t>(rows, 1)) * kPanelHeight;

  std::ostringstream svg;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << number(width) << "\" height=\"" << number(height)
      << "\" viewBox=\"0 0 " << number(width) << " " << number(height)
      << "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n";
  svg << "<title>" << xmlEscaped(results.title) << "</title>\n";
  svg << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg << "<text x=\"20\" y=\"30\" font-size=\"18\" font-weight=\"bold\">" << xmlEscaped(results.title)
      << "</text>\n";
  svg << "<text x=\"20\" y=\"50\" font-size=\"13\">" << xmlEscaped(results.settings) << "</text>\n";
  svg << "<text x=\"20\" y=\"66\" font-size=\"11\" fill=\"#666\">" << xmlEscaped(results.tablePath)
      << "</text>\n";
  for (std::size_t i = 0; i < count; ++i) {
    const double left = static_cast<double>(i % columns) * kPanelWidth;
    const double top = kHeadHeight + static_cast<double>(i / columns) * kPanelHeight;
    panel(svg, results.series[i], results.yTitle, left, top);
  }
  svg << "</svg>\n";
  return svg.str();
}

bool writeSvgChart(const ResultSet& results, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << svgChart(results);
  // Closing flushes the buffer, so a full disk may show only now; the state is read after it.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace fennow_cli
