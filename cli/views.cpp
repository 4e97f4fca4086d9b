/*
 * Builds the chart pages of the command-line views as plain chart::Page values: titles, notes,
 * panels and series. The read-back page takes its numbers from a ResultSet and the level
 * comparison from finished blocks, while the trajectory, trade-off and grid pages fetch theirs
 * from the engine through the views functions. SweepShape supplies the lever and axis values, and
 * variableInfo turns a label into the catalogue's words and unit. The level is the common index:
 * position k in the lever values, the table values, the point labels and the status-quo highlight
 * means the same level. Nothing is kept between calls.
 */
#include "views.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace fennow_cli {
namespace {

// The catalogue entry of a table or trajectory label, the class name of an angler table stripped.
std::optional<fennow_variable_info> variableInfo(const std::string& label) {
  // Variables are searched before indicators, so a label found in both gives the variable. A
  // per-class variable matches bare or with a class name appended: "WTPGeneric" is found as "WTP"
  // + "Generic", and the entry returned is that of "WTP", which no longer tells the class. The
  // title functions answer nullopt by showing the label unchanged.
  const int32_t count = fennow_variable_count();
  for (int32_t i = 0; i < count; ++i) {
    fennow_variable_info info{};
    if (fennow_variable(i, &info) != FENNOW_OK) continue;
    const std::string name = info.label;
    if (name == label) return info;
    if (info.per_angler_class == 0) continue;
    // The class names are read until the engine returns null, so this loop needs no class count
    // and follows the engine's list as it grows.
    for (int32_t c = 0; fennow_angler_class_name(c) != nullptr; ++c) {
      if (name + fennow_angler_class_name(c) == label) return info;
    }
  }
  for (int32_t i = 0; i < fennow_indicator_count(); ++i) {
    fennow_variable_info info{};
    if (fennow_indicator(i, &info) == FENNOW_OK && label == info.label) return info;
  }
  return std::nullopt;
}

// An empty unit gives the words alone, without a trailing space.
std::string withUnit(const std::string& words, const std::string& unit) {
  return unit.empty() ? words : words + " " + unit;
}

// The index must lie within shape.scenarios. The -1 that stands for all scenarios has to go
// through chosenScenarios first. The reference points into `shape` and lives no longer than it
// does.
const views::ScenarioShape& scenarioOf(const views::SweepShape& shape, int scenario) {
  return shape.scenarios[static_cast<std::size_t>(scenario)];
}

// Any negative number selects every scenario, in index order; with six scenarios -1 gives 0 to 5
// and 2 gives just 2. An index past the end gives an empty list, and so a page without panels.
std::vector<int> chosenScenarios(const views::SweepShape& shape, int scenario) {
  std::vector<int> chosen;
  for (int s = 0; s < static_cast<int>(shape.scenarios.size()); ++s) {
    if (scenario < 0 || s == scenario) chosen.push_back(s);
  }
  return chosen;
}

// The settings become the first note; the page builders append theirs after it, so the order of
// the push_back calls is the order of the notes.
chart::Page pageFor(const ViewContext& context, const std::string& what) {
  chart::Page page;
  page.title = context.species + ": " + what;
  page.notes.push_back(context.settings);
  return page;
}

}  // namespace

chart::Page resultsPage(const ResultSet& results) {
  chart::Page page;
  page.title = results.species + ": " + chartTitle(results.variable) + results.factorNote;
  page.notes = {results.settings, "table: " + results.tablePath};
  for (const Series& series : results.series) {
    chart::Panel panel;
    panel.title = "Scenario " + std::to_string(series.scenario) + ": " + std::string(leverWords(series.lever)) + " sweep";
    fennow_lever_info lever{};
    // A lever the engine does not know falls back to the axis label that came with the series, so
    // the panel still has an x title.
    panel.xTitle = fennow_lever(static_cast<int32_t>(series.lever), &lever) == FENNOW_OK
                       ? std::string(lever.words) + " (" + lever.unit + ")"
                       : series.xLabel;
    panel.yTitle = variableAxisTitle(results.variable) + results.factorNote;
    panel.legendTitle = series.legendTitle;
    for (std::size_t r = 0; r < series.y.size(); ++r) {
      chart::Series line;
      // A single repetition needs no legend: the y title names the variable.
      if (series.y.size() > 1) line.name = r < series.legend.size() ? series.legend[r] : series.yLabels[r];
      line.x.assign(series.x.begin(), series.x.end());
      line.y.assign(series.y[r].begin(), series.y[r].end());
      // Colour and marker both follow the repetition's index, so a repetition keeps its look from
      // one scenario's panel to the next.
      line.colour = std::string(chart::categoricalColour(r));
      line.marker = chart::categoricalMarker(r);
      panel.series.push_back(std::move(line));
    }
    page.panels.push_back(std::move(panel));
  }
  return page;
}

