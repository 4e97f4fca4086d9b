// The data behind the views and the chart module, without running a sweep.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include "chart.h"
#include "view_data.h"

namespace fennow_cli {
namespace {

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(StatusQuoComparison, PercentOfTheStatusQuoMagnitude) {
  const double nan = std::nan("");
  // Level 0 is the status quo (10); the other levels worked out by hand.
  const views::LevelArray values{10.0, 12.0, 5.0, 0.0, -4.0, nan, 10.0, 10.5, 30.0, 9.0, 0.1};
  // Each entry is the difference over the magnitude of the reference, in percent: (12 - 10) / 10
  // gives 20 and (-4 - 10) / 10 gives -140. An absent level stays NaN and does not disturb its
  // neighbours.
  const views::LevelArray expected{0.0, 20.0, -50.0, -100.0, -140.0, nan, 0.0, 5.0, 200.0, -10.0, -99.0};
  const views::ComparedVariable compared = views::compareWithStatusQuo("Nd_lake", values, 0);
  EXPECT_EQ(compared.label, "Nd_lake");
  for (std::size_t k = 0; k < values.size(); ++k) {
    SCOPED_TRACE(k);
    // NaN compares unequal even to itself, so it needs a check of its own.
    if (std::isnan(expected[k])) {
      EXPECT_TRUE(std::isnan(compared.percent[k]));
    } else {
      EXPECT_NEAR(compared.percent[k], expected[k], 1e-12);
    }
  }

  // A negative status quo: a rise stays positive. A zero status quo gives no percentage, except for
  // a level equal to it.
  struct Case {
    double value;
    double reference;
    double expected;
  };
  // Dividing by the magnitude keeps the sign of the change: from -4 to -2 is +2 / 4 = 50 percent,
  // while dividing by -4 itself would report a fall.
  for (const Case& c : {Case{-2.0, -4.0, 50.0}, Case{-6.0, -4.0, -50.0}, Case{3.0, 0.0, nan}, Case{0.0, 0.0, 0.0},
                        Case{nan, 1.0, nan}, Case{1.0, nan, nan}}) {
    SCOPED_TRACE(std::to_string(c.value) + " from " + std::to_string(c.reference));
    const double percent = views::percentDifference(c.value, c.reference);
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(percent));
    } else {
      EXPECT_EQ(percent, c.expected);
    }
  }
  // Another status-quo level: level 2 (5) is now the reference.
  EXPECT_EQ(views::compareWithStatusQuo("x", values, 2).percent[1], 140.0);
}

TEST(ChartAxis, NiceTicksCoverTheRange) {
  struct Case {
    double low, high;
    bool fromZero;
    double axisLow, axisHigh, step;
  };
  // The fromZero flag is a preference, not a guarantee: 1.2 to 17.06 is extended down to 0, but
  // 11.7 to 17.06 starts at 11 to keep its detail. A range of a single value is widened on both
  // sides, since it would otherwise have no length to divide into steps.
  for (const Case& c : {Case{1.2, 17.06, true, 0.0, 20.0, 5.0}, Case{11.7, 17.06, true, 11.0, 18.0, 1.0},
                        Case{-3.2, 0.4, true, -4.0, 1.0, 1.0}, Case{0.0, 3173.71, false, 0.0, 3500.0, 500.0},
                        Case{5.0, 5.0, true, 4.4, 5.6, 0.2}, Case{0.0, 0.0, true, -1.0, 1.0, 0.5}}) {
    SCOPED_TRACE(std::to_string(c.low) + ".." + std::to_string(c.high));
    const chart::Axis axis = chart::niceAxis(c.low, c.high, c.fromZero);
    EXPECT_NEAR(axis.low, c.axisLow, 1e-9);
    EXPECT_NEAR(axis.high, c.axisHigh, 1e-9);
    EXPECT_NEAR(axis.step, c.step, 1e-12);
    // The tolerance above would accept an axis that ends just inside the data; these two checks do
    // not, so no point can fall outside the axis.
    EXPECT_LE(axis.low, c.low);
    EXPECT_GE(axis.high, c.high);
  }
  // The step sets the number of decimals: one for 0.2, none for 500. A tick meant to be 0 can come
  // out as a tiny negative number, and its sign must go after rounding.
  EXPECT_EQ(chart::tickLabel(-1e-17, 0.2), "0.0");  // no "-0.0"
  // 3 x 0.2 gives exactly this value in doubles; the label must hide the rounding error.
  EXPECT_EQ(chart::tickLabel(0.6000000000000001, 0.2), "0.6");
  EXPECT_EQ(chart::tickLabel(2500.0, 500.0), "2500");
}

