/*
 * Turns a page of xy and heat panels into one SVG string and writes it to disk. Rendering runs in
 * two passes: layoutFor first fits every panel to its labels, legend and axes, then renderSvg
 * takes the largest panel as the grid cell and lets xyPanel or heatPanel draw from the stored
 * layout. Text is only estimated in width, never measured, so the measuring helpers and the
 * drawing code have to use the same label functions, font sizes and offsets. Elements are appended
 * to a single stream, and later ones cover earlier ones. The only state is local to a call, except
 * for errno in the file writer.
 */
#include "chart.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <sstream>
#include <system_error>

namespace fennow_cli::chart {
namespace {

// Font sizes in pixels; at these sizes the text reads at the chart's natural size.
constexpr double kPageTitleSize = 20.0;
constexpr double kNoteSize = 13.0;
constexpr double kPanelTitleSize = 15.0;
constexpr double kAxisTitleSize = 14.0;
constexpr double kTickSize = 13.0;
constexpr double kLegendSize = 13.0;
// Shared by the point labels of xy panels and the cell values and column labels of heat panels;
// cellWidth and placeLabel measure with it too, so both follow a change here.
constexpr double kLabelSize = 11.5;

// Geometry of an xy panel.
constexpr double kPlotTop = 42.0;
constexpr double kPlotWidth = 480.0;
constexpr double kPlotHeight = 300.0;
constexpr double kBelowPlot = 58.0;        // tick labels and the x title
constexpr double kLegendGap = 22.0;
constexpr double kLegendRow = 21.0;
constexpr double kPanelRight = 16.0;
// Holds the first line of a vertical title, which yTitle draws at x = 18; extraLines adds room for
// the others.
constexpr double kYTitleRoom = 30.0;
constexpr double kTitleLine = 17.0;        // from one line of a wrapped axis title to the next

// Geometry of a heat panel.
constexpr double kCellHeight = 38.0;
constexpr double kScaleWidth = 16.0;

// Titles and notes keep this margin on both sides, while the panel grid keeps half of it, 10 px,
// on each side.
constexpr double kPagePad = 20.0;
constexpr double kMinPageWidth = 640.0;
constexpr const char* kFontFamily = "DejaVu Sans, Verdana, Arial, Helvetica, sans-serif";
// Has to stay in "#rrggbb" form, because heatPanel passes it to luminance, which reads the hex
// digits by position.
constexpr const char* kMissingColour = "#d9d9d9";

// Formats the coordinates and sizes put into the SVG with one decimal, so neighbouring shapes can
// be off by up to 0.05 px each.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Width of a text in pixels, estimated from its characters (UTF-8 continuation bytes do not count).
double textWidth(std::string_view text, double size) {
  double count = 0.0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) count += 1.0;
  }
  // 0.61 is the assumed mean character width as a share of the font size: ten characters at 13 px
  // count as 79.3 px. Wrapping, margins and label collisions all rest on this estimate.
  return count * size * 0.61;
}

bool finite(double value) { return std::isfinite(value); }

// The text in lines of at most maxWidth pixels, broken at spaces (a single longer word keeps its line).
std::vector<std::string> wrapped(const std::string& text, double size, double maxWidth) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  // The test includes at == size so that an empty text still gets one pass. After the last word
  // `at` becomes size + 1, which ends the loop.
  while (at <= text.size()) {
    // find gives npos when no space is left; min turns that into the end of the text.
    const std::size_t space = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, space - at);
    const std::string longer = line.empty() ? word : line + " " + word;
    // The check for an empty line keeps a word wider than maxWidth from pushing a blank line ahead
    // of itself.
    if (!line.empty() && textWidth(longer, size) > maxWidth) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
    at = space + 1;
  }
  // An empty text comes back as one empty line, not as no lines, so an empty page note still takes
  // a row.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

// An axis title in lines that fit along `length` pixels; none for an empty title.
std::vector<std::string> titleLines(const std::string& title, double length) {
  // The empty case is caught here because wrapped would return one empty line for it.
  return title.empty() ? std::vector<std::string>{} : wrapped(title, kAxisTitleSize, length);
}

// The room the lines of a vertical title take beyond its first.
double extraLines(const std::vector<std::string>& lines) {
  // Three lines give 34 px. The first line is left out because the fixed margins in layoutFor
  // already hold it.
  return lines.size() > 1 ? kTitleLine * static_cast<double>(lines.size() - 1) : 0.0;
}

// Running minimum and maximum of the finite values. It starts inverted, with low above high, and
// that state means "nothing added yet".
struct Range {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  void add(double value) {
    // Dropping infinities as well as NaN lets renderSvg add the limits of an empty Range to
    // another one without effect.
    if (!finite(value)) return;
    low = std::min(low, value);
    high = std::max(high, value);
  }
  // A single value gives low == high, which is not empty; niceAxis widens that case.
  bool empty() const { return !(low <= high); }
};

// The shorter of the two vectors decides, so indices below this count are valid in both x and y.
std::size_t pointCount(const Series& series) { return std::min(series.x.size(), series.y.size()); }

// Bands and rules widen the range along with the data, so they are visible on an automatic axis
// even where no point lies.
Range xRange(const Panel& panel) {
  Range range;
  for (const Series& series : panel.series) {
    for (std::size_t i = 0; i < pointCount(series); ++i) {
      // A point without a y value is not drawn, so its x must not stretch the axis.
      if (finite(series.y[i])) range.add(series.x[i]);
    }
  }
  for (const Band& band : panel.bands) {
    range.add(band.from);
    range.add(band.to);
  }
  for (const Rule& rule : panel.rules) range.add(rule.at);
  return range;
}

// Takes in both edges of an area. xyPanel also calls this to find out whether the panel has
// anything to plot.
Range yRange(const Panel& panel) {
  Range range;
  for (const Series& series : panel.series) {
    for (std::size_t i = 0; i < pointCount(series); ++i) {
      if (!finite(series.x[i])) continue;
      range.add(series.y[i]);
      // `lower` may be shorter than the points, or empty for a plain line, hence the bound.
      if (i < series.lower.size()) range.add(series.lower[i]);
    }
  }
  return range;
}

// niceAxis takes a logarithm of the span and needs finite limits, so an empty range falls back to
// a default Axis instead.
Axis axisOr(const Range& range, bool fromZero) {
  return range.empty() ? Axis{} : niceAxis(range.low, range.high, fromZero);
}

