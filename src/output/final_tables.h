// The final output tables: one comma-separated file per output variable, one 11-row block per scenario.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "output/result_grids.h"
#include "population/lake_state.h"
#include "sweep/sweep_controls.h"

namespace fennow {

// Writes scenario's block (with the header for scenario 0, which also empties the file).
void writeFinalOutputTable(const ResultGrid& grid, int32_t scenario, std::string_view variableName,
                           std::string_view fileSuffix, const OutputRecords& output,
                           const SweepRecords& sweep, std::string_view speciesName);

// Writes scenario's block of every table of the catalogue, in catalogue order: the lake-level tables,
// then the angler tables of each group in use (group 0 only unless mixedClasses is 1).
void writeScenarioTables(int32_t scenario, const OutputRecords& output, const SweepRecords& sweep,
                         std::string_view speciesName,
                         const std::array<AnglerGroup, kAnglerGroups>& groups);

}  // namespace fennow