TEST(Chart, DrawsEverySeriesPointAndCell) {
  chart::Page page;
  page.title = "Harvest & <trophies>";
  chart::Panel lines;
  lines.legendTitle = "MSL_cm";
  for (int s = 0; s < 3; ++s) {
    chart::Series series;
    series.name = "level " + std::to_string(s);
    series.x = {1.0, 2.0, 3.0, 4.0, 5.0};
    // Four of the five points remain in each series. Over three series that makes 12 points, 12
    // labels and 3 x 2 = 6 line pieces; the label "c" is dropped with its point.
    series.y = {1.0, 2.0, std::nan(""), 4.0, 5.0 + s};  // the gap splits the line in two
    series.colour = chart::orderedColour(static_cast<std::size_t>(s), 3);
    series.pointLabels = {"a", "b", "c", "d", "e"};
    if (s == 0) series.highlighted = {0};
    lines.series.push_back(series);
  }
  lines.bands.push_back({0.0, 2.5, "burn-in"});
  lines.rules.push_back({3.0, "anglers arrive"});
  lines.highlightName = "status quo";
  chart::Panel heat;
  heat.kind = chart::PanelKind::Heat;
  heat.heat.columns = {"0", "12", "24"};
  heat.heat.rows = {"rep 0", "rep 1"};
  // Two rows of three columns, with one value absent.
  heat.heat.values = {1.0, 2.0, 3.0, 4.0, std::nan(""), 6.0};
  page.panels = {lines, heat};

  const std::string svg = chart::renderSvg(page);
  EXPECT_EQ(occurrences(svg, "<g class=\"panel\""), 2u);
  EXPECT_EQ(occurrences(svg, "<g class=\"series\""), 3u);
  EXPECT_EQ(occurrences(svg, "class=\"line\""), 6u);
  EXPECT_EQ(occurrences(svg, "class=\"point\""), 12u + 3u);  // the legend repeats each marker
  EXPECT_EQ(occurrences(svg, "class=\"point-label\""), 12u);
  EXPECT_EQ(occurrences(svg, "class=\"highlight\""), 1u);
  EXPECT_EQ(occurrences(svg, "class=\"band\""), 1u);
  EXPECT_EQ(occurrences(svg, "class=\"rule\""), 1u);
  EXPECT_EQ(occurrences(svg, "class=\"cell\""), 6u);
  // The absent value keeps its cell and its text, so the count stays at 6; the text is a dash.
  EXPECT_EQ(occurrences(svg, "class=\"cell-value\""), 6u);
  EXPECT_NE(svg.find(">-</text>"), std::string::npos);  // the absent cell
  EXPECT_NE(svg.find("Harvest &amp; &lt;trophies&gt;"), std::string::npos);
  // A NaN or infinite coordinate would print as these letters and spoil the drawing. The search
  // covers the whole output, so titles, names and labels in this test must not contain "nan" or
  // "inf" themselves.
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
}

TEST(Chart, WrapsALongTitleInsteadOfWideningThePage) {
  chart::Page page;
  page.title = "Pike: WTPGeneric (willingness to pay of the angler class for the change against the baseline, "
               "100 money units per angler) year by year";
  page.notes = {"a short note"};
  chart::Panel panel;
  chart::Series series;
  series.name = "level 0";
  series.x = {1.0, 2.0};
  series.y = {1.0, 2.0};
  panel.series.push_back(series);
  page.panels = {panel};
  const std::string svg = chart::renderSvg(page);
  EXPECT_GE(occurrences(svg, "class=\"page-title\""), 2u);
  // Takes the first width attribute in the output; 7 is the length of the text searched for, and
  // stod stops at the closing quote.
  const std::size_t at = svg.find("width=\"") + 7;
  EXPECT_LT(std::stod(svg.substr(at)), 900.0);  // the panel and its legend, not the title's length
  // The phrase is found only if no line break falls inside it, so a change to the wrapping width
  // can fail this check without any text being lost.
  EXPECT_NE(svg.find("against the baseline,"), std::string::npos);  // nothing of it lost
}

TEST(ChartFile, WritesTheFileOrGivesTheSystemsReason) {
  // The clock reading in the name keeps runs from meeting each other's files.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("fennow_chart_file_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "chart.svg";
  // An empty optional means success; a value holds the reason for the failure.
  EXPECT_EQ(chart::writeFile(file.string(), "<svg/>\n"), std::nullopt);
  // Binary mode compares the bytes as written, without line-end translation.
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<svg/>\n");
  const std::optional<std::string> directory = chart::writeFile(folder.string(), "x");
  // Has to be an ASSERT: reading an empty optional in the next line would be undefined.
  ASSERT_TRUE(directory.has_value());
  EXPECT_EQ(*directory, std::generic_category().message(EISDIR));
  // The parent folder "no" does not exist, and writeFile is expected to report that instead of
  // creating it.
  const std::optional<std::string> missing = chart::writeFile((folder / "no" / "chart.svg").string(), "x");
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(*missing, std::generic_category().message(ENOENT));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace fennow_cli