// The widest tick label of an axis, in pixels.
double tickWidth(const Axis& axis) {
  double width = 0.0;
  // Measures the same strings that xyPanel later draws, with the same step, so the margin fits the
  // labels.
  for (const double t : axis.ticks()) width = std::max(width, textWidth(tickLabel(t, axis.step), kTickSize));
  return width;
}

// One legend row. `series` is set for the Series kind only and points into the panel's own vector,
// so the panel must outlive the layout and its series must not be moved in between.
struct LegendEntry {
  enum class Kind { Series, Band, Rule, Highlight, Title } kind;
  std::string text;
  const Series* series = nullptr;
};

// The order here is the order on the page: title, series, highlight, bands, rules. Entries without
// a name are left out, and the highlight gets one row however many series use it.
std::vector<LegendEntry> legendEntries(const Panel& panel) {
  std::vector<LegendEntry> entries;
  if (!panel.legendTitle.empty()) entries.push_back({LegendEntry::Kind::Title, panel.legendTitle});
  for (const Series& series : panel.series) {
    if (!series.name.empty()) entries.push_back({LegendEntry::Kind::Series, series.name, &series});
  }
  const bool highlights = std::any_of(panel.series.begin(), panel.series.end(),
                                      [](const Series& s) { return !s.highlighted.empty(); });
  if (highlights && !panel.highlightName.empty()) {
    entries.push_back({LegendEntry::Kind::Highlight, panel.highlightName});
  }
  for (const Band& band : panel.bands) {
    if (!band.label.empty()) entries.push_back({LegendEntry::Kind::Band, band.label});
  }
  for (const Rule& rule : panel.rules) {
    if (!rule.label.empty()) entries.push_back({LegendEntry::Kind::Rule, rule.label});
  }
  return entries;
}

double legendWidth(const std::vector<LegendEntry>& entries) {
  double width = 0.0;
  for (const LegendEntry& entry : entries) {
    // 34 px is the offset at which xyPanel writes the entry text, past a 26 px swatch and an 8 px
    // gap; the title row has no swatch.
    const double indent = entry.kind == LegendEntry::Kind::Title ? 0.0 : 34.0;
    width = std::max(width, indent + textWidth(entry.text, kLegendSize));
  }
  return width;
}

// The heat map's cell width: room for the widest value and the widest column label.
double cellWidth(const HeatMap& heat) {
  // 60 px is the minimum. A value shown as "-0.1234" needs 7 * 11.5 * 0.61 + 14 = 63.1 px and so
  // widens every column of the map.
  double width = 60.0;
  for (const double v : heat.values) width = std::max(width, textWidth(shortNumber(v), kLabelSize) + 14.0);
  for (const std::string& c : heat.columns) width = std::max(width, textWidth(c, kLabelSize) + 10.0);
  return width;
}

double rowLabelWidth(const HeatMap& heat) {
  double width = 0.0;
  for (const std::string& r : heat.rows) width = std::max(width, textWidth(r, kTickSize));
  return width;
}

// Where the parts of one panel go, fitted to its contents.
struct Layout {
  Axis x;
  Axis y;
  double plotLeft = 0.0;
  double plotWidth = kPlotWidth;
  double plotHeight = kPlotHeight;
  // Outer size with all margins; renderSvg takes the largest width and height over the panels as
  // the size of a grid cell.
  double width = 0.0;
  double height = 0.0;
  // Filled for xy panels only.
  std::vector<LegendEntry> legend;
  // heat panels
  std::vector<std::string> yTitle;      // the y title in lines that fit beside the plot
  std::vector<std::string> scaleTitle;  // heat panels: the colour scale's title in lines
  double cellWidth = 0.0;
  Axis scale;
  // The exact extremes of the values, which set the colours; `scale` is the rounded axis around
  // them and only supplies tick positions.
  double scaleLow = 0.0;
  double scaleHigh = 0.0;
};

// Works out sizes without drawing. The offsets added up here mirror those in xyPanel and
// heatPanel, so a distance changed in one place has to be changed in the other. `sharedY` has no
// effect on heat panels.
Layout layoutFor(const Panel& panel, const std::optional<Axis>& sharedY) {
  Layout layout;
  if (panel.kind == PanelKind::Heat) {
    const HeatMap& heat = panel.heat;
    Range values;
    for (const double v : heat.values) values.add(v);
    // A map without any finite value gets the scale 0 to 1, which keeps its colour bar drawable.
    layout.scaleLow = values.empty() ? 0.0 : values.low;
    layout.scaleHigh = values.empty() ? 1.0 : values.high;
    layout.scale = niceAxis(layout.scaleLow, layout.scaleHigh, false, 4);
    layout.cellWidth = cellWidth(heat);
    layout.plotWidth = layout.cellWidth * static_cast<double>(heat.columns.size());
    // A map without rows still gets the height of one, so the plot height is never zero.
    layout.plotHeight = kCellHeight * static_cast<double>(std::max<std::size_t>(heat.rows.size(), 1));
    layout.yTitle = titleLines(panel.yTitle, layout.plotHeight);
    layout.plotLeft = kYTitleRoom + extraLines(layout.yTitle) + rowLabelWidth(heat) + 12.0;
    // heatPanel computes the bar height by the same rule; the scale title is wrapped to this
    // length and centred on the bar.
    const double scaleHeight = std::max(layout.plotHeight, 120.0);
    layout.scaleTitle = titleLines(heat.scaleTitle, scaleHeight);
    double scaleLabels = 0.0;
    for (const double t : layout.scale.ticks()) {
      scaleLabels = std::max(scaleLabels, textWidth(tickLabel(t, layout.scale.step), kTickSize));
    }
    // From left to right: margin and cells, a 24 px gap, the colour bar, 8 px to its labels, the
    // widest label, 34 px for the first line of the scale title, its further lines, and the right
    // margin.
    layout.width = layout.plotLeft + layout.plotWidth + 24.0 + kScaleWidth + 8.0 + scaleLabels + 34.0 +
                   extraLines(layout.scaleTitle) + kPanelRight;
    layout.height = kPlotTop + std::max(layout.plotHeight, scaleHeight) + kBelowPlot;
    layout.width = std::max(layout.width, 40.0 + textWidth(panel.title, kPanelTitleSize));
    return layout;
  }
  // An axis set on the panel wins over the data, bands and rules, any of which may then lie
  // outside the plot.
  layout.x = panel.xAxis ? *panel.xAxis : axisOr(xRange(panel), false);
  // A shared axis also overrides the panel's own yFromZero.
  layout.y = sharedY ? *sharedY : axisOr(yRange(panel), panel.yFromZero);
  layout.yTitle = titleLines(panel.yTitle, kPlotHeight);
  // The y axis has to be settled first, since its widest tick label decides where the plot begins.
  layout.plotLeft = kYTitleRoom + extraLines(layout.yTitle) + tickWidth(layout.y) + 12.0;
  layout.legend = legendEntries(panel);
  const double legend = layout.legend.empty() ? 0.0 : kLegendGap + legendWidth(layout.legend);
  layout.width = layout.plotLeft + kPlotWidth + legend + kPanelRight;
  // Up to 13 rows fit beside the 300 px plot (12 + 13 * 21 = 285); a 14th needs 306 px and makes
  // the panel taller.
  const double legendHeight = 12.0 + kLegendRow * static_cast<double>(layout.legend.size());
  layout.height = kPlotTop + std::max(kPlotHeight, legendHeight) + kBelowPlot;
  layout.width = std::max(layout.width, 40.0 + textWidth(panel.title, kPanelTitleSize));
  return layout;
}

