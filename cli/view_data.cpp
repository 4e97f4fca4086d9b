/*
 * Turns the results an engine holds after a sweep into plain data for the views: scenario layout,
 * labels, per-level values, yearly series, percent comparisons and CSV text. sweepShape comes
 * first, since its scenarios, repetitions and angler classes drive the comparison, the trajectory
 * labels and the export. Names typed by the user pass through the two resolve functions, and the
 * labels they return are then read by levelValues or trajectoryValues. Values that cannot be read
 * travel as NaN instead of stopping the view, and csvNumber turns them into empty cells. Tables
 * are stored row by row, so a cell sits at row * columns + column.
 */
#include "view_data.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <ostream>

namespace fennow_cli::views {
namespace {

constexpr int kSettingsColumns = 10;  // the columns of a final output table before the repetitions

double nan() { return std::nan(""); }

bool tableByLabel(const fennow_engine* engine, const std::string& label, fennow_table& table) {
  return fennow_engine_find_table(engine, label.c_str(), &table) == FENNOW_OK;
}

// The position of a reference indicator (B0 .. E_E0) with this label, -1 when it is none.
int indicatorIndex(const std::string& label) {
  // The position returned is later fed to indicatorValue, so both must count the indicators in the
  // same order.
  for (int32_t i = 0; i < fennow_indicator_count(); ++i) {
    fennow_variable_info info{};
    if (fennow_indicator(i, &info) == FENNOW_OK && label == info.label) return i;
  }
  return -1;
}

// Indicator i of a record, in the catalogue's order.
double indicatorValue(const fennow_indicators& ind, int i) {
  // This list has to follow the order in which fennow_indicator numbers the entries. Swapping two
  // of them would show one indicator's values under another's label, with no error.
  const double values[] = {ind.unfished_biomass, ind.unfished_eggs, ind.biomass,
                           ind.eggs,             ind.biomass_ratio, ind.egg_ratio};
  return i >= 0 && i < static_cast<int>(std::size(values)) ? values[i] : nan();
}

// The column of a table with this label, -1 when there is none.
int columnOf(const fennow_table& table, const std::string& label) {
  for (int c = 0; c < table.columns; ++c) {
    if (table.column_labels[c] != nullptr && label == table.column_labels[c]) return c;
  }
  return -1;
}

// For a per-class variable the label is only the stem; the name of an angler class is appended to
// get the column label.
struct TrajectoryVariable {
  std::string label;
  bool perAnglerClass;
};

std::vector<TrajectoryVariable> trajectoryVariables() {
  std::vector<TrajectoryVariable> variables;
  const int32_t count = fennow_trajectory_variable_count();
  for (int32_t i = 0; i < count; ++i) {
    fennow_variable_info info{};
    // An entry that cannot be read is dropped, so a position in the result need not equal the
    // engine's index.
    if (fennow_trajectory_variable(i, &info) != FENNOW_OK) continue;
    variables.push_back({info.label, info.per_angler_class != 0});
  }
  return variables;
}

// Searches the catalogue of output variables, which is separate from the trajectory catalogue read
// by trajectoryVariables.
bool isAnglerVariable(const std::string& name) {
  const int32_t count = fennow_variable_count();
  for (int32_t i = 0; i < count; ++i) {
    fennow_variable_info info{};
    if (fennow_variable(i, &info) == FENNOW_OK && info.per_angler_class != 0 && name == info.label) return true;
  }
  return false;
}

}  // namespace

// The order of the checks matters: equal values are settled before the zero test, so 0 against 0
// gives 0 and not NaN, while 5 against 0 has no percentage and gives NaN. Dividing by the absolute
// reference keeps the sign meaning up or down for negative references too: -40 against -50 is 100
// * 10 / 50 = +20.
double percentDifference(double value, double reference) {
  if (std::isnan(value) || std::isnan(reference)) return nan();
  if (value == reference) return 0.0;
  if (reference == 0.0) return nan();
  return 100.0 * (value - reference) / std::fabs(reference);
}

// statusQuo indexes the values unchecked, so it must already be a valid level. That level compares
// with itself and gets 0; if its value is NaN, the percentages of the whole array are NaN.
ComparedVariable compareWithStatusQuo(std::string label, const LevelArray& values, int statusQuo) {
  ComparedVariable compared;
  compared.label = std::move(label);
  compared.values = values;
  const double reference = values[static_cast<std::size_t>(statusQuo)];
  for (std::size_t k = 0; k < values.size(); ++k) compared.percent[k] = percentDifference(values[k], reference);
  return compared;
}

// The plan is looked up by scenarioType and not taken from the engine, so the caller must pass the
// type the engine was run with. An engine without tables, or a failed lookup of a scenario, its
// lever or its axis, gives nullopt and no partial shape.
std::optional<SweepShape> sweepShape(const fennow_engine* engine, int scenarioType) {
  fennow_plan_info plan{};
  if (fennow_engine_table_count(engine) <= 0 || fennow_plan(scenarioType, &plan) != FENNOW_OK) return std::nullopt;
  fennow_table first{};
  if (fennow_engine_table(engine, 0, &first) != FENNOW_OK) return std::nullopt;

  SweepShape shape;
  shape.scenarioType = scenarioType;
  shape.repetitions = plan.repetitions;
  for (int32_t s = 0; s < plan.scenarios; ++s) {
    ScenarioShape scenario;
    if (fennow_plan_scenario(scenarioType, s, &scenario.info) != FENNOW_OK ||
        fennow_lever(scenario.info.lever, &scenario.lever) != FENNOW_OK ||
        fennow_engine_axis(engine, s, &scenario.axis) != FENNOW_OK) {
      return std::nullopt;
    }
    // The unit is optional: a negative axis_lever or a failed lookup leaves it at its default and
    // the scenario is still kept.
    fennow_lever_info axisLever{};
    if (scenario.info.axis_lever >= 0 && fennow_lever(scenario.info.axis_lever, &axisLever) == FENNOW_OK) {
      scenario.axisUnit = axisLever.unit;
    }
    for (int k = 0; k < kLevelCount; ++k) {
      // Rows are grouped by scenario, kLevelCount to a group, so level 2 of scenario 1 is row
      // kLevelCount + 2. The lever settings are read from the first table only.
      const int row = s * kLevelCount + k;
      scenario.leverValues[static_cast<std::size_t>(k)] =
          row < first.rows ? first.values[row * first.columns + scenario.lever.column] : nan();
    }
    shape.scenarios.push_back(scenario);
  }

  // Collects the class names in order of first appearance, without duplicates. The order counts:
  // the first class is the one used when a per-class variable is asked for without a class.
  const int32_t tables = fennow_engine_table_count(engine);
  for (int32_t i = 0; i < tables; ++i) {
    fennow_table table{};
    if (fennow_engine_table(engine, i, &table) != FENNOW_OK || table.angler_class < 0) continue;
    const char* name = fennow_angler_class_name(table.angler_class);
    if (name == nullptr) continue;
    bool known = false;
    for (const std::string& c : shape.anglerClasses) known = known || c == name;
    if (!known) shape.anglerClasses.emplace_back(name);
  }
  return shape;
}

std::vector<std::string> tableLabels(const fennow_engine* engine) {
  std::vector<std::string> labels;
  const int32_t count = fennow_engine_table_count(engine);
  for (int32_t i = 0; i < count; ++i) {
    fennow_table table{};
    if (fennow_engine_table(engine, i, &table) == FENNOW_OK) labels.emplace_back(table.label);
  }
  return labels;
}

// Tries the exact table label, then the reference indicators, and only then adds the first angler
// class. With classes A and B, a per-class variable "WTP" resolves to "WTPA", provided such a
// table exists.
std::optional<std::string> resolveTableLabel(const fennow_engine* engine, const SweepShape& shape,
                                             const std::string& label) {
  fennow_table table{};
  if (tableByLabel(engine, label, table)) return label;
  if (indicatorIndex(label) >= 0) return label;
  if (!shape.anglerClasses.empty() && isAnglerVariable(label)) {
    const std::string withClass = label + shape.anglerClasses.front();
    if (tableByLabel(engine, withClass, table)) return withClass;
  }
  return std::nullopt;
}

LevelArray levelValues(const fennow_engine* engine, const std::string& label, int scenario, int repetition) {
  LevelArray values;
  values.fill(nan());
  fennow_table table{};
  if (!tableByLabel(engine, label, table)) {
    // The reference indicators are no table: the engine keeps them per level.
    const int indicator = indicatorIndex(label);
    // An unknown label gives indicator -1, so the loop never starts and the array stays NaN. A
    // level whose record cannot be read stays NaN on its own.
    for (int k = 0; indicator >= 0 && k < kLevelCount; ++k) {
      fennow_indicators ind{};
      if (fennow_engine_indicators(engine, scenario, repetition, k, &ind) == FENNOW_OK) {
        values[static_cast<std::size_t>(k)] = indicatorValue(ind, indicator);
      }
    }
    return values;
  }
  // Repetition 2 is column 12. A negative repetition has to be refused explicitly, because -1
  // would land on column 9, a settings column, and return a plausible but wrong number.
  const int column = kSettingsColumns + repetition;
  if (repetition < 0 || column >= table.columns) return values;
  for (int k = 0; k < kLevelCount; ++k) {
    const int row = scenario * kLevelCount + k;
    if (row >= 0 && row < table.rows) values[static_cast<std::size_t>(k)] = table.values[row * table.columns + column];
  }
  return values;
}

// A negative scenario selects all of them; an index past the last gives an empty result. Blocks
// come out by scenario, then repetition, and the variables in a block keep the order of labels.
std::vector<ComparisonBlock> compareSweep(const fennow_engine* engine, const SweepShape& shape,
                                          const std::vector<std::string>& labels, int statusQuo, int scenario) {
  std::vector<ComparisonBlock> blocks;
  for (int s = 0; s < static_cast<int>(shape.scenarios.size()); ++s) {
    if (scenario >= 0 && s != scenario) continue;
    for (int r = 0; r < shape.repetitions; ++r) {
      ComparisonBlock block;
      block.scenario = s;
      block.repetition = r;
      for (const std::string& label : labels) {
        block.variables.push_back(compareWithStatusQuo(label, levelValues(engine, label, s, r), statusQuo));
      }
      blocks.push_back(std::move(block));
    }
  }
  return blocks;
}

// With classes A and B the order is Nd_lake, Harvest_D, trophy_catchA, trophy_catchB, WTPA, WTPB,
// Net_Benefit. The labels are built without asking the engine whether it has such tables.
std::vector<std::string> defaultComparisonLabels(const std::vector<std::string>& anglerClasses) {
  std::vector<std::string> labels{"Nd_lake", "Harvest_D"};
  for (const char* name : {"trophy_catch", "WTP"}) {
    for (const std::string& c : anglerClasses) labels.push_back(name + c);
  }
  labels.emplace_back("Net_Benefit");
  return labels;
}

// Variables without a class come first, then the per-class ones grouped by class, not by variable.
// The CSV columns follow this order.
std::vector<std::string> trajectoryLabels(const SweepShape& shape) {
  std::vector<std::string> labels;
  const std::vector<TrajectoryVariable> variables = trajectoryVariables();
  for (const TrajectoryVariable& v : variables) {
    if (!v.perAnglerClass) labels.push_back(v.label);
  }
  for (const std::string& c : shape.anglerClasses) {
    for (const TrajectoryVariable& v : variables) {
      if (v.perAnglerClass) labels.push_back(v.label + c);
    }
  }
  return labels;
}

// A complete label wins over a bare per-class name, which gets the first angler class. The match
// is against the labels built from the catalogue, not against an actual trajectory table.
std::optional<std::string> resolveTrajectoryLabel(const SweepShape& shape, const std::string& label) {
  const std::vector<std::string> labels = trajectoryLabels(shape);
  for (const std::string& l : labels) {
    if (l == label) return l;
  }
  if (shape.anglerClasses.empty()) return std::nullopt;
  for (const TrajectoryVariable& v : trajectoryVariables()) {
    if (v.perAnglerClass && v.label == label) return label + shape.anglerClasses.front();
  }
  return std::nullopt;
}

// The result has kYearCount entries whatever happens, with year 1 at index 0. A shorter table
// leaves the last years NaN, and rows beyond kYearCount are ignored.
std::vector<double> trajectoryValues(const fennow_engine* engine, int scenario, int repetition, int level,
                                     const std::string& label) {
  std::vector<double> values(kYearCount, nan());
  fennow_table table{};
  if (fennow_engine_trajectory(engine, scenario, repetition, level, &table) != FENNOW_OK) return values;
  const int column = columnOf(table, label);
  if (column < 0) return values;
  for (int year = 1; year <= kYearCount && year <= table.rows; ++year) {
    values[static_cast<std::size_t>(year - 1)] = table.values[(year - 1) * table.columns + column];
  }
  return values;
}

std::string csvNumber(double value) {
  if (std::isnan(value)) return "";
  char text[64];
  // Without a format or precision, to_chars writes the shortest text that reads back as the same
  // double, whatever the locale: 0.1 stays "0.1". Such text fits well within 64 characters, so the
  // error code needs no check.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

bool writeTrajectoryCsv(const fennow_engine* engine, const SweepShape& shape, std::ostream& out) {
  // Probing the first trajectory before the header means that a sweep without trajectories leaves
  // the stream untouched. A failure further on also returns false, but by then some rows have been
  // written.
  fennow_table probe{};
  if (shape.scenarios.empty() || fennow_engine_trajectory(engine, 0, 0, 0, &probe) != FENNOW_OK) return false;
  const std::vector<std::string> labels = trajectoryLabels(shape);
  out << "scenario,repetition,level,year,lever,lever_value,axis,axis_value";
  for (const std::string& label : labels) out << ',' << label;
  out << '\n';
  std::vector<int> columns;
  for (int s = 0; s < static_cast<int>(shape.scenarios.size()); ++s) {
    const ScenarioShape& scenario = shape.scenarios[static_cast<std::size_t>(s)];
    for (int r = 0; r < shape.repetitions; ++r) {
      // The repetition picks the value on the axis. Without an axis name, or from the fifth
      // repetition on, the cell is left empty.
      const double axisValue = scenario.axis.name[0] != '\0' && r < 4 ? scenario.axis.values[r] : nan();
      for (int k = 0; k < kLevelCount; ++k) {
        fennow_table table{};
        if (fennow_engine_trajectory(engine, s, r, k, &table) != FENNOW_OK) return false;
        columns.clear();
        // Columns are looked up again for each table, so its column order may differ from the
        // header's. A missing label keeps its place as -1 and is written as an empty cell, which
        // keeps rows and header aligned.
        for (const std::string& label : labels) columns.push_back(columnOf(table, label));
        // Everything but the year and the values is the same on every row of the level.
        const std::string prefix = std::to_string(s) + ',' + std::to_string(r) + ',' + std::to_string(k) + ',';
        // Starts with a comma because the year goes between the two parts: scenario 0, repetition
        // 1, level 2, year 3 begins "0,1,2,3," followed by the lever name.
        const std::string settings = std::string(",") + scenario.lever.name + ',' +
                                     csvNumber(scenario.leverValues[static_cast<std::size_t>(k)]) + ',' +
                                     scenario.axis.name + ',' + csvNumber(axisValue);
        for (int year = 1; year <= table.rows; ++year) {
          out << prefix << year << settings;
          const double* row = table.values + (year - 1) * table.columns;
          for (const int c : columns) out << ',' << (c < 0 ? "" : csvNumber(row[c]));
          out << '\n';
        }
      }
    }
  }
  return static_cast<bool>(out);
}

}  // namespace fennow_cli::views