std::string variableTitle(const std::string& label) {
  const std::optional<fennow_variable_info> info = variableInfo(label);
  if (!info) return label;
  return label + " (" + info->words + ", " + info->unit + ")";
}

std::string variableAxisTitle(const std::string& label) {
  const std::optional<fennow_variable_info> info = variableInfo(label);
  if (!info) return label;
  // The catalogue's words up to their explanation (a colon, "for ...", a comma), without "of the
  // angler class", which the chart's notes name: "willingness to pay (100 money units per angler)".
  std::string words = info->words;
  // Each cut works on what the earlier ones left, so the text ends at the first of the three
  // marks: "a, b for c: d" becomes "a, b for c", then "a, b", then "a". The test at > 0 keeps a
  // text that begins with a mark from being cut to nothing.
  for (const std::string_view cut : {":", " for ", ", "}) {
    if (const std::size_t at = words.find(cut); at != std::string::npos && at > 0) words.resize(at);
  }
  constexpr std::string_view kOfClass = " of the angler class";
  if (const std::size_t at = words.find(kOfClass); at != std::string::npos) words.erase(at, kOfClass.size());
  const std::string unit = info->unit;
  return unit.empty() ? words : words + " (" + unit + ")";
}

std::string chartTitle(const std::string& label) {
  const std::optional<fennow_variable_info> info = variableInfo(label);
  if (!info) return label;
  const std::string unit = info->unit;
  return std::string(info->words) + (unit.empty() ? "" : " (" + unit + ")");
}

std::string scenarioTitle(const views::SweepShape& shape, int scenario) {
  // The number is printed as passed in, which is the 0-based index into shape.scenarios, without
  // the shift by one that the trajectory CSV applies.
  return "Scenario " + std::to_string(scenario) + ": " + scenarioOf(shape, scenario).lever.words + " sweep";
}

std::string repetitionWords(const views::SweepShape& shape, int scenario, int repetition) {
  const views::ScenarioShape& s = scenarioOf(shape, scenario);
  // A negative axis_lever means that no lever varies over the repetitions, so it is ruled out
  // before the lever is looked up and the axis value is read.
  if (shape.repetitions <= 1 || s.info.axis_lever < 0) return "";
  fennow_lever_info axis{};
  if (fennow_lever(s.info.axis_lever, &axis) != FENNOW_OK) return "";
  return std::string(axis.words) + " " + withUnit(chart::shortNumber(s.axis.values[repetition]), s.axisUnit);
}

std::string leverValueWords(const views::ScenarioShape& scenario, int level) {
  return withUnit(chart::shortNumber(scenario.leverValues[static_cast<std::size_t>(level)]), scenario.lever.unit);
}