// Each case writes an element name and its geometry; the opening "<" and the closing attributes
// are shared. `size` is the circle's radius, and the other shapes scale from it.
void drawMarker(std::ostringstream& svg, Marker shape, double x, double y, const std::string& colour,
                double size = 4.5) {
  if (shape == Marker::None) return;
  svg << "<";
  switch (shape) {
    case Marker::Circle:
      svg << "circle class=\"point\" cx=\"" << number(x) << "\" cy=\"" << number(y) << "\" r=\"" << number(size)
          << "\"";
      break;
    case Marker::Square:
      // At the default size the side is 7.65 px, giving an area of about 58.5 px² against the
      // circle's 63.6.
      svg << "rect class=\"point\" x=\"" << number(x - size * 0.85) << "\" y=\"" << number(y - size * 0.85)
          << "\" width=\"" << number(size * 1.7) << "\" height=\"" << number(size * 1.7) << "\"";
      break;
    case Marker::Triangle:
      svg << "polygon class=\"point\" points=\"" << number(x) << "," << number(y - size * 1.1) << " "
          << number(x + size) << "," << number(y + size * 0.8) << " " << number(x - size) << ","
          << number(y + size * 0.8) << "\"";
      break;
    // Draws the diamond. A new Marker value without a case of its own would end up here as well.
    default:
      svg << "polygon class=\"point\" points=\"" << number(x) << "," << number(y - size * 1.15) << " "
          << number(x + size * 1.15) << "," << number(y) << " " << number(x) << "," << number(y + size * 1.15)
          << " " << number(x - size * 1.15) << "," << number(y) << "\"";
      break;
  }
  svg << " fill=\"" << colour << "\" stroke=\"white\" stroke-width=\"1\"/>\n";
}

// The content is escaped but the attributes go out as given, so callers must pass complete,
// already quoted attribute text.
void text(std::ostringstream& svg, double x, double y, double size, std::string_view content,
          std::string_view attributes = "") {
  svg << "<text x=\"" << number(x) << "\" y=\"" << number(y) << "\" font-size=\"" << number(size) << "\"";
  if (!attributes.empty()) svg << " " << attributes;
  svg << ">" << xmlEscaped(content) << "</text>\n";
}

void panelTitle(std::ostringstream& svg, const Panel& panel, double left) {
  if (panel.title.empty()) return;
  text(svg, left, 24.0, kPanelTitleSize, panel.title, "class=\"panel-title\" font-weight=\"bold\"");
}

// A title along a vertical axis, its lines read from left to right.
void verticalTitle(std::ostringstream& svg, const char* kind, const std::vector<std::string>& lines, double x,
                   double y) {
  // Each line turns by -90 degrees about its own anchor and so reads upwards; the next line stands
  // kTitleLine further right, the same step that extraLines reserves.
  for (const std::string& line : lines) {
    svg << "<text class=\"" << kind << "\" x=\"" << number(x) << "\" y=\"" << number(y) << "\" font-size=\""
        << number(kAxisTitleSize) << "\" text-anchor=\"middle\" transform=\"rotate(-90 " << number(x) << " "
        << number(y) << ")\">" << xmlEscaped(line) << "</text>\n";
    x += kTitleLine;
  }
}

void yTitle(std::ostringstream& svg, const std::vector<std::string>& lines, double top, double height) {
  verticalTitle(svg, "y-title", lines, 18.0, top + height / 2.0);
}

