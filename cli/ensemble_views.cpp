/*
 * Shows an ensemble the engine already holds in three ways: a sweep level by level, one row year
 * by year, and one row's summary as draws accumulate. focusRow turns the text of --for into a row
 * number before the run, which the last two views depend on, and the trajectory view also needs
 * the engine to have kept that row while running. Each view reads the engine's tables, settles its
 * columns, writes a table or CSV and then an optional chart, and returns the exit status. Sweep
 * rows are numbered by scenario, then repetition, then level throughout.
 */
#include "ensemble_views.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "chart.h"
#include "ensemble_shared.h"
#include "evaluate_shared.h"
#include "text_table.h"
#include "view_data.h"

namespace fennow_cli {
namespace {

// Returned when the engine lacks the data for a view, or when a CSV or chart cannot be written.
constexpr int kExitFailed = 1;
// Returned when a variable or target named on the command line is not known.
constexpr int kExitUsage = 2;

// The leading columns of a sweep ensemble's central table (row, scenario, repetition, level, the ten
// settings columns, axis) and of its summary (row, scenario, repetition, level, statistic, quantile).
constexpr int kSweepCentralLeading = 15;
constexpr int kSweepSummaryLeading = 6;
// What a sweep's summary shows without --variables: few, since each is a row of panels.
const std::vector<std::string> kSweepVariables{"Harvest_D", "WTP", "B_B0"};

// The shades of a banded series.
constexpr double kOuterOpacity = 0.15;
// Shades the middle 50 % over the paler outer band in addBands, and on its own the 10-90 % band of
// the convergence chart.
constexpr double kInnerOpacity = 0.32;

// Cuts at colons if the text has one anywhere, otherwise at commas: \"0:1:5\" gives 0, 1, 5 and
// \"45,3\" gives 45, 3. ok turns false, and stays so, once a part is empty or not a number to its
// last character.
std::vector<double> split(const std::string& text, bool& ok) {
  std::vector<double> values;
  std::stringstream in(text);
  std::string part;
  ok = true;
  while (std::getline(in, part, text.find(':') != std::string::npos ? ':' : ',')) {
    char* end = nullptr;
    values.push_back(std::strtod(part.c_str(), &end));
    // strtod stops at the first character it cannot use, so the end pointer must have reached the
    // end of the part: \"45cm\" is refused although it starts with a number.
    ok = ok && !part.empty() && end == part.c_str() + part.size();
  }
  return values;
}

// The position of a label in a table with its leading columns still on, or -1 when there is none.
int column(const fennow_table& table, const std::string& label) {
  for (int32_t c = 0; c < table.columns; ++c) {
    if (label == table.column_labels[c]) return c;
  }
  return -1;
}

// Counts the leading columns, unlike ValueTable::at, so indices of the two must not be mixed. Row
// 2, column 3 of a table 10 columns wide is value 2 x 10 + 3 = 23. Nothing is checked, so a column
// of -1 must be caught beforehand.
double at(const fennow_table& table, int row, int c) { return table.values[row * table.columns + c]; }

// Copies the names in row order, so that names[r] goes with row r of the engine's tables.
std::vector<std::string> rowNames(const fennow_engine* engine) {
  std::vector<std::string> names;
  for (int32_t r = 0; r < fennow_engine_ensemble_count(engine); ++r) names.emplace_back(fennow_engine_ensemble_name(engine, r));
  return names;
}

// The summary's value columns of the chosen variables (or the view's default).
std::optional<std::vector<int>> chosenColumns(const ValueTable& summary, const std::vector<std::string>& given,
                                              bool sweep) {
  std::string problem;
  // A sweep without --variables gets its own short list; any other empty list is passed on, and
  // shownColumns then picks the default.
  const std::vector<std::string>& labels = given.empty() && sweep ? kSweepVariables : given;
  std::optional<std::vector<int>> columns = shownColumns(summary.view, labels, problem);
  if (!columns) std::cerr << "fennow: " << problem << "\n";
  return columns;
}

// A median line over x with its 50 % and 90 % bands shaded beneath, in one colour.
void addBands(chart::Panel& panel, const std::vector<double>& x, const std::vector<double>& q05,
              const std::vector<double>& q25, const std::vector<double>& q50, const std::vector<double>& q75,
              const std::vector<double>& q95, const std::string& colour, const std::string& medianName,
              bool nameBands) {
  // The wide band goes in first, then the narrow one, then the median. The tuples hold pointers,
  // so the quantiles are copied only into the series.
  for (const auto& [low, high, opacity, name] :
       {std::tuple{&q05, &q95, kOuterOpacity, "90 % of draws"}, std::tuple{&q25, &q75, kInnerOpacity, "50 % of draws"}}) {
    chart::Series area;
    // A chart with several median lines names its bands once, or the legend would repeat them for
    // each line.
    area.name = nameBands ? name : "";
    area.x = x;
    // The area is filled between y as its upper edge and lower as its bottom edge; with line off,
    // neither edge is drawn as a line.
    area.y = *high;
    area.lower = *low;
    area.colour = colour;
    area.fillOpacity = opacity;
    area.marker = chart::Marker::None;
    area.line = false;
    panel.series.push_back(std::move(area));
  }
  chart::Series median;
  median.name = medianName;
  median.x = x;
  median.y = q50;
  median.colour = colour;
  median.marker = chart::Marker::None;
  median.lineWidth = 2.2;
  panel.series.push_back(std::move(median));
}

// A thin dashed black line, set apart from the coloured medians. The convergence view borrows it
// for the mean and changes its colour.
chart::Series withoutUncertainty(const std::vector<double>& x, const std::vector<double>& y, const std::string& name) {
  chart::Series line;
  line.name = name;
  line.x = x;
  line.y = y;
  line.colour = "#000000";
  line.marker = chart::Marker::None;
  line.lineWidth = 1.4;
  line.dashed = true;
  return line;
}

// One scenario of the plan as the views name it.
struct ScenarioWords {
  // The three structs are filled by scenarioWords. axis means something only while hasAxis is
  // true.
  fennow_scenario_info info{};
  fennow_lever_info lever{};
  fennow_lever_info axis{};
  bool hasAxis = false;
};

ScenarioWords scenarioWords(int type, int scenario) {
  ScenarioWords words;
  fennow_plan_scenario(type, scenario, &words.info);
  fennow_lever(words.info.lever, &words.lever);
  // A negative axis lever marks a scenario whose repetitions do not vary a second lever. The test
  // comes first, so that no such number is passed on to the lookup.
  words.hasAxis = words.info.axis_lever >= 0 && fennow_lever(words.info.axis_lever, &words.axis) == FENNOW_OK;
  return words;
}

// Empty without an axis, which callers use as the sign to leave the repetition unnamed. Otherwise
// name, value and unit are joined by spaces, with the unit dropped when it is empty.
std::string axisWords(const ScenarioWords& words, double value) {
  if (!words.hasAxis) return "";
  return std::string(words.axis.name) + " " + chart::shortNumber(value) +
         (words.axis.unit[0] != '\0' ? " " + std::string(words.axis.unit) : "");
}

}  // namespace

// The kind of run decides how the text is read: a sweep level, lever values or a regulation's
// name, tested in that order. An empty text picks a default row; a wrong one returns nothing and
// puts the reason in problem.
std::optional<int> focusRow(const std::string& text, const FocusChoices& choices, std::string& problem) {
  if (choices.scenarioType >= 0) {
    fennow_plan_info plan{};
    fennow_plan(choices.scenarioType, &plan);
    if (text.empty()) return 0;
    bool ok = false;
    std::vector<double> parts = split(text, ok);
    // A single number is a level of scenario 0, repetition 0, so \"7\" becomes 0:0:7. Two numbers
    // are left as they are and refused below.
    if (parts.size() == 1) parts.insert(parts.begin(), {0.0, 0.0});
    const std::vector<int> limits{plan.scenarios, plan.repetitions, FENNOW_LEVELS};
    ok = ok && parts.size() == 3;
    for (std::size_t i = 0; ok && i < 3; ++i) {
      // The parts are still doubles here, so whole numbers are asked for explicitly: 2.5 is
      // refused, and NaN fails the comparisons. Only then are the casts below sound.
      ok = parts[i] >= 0 && parts[i] < limits[i] && parts[i] == std::floor(parts[i]);
    }
    if (!ok) {
      problem = "--for: '" + text + "' is not a level of the sweep; give scenario:repetition:level (scenario 0 to " +
                std::to_string(plan.scenarios - 1) + ", repetition 0 to " + std::to_string(plan.repetitions - 1) +
                ", level 0 to 10), or a level of scenario 0";
      return std::nullopt;
    }
    // Levels run fastest, then repetitions, then scenarios. With 3 repetitions and 11 levels,
    // 1:2:3 is row (1 x 3 + 2) x 11 + 3 = 58.
    return (static_cast<int>(parts[0]) * plan.repetitions + static_cast<int>(parts[1])) * FENNOW_LEVELS +
           static_cast<int>(parts[2]);
  }
  if (!choices.leverValues.empty()) {
    if (text.empty()) return 0;
    bool ok = false;
    const std::vector<double> given = split(text, ok);
    // The text must give one value per lever, so a grid needs both and a single lever just one.
    if (ok && given.size() == choices.leverValues.size()) {
      int row = 0;
      for (std::size_t l = 0; l < given.size() && ok; ++l) {
        const std::vector<double>& values = choices.leverValues[l];
        // Compared for exact equality, so the value must be one of those run; the nearest is not
        // taken.
        const auto found = std::find(values.begin(), values.end(), given[l]);
        ok = found != values.end();
        // Builds the row with the last lever running fastest. For 30, 45, 60 by 1, 2, 3 the text
        // 45,3 gives 1, then 1 x 3 + 2 = 5. A value not found makes row meaningless, but ok is
        // false by then and it is dropped.
        row = row * static_cast<int>(values.size()) + static_cast<int>(found - values.begin());
      }
      if (ok) return row;
    }
    problem = "--for: '" + text + "' is not one of the lever's values" +
              (choices.leverValues.size() > 1 ? " (for a grid give both values: 45,3)" : "");
    return std::nullopt;
  }
  // A status quo of -1 would be no row at all, so the first one is taken instead.
  if (text.empty()) return std::max(choices.statusQuo, 0);
  const auto found = std::find(choices.names.begin(), choices.names.end(), text);
  if (found == choices.names.end()) {
    problem = "--for: there is no regulation '" + text + "'";
    return std::nullopt;
  }
  // If two regulations share a name, the first of them is meant.
  return static_cast<int>(found - choices.names.begin());
}

// Prints a table for each scenario, or one CSV of everything, and draws one panel for each
// variable and scenario. Columns and targets are settled first, so a wrong name ends the view
// before any output.
int showSweepEnsemble(const fennow_engine* engine, const EnsembleShow& show) {
  // Read back from the engine, so that the plan described here is that of the ensemble it holds,
  // joined blocks included.
  const int type = fennow_engine_ensemble_scenario_type(engine);
  fennow_plan_info plan{};
  fennow_plan(type, &plan);
  const std::vector<std::string> names = rowNames(engine);
  fennow_table centralTable{};
  fennow_table summaryTable{};
  fennow_engine_ensemble_central(engine, &centralTable);
  fennow_engine_ensemble_summary(engine, &summaryTable);
  // The two tables have different numbers of leading columns, 6 here and 15 below; once they are
  // cut off, one index c finds the same variable in both. -1 says that a sweep has no status quo.
  const ValueTable summary = valuesOf(summaryTable, kSweepSummaryLeading, fennow_ensemble_statistic_count(), names, -1);
  const ValueTable central = valuesOf(centralTable, kSweepCentralLeading, 1, names, -1);
  const std::optional<std::vector<int>> columns = chosenColumns(summary, show.variables, true);
  if (!columns) return kExitUsage;

  const std::optional<std::vector<std::vector<double>>> chances = targetProbabilities(engine, show.targets);
  if (!chances) return kExitUsage;
  const std::vector<std::vector<double>>& probabilities = *chances;

  const int q05 = statistic("q05"), q10 = statistic("q10"), q25 = statistic("q25"), q50 = statistic("q50"),
            q75 = statistic("q75"), q90 = statistic("q90"), q95 = statistic("q95");
  // Looked up in the uncut central table, since the settings and axis columns are among those that
  // central leaves out.
  const int axisColumn = column(centralTable, "axis");
  const auto printTable = [&](std::ostream& to) {
    to << show.title << ", year 150\n" << show.context << "\n";
    std::vector<std::string> legend;
    for (int c : *columns) legend.emplace_back(summary.view.table.column_labels[c]);
    for (int s = 0; s < plan.scenarios; ++s) {
      const ScenarioWords words = scenarioWords(type, s);
      // Scenarios may sweep different levers, so the column with the level's setting is found anew
      // for each.
      const int leverColumn = column(centralTable, words.lever.column_label);
      to << "\nScenario " << s << ": " << words.lever.words << " sweep\n";
      std::vector<std::string> titles{"level", words.lever.column_label};
      // Without an axis there is nothing to tell repetitions apart by, so the column is added only
      // with one. The same condition below must add the matching cell, or cells and titles would
      // shift apart.
      if (words.hasAxis) titles.insert(titles.begin(), "repetition");
      for (int c : *columns) titles.push_back(headerLabel(summary.view.table.column_labels[c]));
      for (const std::string& target : show.targets) titles.push_back("P(" + target + ")");
      TextTable text(titles, words.hasAxis ? 1 : 0);
      for (int r = 0; r < plan.repetitions; ++r) {
        for (int k = 0; k < FENNOW_LEVELS; ++k) {
          // The same numbering as in focusRow, and the order in which the engine lists its rows.
          const int row = (s * plan.repetitions + r) * FENNOW_LEVELS + k;
          std::vector<std::string> cells{std::to_string(k), cellValue(at(centralTable, row, leverColumn))};
          if (words.hasAxis) cells.insert(cells.begin(), axisWords(words, at(centralTable, row, axisColumn)));
          for (int c : *columns) {
            cells.push_back(cellValue(summary.at(row, q50, c)) + " [" + cellValue(summary.at(row, q10, c)) + ", " +
                            cellValue(summary.at(row, q90, c)) + "]");
          }
          for (const std::vector<double>& p : probabilities) {
            cells.push_back(cellValue(p[static_cast<std::size_t>(row)]));
          }
          text.add(cells);
        }
      }
      text.print(to);
    }
    to << "\nMedian of the draws [10 %, 90 % quantiles]; P: the share of the draws meeting the target.\n";
    printLegend(legend, to);
    to << indicatorNote() << "\n";
  };
  const auto printCsv = [&](std::ostream& out) {
    out << "scenario,repetition,level";
    for (int c = 1; c < kSweepCentralLeading; ++c) {
      // Columns 1 to 3 are the scenario, repetition and level already written by name; from column
      // 4 on the table's own labels are used.
      if (c > 3) out << "," << centralTable.column_labels[c];
    }
    out << ",statistic";
    for (int32_t c = 0; c < summary.view.table.columns; ++c) out << "," << summary.view.table.column_labels[c];
    for (const std::string& target : show.targets) out << "," << quoted("P(" + target + ")");
    out << "\n";
    for (int row = 0; row < centralTable.rows; ++row) {
      // -1 stands for the run without uncertainty, written ahead of the statistics of the same
      // row.
      for (int s = -1; s < fennow_ensemble_statistic_count(); ++s) {
        // Starts at 1 to leave out the row number in column 0, as the header does.
        for (int c = 1; c < kSweepCentralLeading; ++c) out << (c == 1 ? "" : ",") << views::csvNumber(at(centralTable, row, c));
        out << "," << (s < 0 ? "central" : fennow_ensemble_statistic(s));
        for (int32_t c = 0; c < summary.view.table.columns; ++c) {
          out << "," << views::csvNumber(s < 0 ? central.at(row, 0, c) : summary.at(row, s, c));
        }
        for (const std::vector<double>& p : probabilities) out << "," << views::csvNumber(p[static_cast<std::size_t>(row)]);
        out << "\n";
      }
    }
  };
  // A CSV that fails does not stop the chart; it only turns the exit status at the end.
  const bool csvWritten =
      showTableOrCsv(show.csv, [&](std::ostream& to, bool csv) { csv ? printCsv(to) : printTable(to); });

  if (!show.plotPath.empty()) {
    chart::Page page;
    page.title = show.title;
    page.notes = {show.context, "line: the median of the draws, shaded: the middle 50 % and 90 % of them; dashed: "
                                "the run without uncertainty"};
    for (int c : *columns) {
      const std::string label = summary.view.table.column_labels[c];
      // Scenarios run inside variables, so the panels of one variable follow each other and can
      // share a row of the page.
      for (int s = 0; s < plan.scenarios; ++s) {
        const ScenarioWords words = scenarioWords(type, s);
        const int leverColumn = column(centralTable, words.lever.column_label);
        chart::Panel panel;
        panel.title = headerLabel(label) + ", scenario " + std::to_string(s) + ": " + words.lever.words;
        panel.xTitle = std::string(words.lever.words) + (words.lever.unit[0] != '\0' ? " (" + std::string(words.lever.unit) + ")" : "");
        panel.yTitle = axisTitle(label);
        for (int r = 0; r < plan.repetitions; ++r) {
          std::vector<double> x, lines[5], deterministic;
          for (int k = 0; k < FENNOW_LEVELS; ++k) {
            const int row = (s * plan.repetitions + r) * FENNOW_LEVELS + k;
            x.push_back(at(centralTable, row, leverColumn));
            int i = 0;
            // Filled in the order addBands takes them: 5, 25, 50, 75 and 95 %. The 10 and 90 %
            // quantiles are for the table only.
            for (int q : {q05, q25, q50, q75, q95}) lines[i++].push_back(summary.at(row, q, c));
            deterministic.push_back(central.at(row, 0, c));
          }
          const int first = (s * plan.repetitions + r) * FENNOW_LEVELS;
          const std::string colour(chart::categoricalColour(static_cast<std::size_t>(r)));
          // The axis value is read at level 0 and stands for the whole repetition, which is drawn
          // as one line.
          const std::string repetition = axisWords(words, at(centralTable, first, axisColumn));
          // Bands are named for the first repetition only; each median is named after its axis
          // value so that the colours can be told apart.
          addBands(panel, x, lines[0], lines[1], lines[2], lines[3], lines[4], colour,
                   repetition.empty() ? "median" : "median, " + repetition, r == 0);
          panel.series.push_back(withoutUncertainty(x, deterministic, r == 0 ? "without uncertainty" : ""));
        }
        page.panels.push_back(std::move(panel));
      }
    }
    // One column per scenario up to three: 3 variables in 2 scenarios make 6 panels in 3 rows of
    // 2.
    page.columns = static_cast<std::size_t>(std::min(plan.scenarios, 3));
    if (!writeChart(page, show.plotPath)) return kExitFailed;
  }
  return csvWritten ? 0 : kExitFailed;
}

int showEnsembleTrajectory(const fennow_engine* engine, const std::string& rowName, const std::string& variable,
                           const EnsembleShow& show) {
  fennow_table central{};
  // Statistic -1 asks for the run without uncertainty. The engine's refusal is also how this view
  // learns that no trajectory was kept.
  if (fennow_engine_ensemble_trajectory(engine, -1, &central) != FENNOW_OK) {
    std::cerr << "fennow: the ensemble kept no trajectory\n";
    return kExitFailed;
  }
  int c = column(central, variable);
  // A name that is no column by itself is tried with each angler class's name behind it, and the
  // first match is shown. The list of classes ends at a null name.
  for (int32_t k = 0; c < 0 && fennow_angler_class_name(k) != nullptr; ++k) {
    c = column(central, variable + fennow_angler_class_name(k));
  }
  // Refuses column 0 along with -1: that is the year, the x axis here and not a variable.
  if (c < 1) {
    std::string accepted;
    for (int32_t i = 1; i < central.columns; ++i) accepted += (i == 1 ? "" : ", ") + std::string(central.column_labels[i]);
    std::cerr << "fennow: --trajectory: '" << variable << "' is not a trajectory variable; accepted " << accepted << "\n";
    return kExitUsage;
  }
  const std::string label = central.column_labels[c];
  const int statistics = fennow_ensemble_statistic_count();
  // Indexed by statistic, then by year from 0, in the library's order of statistics, so that
  // statistic(name) can be used to find a list.
  std::vector<std::vector<double>> byStatistic(static_cast<std::size_t>(statistics));
  for (int s = 0; s < statistics; ++s) {
    fennow_table table{};
    fennow_engine_ensemble_trajectory(engine, s, &table);
    for (int32_t year = 0; year < table.rows; ++year) byStatistic[static_cast<std::size_t>(s)].push_back(at(table, year, c));
  }
  std::vector<double> years, deterministic;
  bool burnInValues = false;
  for (int32_t year = 0; year < central.rows; ++year) {
    years.push_back(at(central, year, 0));
    deterministic.push_back(at(central, year, c));
    // Row 0 is year 1, hence the + 1. A single number before the anglers arrive is enough to show
    // the burn-in; a variable that is NaN throughout those years has nothing to draw there.
    burnInValues = burnInValues || (year + 1 < FENNOW_FIRST_ANGLING_YEAR && !std::isnan(deterministic.back()));
  }
  const auto quantile = [&](const char* name) { return byStatistic[static_cast<std::size_t>(statistic(name))]; };

  const auto printTable = [&](std::ostream& to) {
    to << show.title << ": " << headerLabel(label) << " year by year for " << rowName << "\n" << show.context << "\n\n";
    TextTable text({"year", "without uncertainty", "median [10 %, 90 %]"});
    // A choice of years, closer together just after the anglers arrive, where the change is to be
    // seen. Year y is at index y - 1, so the table must reach year 150.
    for (int year : {1, 25, 50, 75, 100, 101, 102, 105, 110, 120, 130, 140, 150}) {
      const auto i = static_cast<std::size_t>(year - 1);
      // Leaves out burn-in rows that would hold no numbers.
      if (!burnInValues && year < FENNOW_FIRST_ANGLING_YEAR) continue;
      text.add({std::to_string(year), cellValue(deterministic[i]),
                cellValue(quantile("q50")[i]) + " [" + cellValue(quantile("q10")[i]) + ", " +
                    cellValue(quantile("q90")[i]) + "]"});
    }
    text.print(to);
    printLegend({label}, to);
  };
  const auto printCsv = [&](std::ostream& out) {
    out << "year,central";
    for (int s = 0; s < statistics; ++s) out << "," << fennow_ensemble_statistic(s);
    out << "\n";
    // The CSV keeps every year, the burn-in included, whatever the printed table skips.
    for (std::size_t i = 0; i < years.size(); ++i) {
      out << views::csvNumber(years[i]) << "," << views::csvNumber(deterministic[i]);
      for (int s = 0; s < statistics; ++s) out << "," << views::csvNumber(byStatistic[static_cast<std::size_t>(s)][i]);
      out << "\n";
    }
  };
  const bool csvWritten =
      showTableOrCsv(show.csv, [&](std::ostream& to, bool csv) { csv ? printCsv(to) : printTable(to); });
  if (!show.plotPath.empty()) {
    chart::Page page;
    page.title = show.title + ": " + headerLabel(label) + " year by year";
    page.notes = {show.context, rowName + "; line: the median of the draws, shaded: the middle 50 % and 90 % of "
                                          "them; dashed: the run without uncertainty"};
    chart::Panel panel;
    panel.title = rowName;
    panel.xTitle = "year";
    panel.yTitle = axisTitle(label);
    // Without burn-in values the axis starts at 95, which leaves a short stretch before year 101
    // and gives the later years most of the width.
    const chart::Axis axis = burnInValues ? chart::Axis{0.0, 150.0, 25.0} : chart::Axis{95.0, 150.0, 5.0};
    panel.xAxis = axis;
    // The shaded stretch ends the year before anglers arrive and starts at year 1 or where the
    // axis does: 1 to 100 on the long axis, 95 to 100 on the short one.
    panel.bands.push_back({std::max(1.0, axis.low), static_cast<double>(FENNOW_FIRST_ANGLING_YEAR - 1),
                           "burn-in without anglers"});
    panel.rules.push_back({static_cast<double>(FENNOW_FIRST_ANGLING_YEAR), "anglers arrive (year 101)"});
    addBands(panel, years, quantile("q05"), quantile("q25"), quantile("q50"), quantile("q75"), quantile("q95"),
             std::string(chart::categoricalColour(0)), "median", true);
    panel.series.push_back(withoutUncertainty(years, deterministic, "without uncertainty"));
    page.panels.push_back(std::move(panel));
    if (!writeChart(page, show.plotPath)) return kExitFailed;
  }
  return csvWritten ? 0 : kExitFailed;
}

// Shows how the median and its range settle as draws are added. The engine is not const here
// because the convergence call below takes it that way.
int showEnsembleConvergence(fennow_engine* engine, int row, const EnsembleShow& show) {
  const bool sweep = fennow_engine_ensemble_scenario_type(engine) >= 0;
  const std::vector<std::string> names = rowNames(engine);
  fennow_table summaryTable{};
  fennow_engine_ensemble_summary(engine, &summaryTable);
  // Serves only to turn the chosen variables into labels; the numbers shown come from the
  // convergence tables.
  const ValueTable summary =
      valuesOf(summaryTable, sweep ? kSweepSummaryLeading : 3, fennow_ensemble_statistic_count(), names, -1);
  const std::optional<std::vector<int>> columns = chosenColumns(summary, show.variables, sweep);
  if (!columns) return kExitUsage;
  const std::string& rowName = names[static_cast<std::size_t>(row)];

  // One variable's numbers side by side: entry i of every list comes from the same row of its
  // convergence table.
  struct Column {
    std::string label;
    std::vector<double> n, mean, q10, q50, q90;
  };
  std::vector<Column> views;
  for (int c : *columns) {
    Column& out = views.emplace_back();
    out.label = summary.view.table.column_labels[c];
    fennow_table table{};
    // Asked for by label, one variable at a time, and copied into the lists before the next
    // request.
    if (fennow_engine_ensemble_convergence(engine, row, out.label.c_str(), &table) != FENNOW_OK) return kExitFailed;
    for (int32_t i = 0; i < table.rows; ++i) {
      out.n.push_back(at(table, i, 0));
      out.mean.push_back(at(table, i, 1));
      out.q10.push_back(at(table, i, 2));
      out.q50.push_back(at(table, i, 3));
      out.q90.push_back(at(table, i, 4));
    }
  }
  // Taken from the first variable and used for the rest, which relies on their tables having
  // equally many rows.
  const std::size_t draws = views.empty() ? 0 : views.front().n.size();

  const auto printTable = [&](std::ostream& to) {
    to << show.title << ": the summary of " << rowName << " over the first n draws\n" << show.context << "\n\n";
    std::vector<std::string> titles{"n"};
    std::vector<std::string> legend;
    for (const Column& c : views) {
      titles.push_back(headerLabel(c.label));
      legend.push_back(c.label);
    }
    TextTable text(titles);
    std::vector<std::size_t> shown;
    // Steps of 1, 2 and 5 in each power of ten keep the table short. For 48 draws it shows 1, 2,
    // 5, 10, 20 and 48.
    for (std::size_t n = 1; n <= draws; n *= 10) {
      for (std::size_t m : {n, 2 * n, 5 * n}) {
        // Strictly less, because the full number is added after the loop and would otherwise
        // appear twice, as for 10 or 50 draws.
        if (m < draws) shown.push_back(m);
      }
    }
    if (draws > 0) shown.push_back(draws);
    for (std::size_t n : shown) {
      std::vector<std::string> cells{std::to_string(n)};
      for (const Column& c : views) {
        // The lists start at n = 1, so the summary of the first n draws is at index n - 1.
        cells.push_back(cellValue(c.q50[n - 1]) + " [" + cellValue(c.q10[n - 1]) + ", " + cellValue(c.q90[n - 1]) + "]");
      }
      text.add(cells);
    }
    text.print(to);
    to << "\nMedian [10 %, 90 % quantiles] of the first n draws that count; when they no longer move as n grows, "
          "the draws are enough.\n";
    printLegend(legend, to);
  };
  const auto printCsv = [&](std::ostream& out) {
    out << "variable,n,mean,q10,q50,q90\n";
    for (const Column& c : views) {
      // One line per variable and n, with no steps skipped, and with the mean that the printed
      // table leaves out.
      for (std::size_t i = 0; i < c.n.size(); ++i) {
        out << c.label << "," << views::csvNumber(c.n[i]) << "," << views::csvNumber(c.mean[i]) << ","
            << views::csvNumber(c.q10[i]) << "," << views::csvNumber(c.q50[i]) << "," << views::csvNumber(c.q90[i])
            << "\n";
      }
    }
  };
  const bool csvWritten =
      showTableOrCsv(show.csv, [&](std::ostream& to, bool csv) { csv ? printCsv(to) : printTable(to); });
  if (!show.plotPath.empty()) {
    chart::Page page;
    page.title = show.title + ": convergence";
    page.notes = {show.context, rowName + ": the summary of the first n draws; shaded: 10-90 % of them"};
    for (const Column& c : views) {
      chart::Panel panel;
      panel.title = headerLabel(c.label);
      panel.xTitle = "draws";
      panel.yTitle = axisTitle(c.label);
      // The axis fits the values instead of starting at zero, so that small movements of the
      // median remain visible.
      panel.yFromZero = false;
      chart::Series band;
      band.name = "10-90 % of draws";
      band.x = c.n;
      // The 90 % quantile is the upper edge and the 10 % quantile the lower one of a single filled
      // area.
      band.y = c.q90;
      band.lower = c.q10;
      band.colour = std::string(chart::categoricalColour(0));
      band.fillOpacity = kInnerOpacity;
      band.line = false;
      band.marker = chart::Marker::None;
      panel.series.push_back(std::move(band));
      chart::Series median;
      median.name = "median";
      median.x = c.n;
      median.y = c.q50;
      median.marker = chart::Marker::None;
      panel.series.push_back(std::move(median));
      chart::Series mean = withoutUncertainty(c.n, c.mean, "mean");
      // Recoloured because a black dashed line means the run without uncertainty in the other two
      // views.
      mean.colour = std::string(chart::categoricalColour(1));
      panel.series.push_back(std::move(mean));
      page.panels.push_back(std::move(panel));
    }
    page.columns = std::min<std::size_t>(page.panels.size(), 3);
    if (!writeChart(page, show.plotPath)) return kExitFailed;
  }
  return csvWritten ? 0 : kExitFailed;
}

}  // namespace fennow_cli