chart::Page trajectoryPage(const fennow_engine* engine, const views::SweepShape& shape, const ViewContext& context,
                           const std::string& label, int scenario) {
  const views::ScenarioShape& s = scenarioOf(shape, scenario);
  chart::Page page = pageFor(context, chartTitle(label) + " year by year");
  page.sharedY = true;
  page.columns = std::min<std::size_t>(static_cast<std::size_t>(shape.repetitions), 2);

  // What only the angling model computes has no value in the burn-in: the axis then starts shortly
  // before the anglers arrive, so that their first years get the width of the chart.
  std::vector<std::vector<double>> values;
  bool burnInValues = false;
  for (int r = 0; r < shape.repetitions; ++r) {
    for (int k = 0; k < views::kLevelCount; ++k) {
      values.push_back(views::trajectoryValues(engine, scenario, r, k, label));
      for (int year = 1; year < views::kFirstAnglingYear; ++year) {
        // One value before the anglers arrive, in any repetition or level, is enough to switch all
        // panels to the full time axis. Year 1 sits at index 0, hence year - 1. Without
        // trajectories every value is NaN and the short axis is chosen.
        burnInValues = burnInValues || !std::isnan(values.back()[static_cast<std::size_t>(year - 1)]);
      }
    }
  }
  // The limits, like the year 101 in the texts below, are literals: they do not follow
  // kFirstAnglingYear or kYearCount and have to be changed along with them.
  const chart::Axis years = burnInValues ? chart::Axis{0.0, 150.0, 25.0} : chart::Axis{95.0, 150.0, 5.0};
  // With several repetitions the panel titles name the repetition, so the scenario moves into this
  // note; with one, the panel title carries it.
  page.notes.push_back((shape.repetitions > 1 ? scenarioTitle(shape, scenario) + "; one line per level"
                                              : std::string("one line per level of the lever")) +
                       (burnInValues ? "" : "; the angling model computes it from year 101 on, when the anglers arrive"));

  for (int r = 0; r < shape.repetitions; ++r) {
    chart::Panel panel;
    panel.title = shape.repetitions > 1 ? "Repetition " + std::to_string(r) + ": " + repetitionWords(shape, scenario, r)
                                        : scenarioTitle(shape, scenario);
    panel.xTitle = "year";
    panel.yTitle = variableAxisTitle(label);
    panel.legendTitle = std::string(s.lever.words) + ", level";
    panel.xAxis = years;
    // The shading starts at year 1 on the full axis and at 95 on the short one, so it does not
    // begin left of the visible range, and it ends the year before the anglers arrive.
    panel.bands.push_back({std::max(1.0, years.low), static_cast<double>(views::kFirstAnglingYear - 1),
                           "burn-in without anglers"});
    panel.rules.push_back({static_cast<double>(views::kFirstAnglingYear), "anglers arrive (year 101)"});
    std::vector<double> yearNumbers;
    for (int year = 1; year <= views::kYearCount; ++year) yearNumbers.push_back(year);
    for (int k = 0; k < views::kLevelCount; ++k) {
      chart::Series line;
      line.name = std::to_string(k) + ": " + leverValueWords(s, k);
      line.x = yearNumbers;
      // The loop above filled `values` repetition by repetition with the levels inside, so
      // repetition 2, level 3 is at 2 x 11 + 3 = 25. Both loops must keep that order. The column
      // is moved out, so each entry can be used only once.
      line.y = std::move(values[static_cast<std::size_t>(r * views::kLevelCount + k)]);
      line.colour = chart::orderedColour(static_cast<std::size_t>(k), views::kLevelCount);
      line.marker = chart::Marker::None;
      line.lineWidth = 1.8;
      panel.series.push_back(std::move(line));
    }
    page.panels.push_back(std::move(panel));
  }
  return page;
}

