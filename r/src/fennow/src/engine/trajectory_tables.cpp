/*
 * Turns the flat yearly values of each level simulation into a labelled table with a leading year
 * column. Class names are recovered from the labels of the final tables, become column labels, and
 * meet the copied values by position alone, so label order and value order must change together.
 */
#include "engine/trajectory_tables.h"

#include <algorithm>
#include <cstddef>

#include "core/dimensions.h"

namespace fennow {

std::vector<std::string> trajectoryColumnLabels(const std::vector<std::string>& classNames) {
  std::vector<std::string> labels{"year"};
  for (std::size_t i = 0; i < kTrajectoryLakeVariableCount; ++i) labels.emplace_back(kTrajectoryVariables[i].name);
  for (const std::string& className : classNames) {
    // Classes form the outer loop, so all variables of one class stand side by side before the
    // next class begins.
    for (std::size_t i = kTrajectoryLakeVariableCount; i < kTrajectoryVariables.size(); ++i) {
      labels.push_back(std::string(kTrajectoryVariables[i].name) + className);
    }
  }
  return labels;
}

std::vector<std::string> anglerClassesOf(const std::vector<ResultTable>& finalTables) {
  std::vector<std::string> classes;
  for (const ResultTable& table : finalTables) {
    // The class name is what follows the variable in the label: "WTPGeneric" with variable "WTP"
    // gives "Generic". Tables with a negative anglerClass are passed over.
    if (table.anglerClass < 0 || !table.label.starts_with(table.variable)) continue;
    const std::string className = table.label.substr(table.variable.size());
    // Several tables can carry the same class; keeping the first appearance makes the order that
    // of the final tables.
    if (std::find(classes.begin(), classes.end(), className) == classes.end()) classes.push_back(className);
  }
  return classes;
}

std::vector<ResultTable> trajectoryTables(const std::vector<Trajectory>& trajectories,
                                          const std::vector<ResultTable>& finalTables) {
  return trajectoryTables(trajectories, anglerClassesOf(finalTables));
}

std::vector<ResultTable> trajectoryTables(const std::vector<Trajectory>& trajectories,
                                          const std::vector<std::string>& classes) {
  std::vector<ResultTable> tables;
  tables.reserve(trajectories.size());
  for (const Trajectory& trajectory : trajectories) {
    ResultTable& table = tables.emplace_back();
    table.label = "trajectory";
    table.variable = "trajectory";
    // Takes at most trajectory.groups names: three classes and two groups keep the first two.
    std::vector<std::string> groupClasses(classes.begin(),
                                          classes.begin() + std::min<std::ptrdiff_t>(
                                                                static_cast<std::ptrdiff_t>(classes.size()),
                                                                trajectory.groups));
    table.columnLabels = trajectoryColumnLabels(groupClasses);
    const auto columns = static_cast<std::size_t>(trajectoryColumns(trajectory.groups));
    table.rows = kSimulationYears;
    table.columns = static_cast<int32_t>(columns + 1);
    table.values.reserve(static_cast<std::size_t>(kSimulationYears) * (columns + 1));
    for (int32_t year = 1; year <= kSimulationYears; ++year) {
      table.values.push_back(static_cast<double>(year));
      // Years count from 1 but rows from 0: with 10 columns, year 3 starts at value 20. The values
      // must therefore hold kSimulationYears full rows.
      const auto row = trajectory.values.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(year - 1) * columns);
      table.values.insert(table.values.end(), row, row + static_cast<std::ptrdiff_t>(columns));
    }
    // Labels for groups without a class name (none in a finished run) keep the table well-formed.
    while (table.columnLabels.size() < columns + 1) table.columnLabels.push_back("column" + std::to_string(table.columnLabels.size()));
    sealTable(table);
  }
  return tables;
}

}  // namespace fennow
