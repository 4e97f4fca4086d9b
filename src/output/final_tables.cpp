/*
 * Turns the result grids of one scenario into comma-separated text, one block per output variable,
 * and hands each block to a ResultFileSet. writeScenarioTables picks the grids and file suffixes,
 * and writeFinalOutputTable builds each block in memory and passes it on in a single write.
 * Scenario 0 has to come first, because it starts each file and writes the header that later
 * scenarios append under. The text reaches the final files only when the set is committed.
 */
#include "output/final_tables.h"

#include <algorithm>
#include <string>

#include "output/catalogue.h"
#include "output/file_names.h"
#include "output/line_end.h"
#include "output/number_format.h"
#include "output/result_file.h"

namespace fennow {

namespace {

// Twelve lines of at most 15 fields of up to 13 characters each, or the header labels.
constexpr std::size_t kTableReserve = 12 * 256;

// The comma follows the value, so each row ends with a comma before its line end, as the header
// does.
void appendRealField(std::string& out, double value) {
  appendReal(out, value);
  out += ',';
}

// The scenario's last level: the management its tables print in the habitat and stocking columns.
const PlannedSimulation& lastLevel(const SimulationPlan& plan, int32_t scenario) {
  // Each scenario takes repetitionCount * kLevels consecutive entries of the plan. With 3
  // repetitions and 11 levels, scenario 0 ends at index 32 and scenario 1 at 65. The count must be
  // at least 1, or the index falls below zero before the cast.
  return plan.level(static_cast<std::size_t>((scenario + 1) * plan.repetitionCount * kLevels - 1));
}

}  // namespace

std::optional<std::string> writeFinalOutputTable(const ResultGrid& grid, int32_t scenario, std::string_view variableName,
                           std::string_view fileSuffix, const OutputRecords& output,
                           const SimulationPlan& plan, std::string_view speciesName, ResultFileSet& files) {
  const std::string path = output.outputDirectory + tableFileName(speciesName, variableName, fileSuffix);

  // Bounds the repetition columns and axis values read below; lastLevel uses the unclamped count,
  // since it indexes the plan itself.
  const int32_t repetitions = std::clamp<int32_t>(plan.repetitionCount, 0, kMaxRepetitions);
  const std::string& axisName = plan.scenarios[static_cast<std::size_t>(scenario)].axisName;
  const Management& management = lastLevel(plan, scenario).management;
  const LevelSettings& levels = output.levels;

  std::string text;
  text.reserve(kTableReserve);
  if (scenario == 0) {
    for (const SettingsColumn& column : kSettingsColumns) text.append(column.label) += ',';
    text.append(axisName) += ',';
    for (int32_t r = 0; r < repetitions; ++r) {
      // Repetitions are numbered from 0: variable V on axis A gives V_A0, V_A1 and so on.
      text.append(variableName) += '_';
      text.append(axisName);
      appendInteger(text, r);
      text += ',';
    }
    text += kLineEnd;
  }
  for (int k = 0; k < kLevels; ++k) {
    appendRealField(text, levels.levelLicNha[k]);
    appendRealField(text, levels.levelLicCost[k]);
    appendRealField(text, levels.levelBagLimit[k]);
    appendRealField(text, levels.levelPropMsl[k]);
    appendRealField(text, levels.levelMslCm[k]);
    appendRealField(text, levels.levelUslCm[k]);
    appendRealField(text, levels.levelYoyStockDensity[k]);
    appendRealField(text, levels.levelNonYoyStockDensity[k]);
    appendInteger(text, management.habitatType);
    text += ',';
    appendInteger(text, management.excludeStocked ? 1 : 0);
    text += ',';
    // The axis cell: the first block has the header's axis name above it, so its values start at
    // level 0; an appended block repeats the name at level 0 and the values follow. Otherwise empty.
    if (scenario == 0) {
      // With 3 repetitions the values stand in rows 0 to 2 here, but in rows 1 to 3 of an appended
      // block.
      if (k < repetitions) appendReal(text, output.axisValues[static_cast<std::size_t>(k)]);
    } else if (k == 0) {
      text += axisName;
    } else if (k <= repetitions) {
      appendReal(text, output.axisValues[static_cast<std::size_t>(k - 1)]);
    }
    // Written even after an empty cell, so that the grid values stay in their columns.
    text += ',';
    for (int32_t r = 0; r < repetitions; ++r) appendRealField(text, grid[k][r]);
    text += kLineEnd;
  }
  return writeResultFile(files, path, text, scenario == 0 ? FileMode::Replace : FileMode::Append);
}

std::vector<std::string> writeScenarioTables(int32_t scenario, const OutputRecords& output,
                                             const SimulationPlan& plan, std::string_view speciesName,
                                             const std::array<AnglerGroup, kAnglerGroups>& groups,
                                             ResultFileSet& files) {
  std::vector<std::string> problems;
  // A failed table doesn't stop the others; its problem is collected, and the set's own failure
  // makes the later commit refuse.
  const auto note = [&problems](std::optional<std::string> problem) {
    if (problem) problems.push_back(std::move(*problem));
  };
  for (int v = 0; v < kLakeVariableCount; ++v) {
    note(writeFinalOutputTable(output.lakeGrids[v], scenario, kLakeVariables[v].name, plan.resultSuffix,
                               output, plan, speciesName, files));
  }
  const int groupsInUse = lastLevel(plan, scenario).management.mixedClasses ? kAnglerGroups : 1;
  for (int g = 0; g < groupsInUse; ++g) {
    // The class name goes before the result suffix, so the file names differ between groups as far
    // as their class names do.
    std::string fileSuffix(groups[g].params.className);
    fileSuffix += plan.resultSuffix;
    for (int v = 0; v < kAnglerVariableCount; ++v) {
      note(writeFinalOutputTable(output.anglerGrids[g][v], scenario, kAnglerVariables[v].name, fileSuffix,
                                 output, plan, speciesName, files));
    }
  }
  return problems;
}

}  // namespace fennow