chart::Page tradeoffPage(const fennow_engine* engine, const views::SweepShape& shape, const ViewContext& context,
                         const std::string& xLabel, const std::string& yLabel, int scenario, int statusQuo) {
  chart::Page page = pageFor(context, variableAxisTitle(yLabel) + " against " + variableAxisTitle(xLabel));
  page.notes.push_back("one panel per scenario, each on its own scale; markers labelled with the lever's value at "
                       "each level; ringed: the status quo, level " + std::to_string(statusQuo));
  // Makes one line of points for scenario s and repetition r, with level k at position k. `index`
  // only picks colour and marker, separately from r. A label that is not a table of the run gives
  // NaN for all its points.
  const auto series = [&](int s, int r, std::size_t index, const std::string& name) {
    const views::ScenarioShape& sc = scenarioOf(shape, s);
    const views::LevelArray x = views::levelValues(engine, xLabel, s, r);
    const views::LevelArray y = views::levelValues(engine, yLabel, s, r);
    chart::Series points;
    points.name = name;
    points.x.assign(x.begin(), x.end());
    points.y.assign(y.begin(), y.end());
    for (int k = 0; k < views::kLevelCount; ++k) {
      points.pointLabels.push_back(chart::shortNumber(sc.leverValues[static_cast<std::size_t>(k)]));
    }
    points.colour = std::string(chart::categoricalColour(index));
    points.marker = chart::categoricalMarker(index);
    points.lineWidth = 1.0;
    // The points stand in level order, so the status-quo level is also the position of the point
    // to ring.
    points.highlighted = {static_cast<std::size_t>(statusQuo)};
    return points;
  };
  const auto panelFor = [&](const std::string& title) {
    chart::Panel panel;
    panel.title = title;
    panel.xTitle = variableAxisTitle(xLabel);
    panel.yTitle = variableAxisTitle(yLabel);
    panel.yFromZero = false;
    panel.highlightName = "status quo (level " + std::to_string(statusQuo) + ")";
    return panel;
  };
  const std::vector<int> chosen = chosenScenarios(shape, scenario);
  if (shape.repetitions <= 1) {
    // Small multiples: one panel per scenario, its markers labelled with the lever's values.
    page.columns = std::min<std::size_t>(chosen.size(), 3);
    for (const int s : chosen) {
      const views::ScenarioShape& sc = scenarioOf(shape, s);
      chart::Panel panel = panelFor(scenarioTitle(shape, s) + " (" + sc.lever.unit + ")");
      // Each panel holds a single series whose scenario is in the panel title, so the name stays
      // empty and every panel uses the first colour and marker.
      panel.series.push_back(series(s, 0, 0, ""));
      page.panels.push_back(std::move(panel));
    }
    return page;
  }
  page.columns = std::min<std::size_t>(chosen.size(), 2);  // three panels in a row are too wide to read
  for (const int s : chosen) {
    const views::ScenarioShape& sc = scenarioOf(shape, s);
    chart::Panel panel = panelFor(scenarioTitle(shape, s) + " (" + sc.lever.unit + ")");
    fennow_lever_info axis{};
    if (fennow_lever(sc.info.axis_lever, &axis) == FENNOW_OK) panel.legendTitle = axis.words;
    for (int r = 0; r < shape.repetitions; ++r) {
      // The axis value with its unit names the series, under a legend title that gives the words
      // of the lever varied.
      const std::string name = withUnit(chart::shortNumber(sc.axis.values[r]), sc.axisUnit);
      panel.series.push_back(series(s, r, static_cast<std::size_t>(r), name));
    }
    page.panels.push_back(std::move(panel));
  }
  return page;
}

chart::Page gridPage(const fennow_engine* engine, const views::SweepShape& shape, const ViewContext& context,
                     const std::string& label, int scenario) {
  chart::Page page = pageFor(context, chartTitle(label) + " by level and repetition");
  page.columns = 1;
  for (const int s : chosenScenarios(shape, scenario)) {
    const views::ScenarioShape& sc = scenarioOf(shape, s);
    chart::Panel panel;
    panel.kind = chart::PanelKind::Heat;
    panel.title = scenarioTitle(shape, s);
    panel.xTitle = std::string(sc.lever.words) + " (" + sc.lever.unit + "), level 0 to 10";
    fennow_lever_info axis{};
    // Without a lever varied over the repetitions the lookup is expected to fail, and the y title
    // then stays empty.
    if (fennow_lever(sc.info.axis_lever, &axis) == FENNOW_OK) {
      panel.yTitle = std::string(axis.words) + (sc.axisUnit.empty() ? "" : " (" + sc.axisUnit + ")");
    }
    for (int k = 0; k < views::kLevelCount; ++k) {
      panel.heat.columns.push_back(chart::shortNumber(sc.leverValues[static_cast<std::size_t>(k)]));
    }
    for (int r = 0; r < shape.repetitions; ++r) {
      panel.heat.rows.push_back(chart::shortNumber(sc.axis.values[r]));
      const views::LevelArray values = views::levelValues(engine, label, s, r);
      // The cells are stored row by row: each repetition appends its 11 levels, so repetition 1,
      // level 4 lands at 11 + 4 = 15. The row label is pushed in the same pass, and the column
      // labels above follow the same level order.
      panel.heat.values.insert(panel.heat.values.end(), values.begin(), values.end());
    }
    panel.heat.scaleTitle = variableAxisTitle(label);
    page.panels.push_back(std::move(panel));
  }
  return page;
}

