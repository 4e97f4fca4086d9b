// Per-simulation detail files: age summaries of wild and stocked fish and the size-class tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "population/lake_state.h"
#include "population/species.h"
#include "sweep/sweep_controls.h"

namespace fennow {

// Everything the detail writers need besides the lake state itself.
struct DetailContext {
  const SweepControls& controls;
  const SpeciesBiology& species;
  std::string_view resultSuffix;
  const std::string& outputDirectory;
};

// origin 0 wild, 1 stocked. A new file with its header at scenario 0 level 0, appended otherwise.
void writeAgeSummaryFile(int32_t origin, int32_t years, const LakeState& state, int32_t scenario,
                         int32_t level, int32_t repetition, std::string_view detailName,
                         const DetailContext& context);

void writeSizeClassFile(const LakeState& state, int32_t years, int32_t scenario, int32_t level,
                        int32_t repetition, std::string_view detailName, const DetailContext& context);

// The ten cohort columns, comma-separated, without a leading or trailing comma.
void writeCohortColumns(std::string& out, const Cohort& cohort);

}  // namespace fennow