// A rectangle in SVG coordinates, where y grows downwards and top is therefore less than bottom.
// Boxes that only touch do not overlap.
struct Box {
  double left, top, right, bottom;
  bool overlaps(const Box& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
};

// A point label beside its marker: upper right, lower right, upper left or lower left, the first
// place that stays inside the plot and clear of the labels placed before. A label with no free place
// is left out, so dense clusters stay readable (the tables carry every value).
void placeLabel(std::ostringstream& svg, std::vector<Box>& placed, const std::string& label, double x, double y,
                const std::string& colour, double left, double top, double width, double height) {
  const double w = textWidth(label, kLabelSize);
  const double h = kLabelSize;
  struct Place {
    double dx, dy;
    bool end;
  };
  // Tried in this order. For a marker at (100, 100) and a five-character label, the first box runs
  // from x = 107 to 142.1 and from y = 82.5 to 96, clear of the marker's own box, which ends at
  // 104.5.
  for (const Place& p : {Place{7, -7, false}, Place{7, 7 + h, false}, Place{-7, -7, true}, Place{-7, 7 + h, true}}) {
    const double anchor = x + p.dx;
    const double baseline = y + p.dy;
    // An end-anchored label extends to the left of its anchor. The 3 px below the baseline leave
    // room for descenders.
    const Box box{p.end ? anchor - w : anchor, baseline - h + 1, p.end ? anchor : anchor + w, baseline + 3};
    if (box.left < left || box.right > left + width || box.top < top || box.bottom > top + height) continue;
    if (std::any_of(placed.begin(), placed.end(), [&](const Box& b) { return b.overlaps(box); })) continue;
    // Only labels that are drawn get recorded, so earlier series and earlier points have first
    // claim on the space.
    placed.push_back(box);
    svg << "<text class=\"point-label\" x=\"" << number(anchor) << "\" y=\"" << number(baseline) << "\" font-size=\""
        << number(kLabelSize) << "\" fill=\"" << colour << "\" stroke=\"white\" stroke-width=\"3\" "
        << "paint-order=\"stroke\"" << (p.end ? " text-anchor=\"end\"" : "") << ">" << xmlEscaped(label)
        << "</text>\n";
    return;
  }
}

// Draws from back to front: bands, grid, ticks, frame, rules, areas, then line series with their
// markers and labels, and last the legend. Moving a block changes what covers what.
void xyPanel(std::ostringstream& svg, const Panel& panel, const Layout& layout) {
  const Axis& xAxis = layout.x;
  const Axis& yAxis = layout.y;
  const double left = layout.plotLeft;
  const double top = kPlotTop;
  const double width = layout.plotWidth;
  const double height = layout.plotHeight;
  // Linear and not clamped: with an axis from 0 to 10, left = 80 and width = 480, x = 2.5 lands at
  // 200. Both mappings divide by the axis span, so an axis supplied by the caller needs high >
  // low.
  const auto px = [&](double x) { return left + (x - xAxis.low) / (xAxis.high - xAxis.low) * width; };
  // Flipped, because SVG y grows downwards while the axis grows upwards.
  const auto py = [&](double y) { return top + height - (y - yAxis.low) / (yAxis.high - yAxis.low) * height; };
  // Used for bands, which may reach past a fixed x axis; one that lies wholly outside shrinks to
  // zero width.
  const auto clampX = [&](double x) { return std::clamp(px(x), left, left + width); };

  panelTitle(svg, panel, left);

  for (const Band& band : panel.bands) {
    // min and max accept a band whose ends are given in reverse.
    const double from = clampX(std::min(band.from, band.to));
    const double to = clampX(std::max(band.from, band.to));
    svg << "<rect class=\"band\" x=\"" << number(from) << "\" y=\"" << number(top) << "\" width=\""
        << number(to - from) << "\" height=\"" << number(height) << "\" fill=\"#000000\" fill-opacity=\"0.07\"/>\n";
  }

  svg << "<g class=\"grid\" stroke=\"#e6e6e6\" stroke-width=\"1\">\n";
  for (const double t : xAxis.ticks()) {
    svg << "<line x1=\"" << number(px(t)) << "\" y1=\"" << number(top) << "\" x2=\"" << number(px(t)) << "\" y2=\""
        << number(top + height) << "\"/>\n";
  }
  for (const double t : yAxis.ticks()) {
    svg << "<line x1=\"" << number(left) << "\" y1=\"" << number(py(t)) << "\" x2=\"" << number(left + width)
        << "\" y2=\"" << number(py(t)) << "\"/>\n";
  }
  svg << "</g>\n";
  // Only for zero strictly inside the axis; at either end the frame already runs there.
  if (yAxis.low < 0.0 && yAxis.high > 0.0) {
    svg << "<line class=\"zero\" x1=\"" << number(left) << "\" y1=\"" << number(py(0.0)) << "\" x2=\""
        << number(left + width) << "\" y2=\"" << number(py(0.0)) << "\" stroke=\"#8c8c8c\"/>\n";
  }

  svg << "<g class=\"ticks\" font-size=\"" << number(kTickSize) << "\" fill=\"#333333\">\n";
  for (const double t : xAxis.ticks()) {
    svg << "<line x1=\"" << number(px(t)) << "\" y1=\"" << number(top + height) << "\" x2=\"" << number(px(t))
        << "\" y2=\"" << number(top + height + 5) << "\" stroke=\"#555555\"/>\n";
    svg << "<text x=\"" << number(px(t)) << "\" y=\"" << number(top + height + 20) << "\" text-anchor=\"middle\">"
        << tickLabel(t, xAxis.step) << "</text>\n";
  }
  for (const double t : yAxis.ticks()) {
    svg << "<line x1=\"" << number(left - 5) << "\" y1=\"" << number(py(t)) << "\" x2=\"" << number(left)
        << "\" y2=\"" << number(py(t)) << "\" stroke=\"#555555\"/>\n";
    // The 4.5 px move the baseline down so that the digits sit centred on the tick.
    svg << "<text x=\"" << number(left - 8) << "\" y=\"" << number(py(t) + 4.5) << "\" text-anchor=\"end\">"
        << tickLabel(t, yAxis.step) << "</text>\n";
  }
  svg << "</g>\n";
  svg << "<rect class=\"frame\" x=\"" << number(left) << "\" y=\"" << number(top) << "\" width=\"" << number(width)
      << "\" height=\"" << number(height) << "\" fill=\"none\" stroke=\"#555555\"/>\n";
  text(svg, left + width / 2.0, top + height + 46.0, kAxisTitleSize, panel.xTitle,
       "class=\"x-title\" text-anchor=\"middle\"");
  yTitle(svg, layout.yTitle, top, height);

  // Asked of this panel's own data, because a shared y axis can be valid while this panel has no
  // values.
  const bool hasData = !yRange(panel).empty();
  if (!hasData) {
    text(svg, left + width / 2.0, top + height / 2.0, kAxisTitleSize, "no values",
         "class=\"no-values\" fill=\"#777777\" text-anchor=\"middle\"");
  }

  for (const Rule& rule : panel.rules) {
    const double x = px(rule.at);
    // Rules outside a fixed axis are dropped; half a pixel of slack keeps one that sits on the
    // plot's edge despite rounding.
    if (x < left - 0.5 || x > left + width + 0.5) continue;
    svg << "<line class=\"rule\" x1=\"" << number(x) << "\" y1=\"" << number(top) << "\" x2=\"" << number(x)
        << "\" y2=\"" << number(top + height) << "\" stroke=\"#333333\" stroke-width=\"1.5\" "
        << "stroke-dasharray=\"6 4\"/>\n";
  }

  // Series: lines first (broken at absent values), then markers, then point labels on top.
  // Labels keep clear of every marker of the panel and of each other.
  std::vector<Box> placed;
  // These boxes go in before the first label is placed, so a label also avoids the labelled
  // markers of series drawn after it. 4.5 matches drawMarker's default size.
  for (const Series& series : panel.series) {
    if (series.marker == Marker::None || series.pointLabels.empty()) continue;
    for (std::size_t i = 0; i < pointCount(series); ++i) {
      if (!finite(series.x[i]) || !finite(series.y[i])) continue;
      const double x = px(series.x[i]);
      const double y = py(series.y[i]);
      placed.push_back({x - 4.5, y - 4.5, x + 4.5, y + 4.5});
    }
  }
  // Areas first, under every line: one polygon per run of points with both edges present.
  for (const Series& series : panel.series) {
    // A non-empty `lower` makes a series an area. It is drawn here only, and the line loop below
    // passes over it, so it gets no markers, highlights or point labels.
    if (!hasData || series.lower.empty()) continue;
    svg << "<g class=\"series\" data-name=\"" << xmlEscaped(series.name) << "\">\n";
    // `present` reads all three vectors without a check of its own, so the count is limited by the
    // shortest.
    const std::size_t count = std::min(pointCount(series), series.lower.size());
    std::size_t from = 0;
    // Each pass skips a gap and then takes one run [from, to). `from` moves on to `to`, so the
    // loop ends even when the data finishes in a gap.
    while (from < count) {
      const auto present = [&](std::size_t i) {
        return finite(series.x[i]) && finite(series.y[i]) && finite(series.lower[i]);
      };
      while (from < count && !present(from)) ++from;
      std::size_t to = from;
      while (to < count && present(to)) ++to;
      if (to > from) {
        std::string points;
        // Goes along the upper edge to the right; the next loop returns along the lower edge. A
        // run of points 2 to 4 gives upper 2, 3, 4 and then lower 4, 3, 2.
        for (std::size_t i = from; i < to; ++i) {
          points += (points.empty() ? "" : " ") + number(px(series.x[i])) + "," + number(py(series.y[i]));
        }
        // The test comes before the decrement, so the unsigned index can reach 0 without wrapping
        // when the run starts at the first point.
        for (std::size_t i = to; i-- > from;) points += " " + number(px(series.x[i])) + "," + number(py(series.lower[i]));
        svg << "<polygon class=\"area\" fill=\"" << series.colour << "\" fill-opacity=\"" << number(series.fillOpacity)
            << "\" stroke=\"none\" points=\"" << points << "\"/>\n";
      }
      from = to;
    }
    svg << "</g>\n";
  }
  for (const Series& series : panel.series) {
    if (!hasData) break;
    if (!series.lower.empty()) continue;
    svg << "<g class=\"series\" data-name=\"" << xmlEscaped(series.name) << "\">\n";
    const std::size_t count = pointCount(series);
    const auto present = [&](std::size_t i) { return finite(series.x[i]) && finite(series.y[i]); };
    if (series.line) {
      std::string points;
      // Writes the collected run as one polyline and starts afresh. The y values 1, 2, NaN, 4, 5
      // give two polylines with a gap between them.
      const auto flush = [&] {
        if (!points.empty()) {
          svg << "<polyline class=\"line\" fill=\"none\" stroke=\"" << series.colour << "\" stroke-width=\""
              << number(series.lineWidth) << "\" stroke-linejoin=\"round\""
              << (series.dashed ? " stroke-dasharray=\"6 4\"" : "") << " points=\"" << points << "\"/>\n";
        }
        points.clear();
      };
      for (std::size_t i = 0; i < count; ++i) {
        if (!present(i)) {
          flush();
          continue;
        }
        if (!points.empty()) points += ' ';
        points += number(px(series.x[i])) + "," + number(py(series.y[i]));
      }
      // The last run has no gap after it to trigger the flush.
      flush();
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (present(i)) drawMarker(svg, series.marker, px(series.x[i]), py(series.y[i]), series.colour);
    }
    for (const std::size_t i : series.highlighted) {
      // `highlighted` holds point indices; those out of range or pointing at an absent value are
      // ignored.
      if (i >= count || !present(i)) continue;
      svg << "<circle class=\"highlight\" cx=\"" << number(px(series.x[i])) << "\" cy=\"" << number(py(series.y[i]))
          << "\" r=\"9\" fill=\"none\" stroke=\"#000000\" stroke-width=\"2\"/>\n";
    }
    // pointLabels may be shorter than the points, and an empty string leaves its point unlabelled.
    for (std::size_t i = 0; i < count && i < series.pointLabels.size(); ++i) {
      if (!present(i) || series.pointLabels[i].empty()) continue;
      placeLabel(svg, placed, series.pointLabels[i], px(series.x[i]), py(series.y[i]), series.colour, left, top,
                 width, height);
    }
    svg << "</g>\n";
  }

  // Nothing but the legend follows, so the early return skips no other drawing.
  if (layout.legend.empty()) return;
  const double legendLeft = left + width + kLegendGap;
  svg << "<g class=\"legend\" font-size=\"" << number(kLegendSize) << "\">\n";
  // `y` is the vertical middle of a row, not a baseline; swatches are centred on it and texts add
  // 4.5.
  double y = top + 8.0;
  for (const LegendEntry& entry : layout.legend) {
    const double middle = y;
    switch (entry.kind) {
      case LegendEntry::Kind::Title:
        text(svg, legendLeft, middle + 4.5, kLegendSize, entry.text, "font-weight=\"bold\"");
        break;
      case LegendEntry::Kind::Series:
        // An area shows only its fill, so its row leaves out the line and marker, just as the plot
        // does.
        if (!entry.series->lower.empty()) {
          svg << "<rect x=\"" << number(legendLeft) << "\" y=\"" << number(middle - 7)
              << "\" width=\"26\" height=\"14\" fill=\"" << entry.series->colour << "\" fill-opacity=\""
              << number(entry.series->fillOpacity) << "\"/>\n";
          break;
        }
        // The sample is at least 2 px thick, so a thinner line still shows in the legend.
        if (entry.series->line) {
          svg << "<line x1=\"" << number(legendLeft) << "\" y1=\"" << number(middle) << "\" x2=\""
              << number(legendLeft + 26) << "\" y2=\"" << number(middle) << "\" stroke=\"" << entry.series->colour
              << "\" stroke-width=\"" << number(std::max(2.0, entry.series->lineWidth)) << "\""
              << (entry.series->dashed ? " stroke-dasharray=\"6 4\"" : "") << "/>\n";
        }
        drawMarker(svg, entry.series->marker, legendLeft + 13, middle, entry.series->colour);
        break;
      case LegendEntry::Kind::Highlight:
        svg << "<circle cx=\"" << number(legendLeft + 13) << "\" cy=\"" << number(middle)
            << "\" r=\"7\" fill=\"none\" stroke=\"#000000\" stroke-width=\"2\"/>\n";
        break;
      case LegendEntry::Kind::Band:
        // Stronger than the 0.07 used in the plot, so the small swatch stands out on white.
        svg << "<rect x=\"" << number(legendLeft) << "\" y=\"" << number(middle - 7) << "\" width=\"26\" height=\"14\" "
            << "fill=\"#000000\" fill-opacity=\"0.12\"/>\n";
        break;
      case LegendEntry::Kind::Rule:
        svg << "<line x1=\"" << number(legendLeft + 13) << "\" y1=\"" << number(middle - 8) << "\" x2=\""
            << number(legendLeft + 13) << "\" y2=\"" << number(middle + 8) << "\" stroke=\"#333333\" "
            << "stroke-width=\"1.5\" stroke-dasharray=\"4 3\"/>\n";
        break;
    }
    if (entry.kind != LegendEntry::Kind::Title) text(svg, legendLeft + 34, middle + 4.5, kLegendSize, entry.text);
    y += kLegendRow;
  }
  svg << "</g>\n";
}

// Relative luminance of a "#rrggbb" colour, to pick dark or light text on it.
double luminance(const std::string& colour) {
  // `at` is the position of a hex pair after the '#': 1, 3 and 5. stoi throws on anything that is
  // not hex, so the argument has to be a full "#rrggbb". The curve undoes the sRGB gamma before
  // the channels are weighted; white gives 1 and black 0.
  const auto channel = [&](std::size_t at) {
    const double c = std::stoi(colour.substr(at, 2), nullptr, 16) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
}

// Uses the offsets that layoutFor reserved. Colours come from the exact data range, so the lowest
// and highest values get the two ends of the colour scale.
void heatPanel(std::ostringstream& svg, const Panel& panel, const Layout& layout) {
  const HeatMap& heat = panel.heat;
  const double left = layout.plotLeft;
  const double top = kPlotTop;
  const double cell = layout.cellWidth;
  const double span = layout.scaleHigh - layout.scaleLow;
  // When all values are equal the span is 0, and the middle colour replaces a division by zero.
  const auto shade = [&](double v) { return sequentialColour(span > 0.0 ? (v - layout.scaleLow) / span : 0.5); };

  panelTitle(svg, panel, left);
  svg << "<g class=\"cells\">\n";
  for (std::size_t r = 0; r < heat.rows.size(); ++r) {
    for (std::size_t c = 0; c < heat.columns.size(); ++c) {
      // Values are stored row by row: with 3 columns, row 1 and column 2 is index 5.
      const std::size_t index = r * heat.columns.size() + c;
      // A value list shorter than the grid counts as missing at the end; such cells turn grey and
      // show "-".
      const double v = index < heat.values.size() ? heat.values[index] : std::nan("");
      const std::string fill = finite(v) ? shade(v) : kMissingColour;
      const double x = left + cell * static_cast<double>(c);
      const double y = top + kCellHeight * static_cast<double>(r);
      svg << "<rect class=\"cell\" x=\"" << number(x) << "\" y=\"" << number(y) << "\" width=\"" << number(cell)
          << "\" height=\"" << number(kCellHeight) << "\" fill=\"" << fill
          << "\" stroke=\"white\" stroke-width=\"1\"/>\n";
      // The missing colour has a luminance of about 0.69 and so gets black text.
      const char* ink = luminance(fill) < 0.3 ? "#ffffff" : "#000000";
      text(svg, x + cell / 2.0, y + kCellHeight / 2.0 + 4.5, kLabelSize, shortNumber(v),
           std::string("class=\"cell-value\" text-anchor=\"middle\" fill=\"") + ink + "\"");
    }
  }
  svg << "</g>\n";

  svg << "<g class=\"ticks\" font-size=\"" << number(kTickSize) << "\" fill=\"#333333\">\n";
  for (std::size_t r = 0; r < heat.rows.size(); ++r) {
    svg << "<text x=\"" << number(left - 8) << "\" y=\""
        << number(top + kCellHeight * (static_cast<double>(r) + 0.5) + 4.5) << "\" text-anchor=\"end\">"
        << xmlEscaped(heat.rows[r]) << "</text>\n";
  }
  for (std::size_t c = 0; c < heat.columns.size(); ++c) {
    svg << "<text x=\"" << number(left + cell * (static_cast<double>(c) + 0.5)) << "\" y=\""
        << number(top + layout.plotHeight + 20) << "\" font-size=\"" << number(kLabelSize)
        << "\" text-anchor=\"middle\">" << xmlEscaped(heat.columns[c]) << "</text>\n";
  }
  svg << "</g>\n";
  text(svg, left + layout.plotWidth / 2.0, top + layout.plotHeight + 46.0, kAxisTitleSize, panel.xTitle,
       "class=\"x-title\" text-anchor=\"middle\"");
  yTitle(svg, layout.yTitle, top, layout.plotHeight);

  // The colour scale: a stack of thin bands from the lowest value (bottom) to the highest (top).
  const double barLeft = left + layout.plotWidth + 24.0;
  // Has to stay equal to scaleHeight in layoutFor, which set the panel height and wrapped the
  // scale title.
  const double barHeight = std::max(layout.plotHeight, 120.0);
  constexpr int kSteps = 40;
  svg << "<g class=\"scale\">\n";
  for (int i = 0; i < kSteps; ++i) {
    // Samples the middle of each band, so the 40 bands run from 0.0125 to 0.9875.
    const double t = (static_cast<double>(i) + 0.5) / kSteps;
    const double y = top + barHeight - barHeight * static_cast<double>(i + 1) / kSteps;
    // The extra half pixel overlaps the band below, which is already drawn, and hides seams from
    // rounding to one decimal.
    svg << "<rect x=\"" << number(barLeft) << "\" y=\"" << number(y) << "\" width=\"" << number(kScaleWidth)
        << "\" height=\"" << number(barHeight / kSteps + 0.5) << "\" fill=\"" << sequentialColour(t) << "\"/>\n";
  }
  svg << "<rect x=\"" << number(barLeft) << "\" y=\"" << number(top) << "\" width=\"" << number(kScaleWidth)
      << "\" height=\"" << number(barHeight) << "\" fill=\"none\" stroke=\"#555555\"/>\n";
  double labelRight = barLeft + kScaleWidth + 8.0;
  for (const double t : layout.scale.ticks()) {
    // The rounded axis reaches past the data. Values from 0.13 to 0.87 give ticks from 0 to 1 in
    // steps of 0.2, and 0 and 1 are skipped since they lie off the bar; the small tolerance keeps
    // ticks that match an extreme.
    if (span > 0.0 && (t < layout.scaleLow - span * 1e-9 || t > layout.scaleHigh + span * 1e-9)) continue;
    const double fraction = span > 0.0 ? (t - layout.scaleLow) / span : 0.5;
    const double y = top + barHeight - fraction * barHeight;
    svg << "<line x1=\"" << number(barLeft + kScaleWidth) << "\" y1=\"" << number(y) << "\" x2=\""
        << number(barLeft + kScaleWidth + 4) << "\" y2=\"" << number(y) << "\" stroke=\"#555555\"/>\n";
    const std::string label = tickLabel(t, layout.scale.step);
    text(svg, barLeft + kScaleWidth + 8.0, y + 4.5, kTickSize, label, "fill=\"#333333\"");
    // Follows the widest label actually drawn, so the title stands right beside the labels.
    labelRight = std::max(labelRight, barLeft + kScaleWidth + 8.0 + textWidth(label, kTickSize));
  }
  verticalTitle(svg, "scale-title", layout.scaleTitle, labelRight + 16.0, top + barHeight / 2.0);
  svg << "</g>\n";
}

}  // namespace

// Colours repeat once the index passes the end of the palette.
std::string_view categoricalColour(std::size_t index) { return kCategorical[index % kCategorical.size()]; }

std::string sequentialColour(double t) {
  // Viridis at nine evenly spaced stops, linearly interpolated.
  static constexpr std::array<std::array<int, 3>, 9> kStops{{{68, 1, 84},
                                                            {72, 40, 120},
                                                            {62, 73, 137},
                                                            {49, 104, 142},
                                                            {38, 130, 142},
                                                            {31, 158, 137},
                                                            {53, 183, 121},
                                                            {110, 206, 88},
                                                            {253, 231, 37}}};
  // clamp would let NaN through, and converting NaN to an integer is undefined. Infinities also
  // take the lowest colour.
  if (!finite(t)) t = 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double scaled = t * static_cast<double>(kStops.size() - 1);
  // At t = 1 the scaled position is 8, which has no next stop; using pair 7 with f = 1 gives the
  // last colour. For t = 0.3 the position is 2.4, between stops 2 and 3, and the result is
  // "#39558b".
  const auto low = std::min(static_cast<std::size_t>(scaled), kStops.size() - 2);
  const double f = scaled - static_cast<double>(low);
  // '#', six digits and the terminator; the channels stay within 0 to 255 because they lie between
  // two stops.
  char colour[8];
  int rgb[3];
  for (std::size_t c = 0; c < 3; ++c) {
    const double v = kStops[low][c] + (kStops[low + 1][c] - kStops[low][c]) * f;
    rgb[c] = static_cast<int>(std::lround(v));
  }
  std::snprintf(colour, sizeof colour, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return colour;
}

std::string orderedColour(std::size_t index, std::size_t count) {
  // The last stretch of viridis (bright yellow) vanishes on white, so lines stop at 0.85.
  if (count <= 1) return sequentialColour(0.0);
  // Three lines get 0, 0.425 and 0.85. The return above for a count of one keeps the divisor from
  // being zero.
  return sequentialColour(0.85 * static_cast<double>(index) / static_cast<double>(count - 1));
}

Marker categoricalMarker(std::size_t index) {
  constexpr std::array<Marker, 4> kShapes{Marker::Circle, Marker::Square, Marker::Triangle, Marker::Diamond};
  return kShapes[index % kShapes.size()];
}

// Ticks start at `low` and not at a multiple of the step, and high - low should be a whole number
// of steps, as niceAxis ensures; otherwise the last tick can miss `high`.
std::vector<double> Axis::ticks() const {
  std::vector<double> values;
  // The negated comparison rejects a NaN step too.
  if (!(step > 0.0) || !finite(low) || !finite(high)) return values;
  const long count = std::lround((high - low) / step);
  // Multiplying afresh each time keeps rounding errors from adding up along the axis.
  for (long i = 0; i <= count; ++i) values.push_back(low + static_cast<double>(i) * step);
  return values;
}

// Rounds the limits outwards to multiples of a step of 1, 2 or 5 times a power of ten. With 3 to
// 47, fromZero and 5 intervals, low becomes 0, the raw step 9.4 rounds to 10, and the axis runs
// from 0 to 50. `intervals` is a target, not a promise.
Axis niceAxis(double low, double high, bool fromZero, int intervals) {
  // Zero is taken in only when low is under half of high: 80 to 100 keeps its close view, and
  // ranges reaching below zero are left alone.
  if (fromZero && low > 0.0 && low < 0.5 * high) low = 0.0;
  // Without a span the logarithm below would fail. A single value 5 becomes 4.5 to 5.5, and 0
  // becomes -1 to 1.
  if (!(high > low)) {
    const double pad = low == 0.0 ? 1.0 : std::fabs(low) * 0.1;
    low -= pad;
    high += pad;
  }
  const double raw = (high - low) / std::max(intervals, 1);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double fraction = raw / magnitude;
  const double nice = fraction < 1.5 ? 1.0 : fraction < 3.0 ? 2.0 : fraction < 7.0 ? 5.0 : 10.0;
  Axis axis;
  axis.step = nice * magnitude;
  // A hair of tolerance so a value a rounding error past a tick does not add a whole step.
  axis.low = std::floor(low / axis.step + 1e-9) * axis.step;
  // The tolerance is subtracted here and added for the lower limit, so each works against its own
  // rounding direction.
  axis.high = std::ceil(high / axis.step - 1e-9) * axis.step;
  return axis;
}

std::string tickLabel(double value, double step) {
  // A tick that should be zero can come out as something like 5.6e-17 or as -0; both would print
  // badly.
  if (std::fabs(value) < step * 1e-9) value = 0.0;
  char label[32];
  if (std::fabs(value) >= 1e6 || step < 1e-4) {
    std::snprintf(label, sizeof label, "%g", value);
  } else {
    // Just enough decimals for steps of 1, 2 or 5 times a power of ten: 0.2 gives one, 0.05 gives
    // two, 10 gives none. The tolerance guards against a logarithm that falls a hair below a whole
    // number.
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    std::snprintf(label, sizeof label, "%.*f", decimals, value);
  }
  return label;
}

std::string shortNumber(double value) {
  // NaN stands for a missing cell.
  if (std::isnan(value)) return "-";
  if (value == 0.0) return "0";  // no "-0"
  char label[32];
  std::snprintf(label, sizeof label, "%.4g", value);
  return label;
}

// Escapes both kinds of quote as well, so the result fits in attribute values such as data-name
// and not just in text. UTF-8 bytes pass through unchanged.
std::string xmlEscaped(std::string_view text) {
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

// The shared axis must come before the layouts, and the layouts before the page size, since each
// is computed from the one before.
std::string renderSvg(const Page& page) {
  std::optional<Axis> sharedY;
  if (page.sharedY) {
    Range range;
    // The shared axis starts from zero only if every xy panel asks for it.
    bool fromZero = true;
    for (const Panel& panel : page.panels) {
      if (panel.kind != PanelKind::Xy) continue;
      const Range r = yRange(panel);
      range.add(r.low);
      range.add(r.high);
      fromZero = fromZero && panel.yFromZero;
    }
    sharedY = axisOr(range, fromZero);
  }
  std::vector<Layout> layouts;
  double cellWidth = 0.0;
  double cellHeight = 0.0;
  for (const Panel& panel : page.panels) {
    layouts.push_back(layoutFor(panel, sharedY));
    cellWidth = std::max(cellWidth, layouts.back().width);
    cellHeight = std::max(cellHeight, layouts.back().height);
  }

  const std::size_t count = page.panels.size();
  // Unless the page sets a number, up to three panels share one row, four form a 2 by 2 grid, and
  // more go three across. At least 1 keeps the division below valid for a page without panels.
  const std::size_t columns =
      page.columns > 0 ? page.columns : count <= 3 ? std::max<std::size_t>(count, 1) : count == 4 ? 2 : 3;
  // Division rounded up: 7 panels in 3 columns need 3 rows.
  const std::size_t rows = std::max<std::size_t>((count + columns - 1) / columns, 1);
  // The panels set the width; a title or note wider than them is wrapped rather than widening the page.
  const double width =
      std::max(static_cast<double>(std::min(columns, std::max<std::size_t>(count, 1))) * cellWidth + kPagePad,
               kMinPageWidth);
  const double textRoom = width - 2.0 * kPagePad;
  // This local hides the helper of the same name, which wraps at the axis title size; page titles
  // need their own size.
  const std::vector<std::string> titleLines =
      page.title.empty() ? std::vector<std::string>{} : wrapped(page.title, kPageTitleSize, textRoom);
  std::vector<std::string> noteLines;
  for (const std::string& note : page.notes) {
    for (std::string& line : wrapped(note, kNoteSize, textRoom)) noteLines.push_back(std::move(line));
  }
  // Has to agree with how `y` advances below: n title lines take 20 + 26 * (n - 1) + 6 = 26 * n.
  // One title line and two notes give a head of 88, with the last baseline at 80.
  const double head = 16.0 + 26.0 * static_cast<double>(titleLines.size()) +
                      19.0 * static_cast<double>(noteLines.size()) + 8.0;
  const double height = head + static_cast<double>(rows) * cellHeight + 8.0;

  std::ostringstream svg;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << number(width) << "\" height=\"" << number(height)
      << "\" viewBox=\"0 0 " << number(width) << " " << number(height) << "\" font-family=\"" << kFontFamily
      << "\">\n";
  svg << "<title>" << xmlEscaped(page.title) << "</title>\n";
  svg << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  double y = 16.0;
  for (std::size_t i = 0; i < titleLines.size(); ++i) {
    y += i == 0 ? 20.0 : 26.0;
    text(svg, kPagePad, y, kPageTitleSize, titleLines[i], "class=\"page-title\" font-weight=\"bold\"");
  }
  if (!titleLines.empty()) y += 6.0;
  for (const std::string& note : noteLines) {
    y += 19.0;
    text(svg, kPagePad, y, kNoteSize, note, "class=\"note\" fill=\"#444444\"");
  }
  for (std::size_t i = 0; i < count; ++i) {
    // Panels fill the grid row by row, each at the upper left corner of its cell.
    const double left = kPagePad / 2.0 + static_cast<double>(i % columns) * cellWidth;
    const double top = head + static_cast<double>(i / columns) * cellHeight;
    const Panel& panel = page.panels[i];
    // The translation lets the panel functions work from their own origin, whatever the place in
    // the grid.
    svg << "<g class=\"panel\" data-kind=\"" << (panel.kind == PanelKind::Heat ? "heat" : "xy")
        << "\" transform=\"translate(" << number(left) << "," << number(top) << ")\">\n";
    if (panel.kind == PanelKind::Heat) {
      heatPanel(svg, panel, layouts[i]);
    } else {
      xyPanel(svg, panel, layouts[i]);
    }
    svg << "</g>\n";
  }
  svg << "</svg>\n";
  return svg.str();
}

// Returns nothing on success and the reason as text on failure. A failed write can leave a partial
// file behind.
std::optional<std::string> writeFile(const std::string& path, std::string_view text) {
  // C streams, because they keep errno: the reason a user needs when the file cannot be written.
  const auto reason = [] { return errno != 0 ? std::generic_category().message(errno) : "the write failed"; };
  // Successful calls need not clear errno, so an older error could otherwise be reported as the
  // reason.
  errno = 0;
  // Binary mode keeps line ends as they are on every platform; an existing file is replaced.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return reason();
  // The flush pushes buffered bytes out now, so that a full disk shows up here while errno still
  // names it.
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
  std::optional<std::string> failure;
  if (!written) failure = reason();
  // The file is closed even after a failed write, and the first failure is the one kept.
  if (std::fclose(file) != 0 && !failure) failure = reason();
  return failure;
}

std::optional<std::string> writeSvg(const Page& page, const std::string& path) {
  // The whole page is rendered before the file is opened, so an exception while drawing leaves an
  // existing file as it was.
  return writeFile(path, renderSvg(page));
}

}  // namespace fennow_cli::chart