chart::Page levelComparisonPage(const views::SweepShape& shape, const ViewContext& context,
                                const std::vector<views::ComparisonBlock>& blocks, int statusQuo) {
  // The panels plot the variables' own values; the percent differences that the blocks also carry
  // are not drawn.
  chart::Page page = pageFor(context, "each level against the status quo");
  page.notes.push_back("one panel per scenario and variable, each on its own scale; ringed: the status quo, level " +
                       std::to_string(statusQuo));
  std::size_t variables = 0;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const views::ComparisonBlock& block = blocks[b];
    // A scenario's repetitions follow each other: its panels are made at its first block.
    if (b > 0 && blocks[b - 1].scenario == block.scenario) continue;
    const views::ScenarioShape& sc = scenarioOf(shape, block.scenario);
    fennow_lever_info axis{};
    // The axis lever is looked up only when there are several repetitions. `repeated` therefore
    // also tells that `axis` is filled, and the legend title and line names below depend on it.
    const bool repeated = shape.repetitions > 1 && fennow_lever(sc.info.axis_lever, &axis) == FENNOW_OK;
    variables = std::max(variables, block.variables.size());
    for (std::size_t v = 0; v < block.variables.size(); ++v) {
      chart::Panel panel;
      // The y axis gives the unit and the x axis the lever: the title names the scenario and the variable.
      std::string words = variableAxisTitle(block.variables[v].label);
      // Removes the unit that variableAxisTitle appended: "fish density (fish per ha)" becomes
      // "fish density".
      if (const std::size_t unit = words.find(" ("); unit != std::string::npos) words.resize(unit);
      panel.title = "Scenario " + std::to_string(block.scenario) + ": " + words;
      panel.xTitle = std::string(sc.lever.words) + " (" + sc.lever.unit + ")";
      panel.yTitle = variableAxisTitle(block.variables[v].label);
      panel.yFromZero = false;
      panel.highlightName = "status quo (level " + std::to_string(statusQuo) + ")";
      if (repeated) panel.legendTitle = axis.words;
      // Runs over the neighbouring blocks of the same scenario, one line each. With two scenarios
      // of four repetitions, b = 4 covers blocks 4 to 7. The blocks must be grouped by scenario,
      // and each must hold the same variables in the same order as the first, because v indexes
      // them all.
      for (std::size_t r = b; r < blocks.size() && blocks[r].scenario == block.scenario; ++r) {
        chart::Series line;
        if (repeated) line.name = withUnit(chart::shortNumber(sc.axis.values[blocks[r].repetition]), sc.axisUnit);
        line.x.assign(sc.leverValues.begin(), sc.leverValues.end());
        line.y.assign(blocks[r].variables[v].values.begin(), blocks[r].variables[v].values.end());
        // Counting from the scenario's first block restarts the colours in every panel: block 6
        // with b = 4 gets colour 2, as block 2 does with b = 0.
        line.colour = std::string(chart::categoricalColour(r - b));
        line.marker = chart::categoricalMarker(r - b);
        line.highlighted = {static_cast<std::size_t>(statusQuo)};
        panel.series.push_back(std::move(line));
      }
      page.panels.push_back(std::move(panel));
    }
  }
  // The panels were added scenario by scenario, so a width of the largest variable count puts each
  // scenario on its own row as long as all have the same number: six scenarios of five variables
  // make six rows of five.
  page.columns = variables;  // a row per scenario
  return page;
}

}  // namespace fennow_cli
