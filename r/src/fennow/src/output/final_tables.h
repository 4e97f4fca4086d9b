// The final output tables: one comma-separated file per output variable, one 11-row block per scenario.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/result_file.h"
#include "output/result_grids.h"
#include "core/lake_state.h"
#include "core/simulation_plan.h"

namespace fennow {

// Writes scenario's block of one table: outputDirectory + speciesName + "_final_output_" + variableName
// + fileSuffix + ".txt", with the plan's repetitions and repetition axis, the habitat and stocking
// columns of the scenario's last level and the axis values of output. Scenario 0 creates or empties the file and writes the header; later scenarios
// append (creating the file if missing). Every field, the last one included, is followed by a comma.
// The file is written into the set files (see writeResultFile). Returns what went wrong with the file,
// or nothing.
std::optional<std::string> writeFinalOutputTable(const ResultGrid& grid, int32_t scenario,
                                                 std::string_view variableName, std::string_view fileSuffix,
                                                 const OutputRecords& output, const SimulationPlan& plan,
                                                 std::string_view speciesName, ResultFileSet& files);

// Writes scenario's block of every table of the catalogue, in catalogue order: the lake-level tables
// with the plan's resultSuffix, then the angler tables of each group in use (group 0 only unless the classes are
// mixed) with the group's class name followed by resultSuffix. A file that cannot be written does not
// stop the others; returns one problem per such file.
std::vector<std::string> writeScenarioTables(int32_t scenario, const OutputRecords& output,
                                             const SimulationPlan& plan, std::string_view speciesName,
                                             const std::array<AnglerGroup, kAnglerGroups>& groups,
                                             ResultFileSet& files);

}  // namespace fennow
