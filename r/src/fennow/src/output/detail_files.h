// Per-simulation detail files: age summaries of wild and stocked fish and the size-class tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/lake_state.h"
#include "core/species.h"
#include "core/management.h"
#include "output/result_file.h"

namespace fennow {

// Everything the detail writers need besides the lake state itself.
struct DetailContext {
  const Management& management;
  const SpeciesBiology& species;
  std::string_view resultSuffix;
  const std::string& outputDirectory;
};

// The file of one detail kind and repetition: outputDirectory + species name + "_final_output_" +
// detailName + resultSuffix + "_line" + repetition + ".txt". At scenario 0 level 0 it is created or
// emptied and gets its header; otherwise rows are appended (the file is created if missing). Fields are
// separated by commas, with no trailing comma. Each writer writes into the set files and returns what
// went wrong with its file (see writeResultFile), or nothing.

// One row of 56 fields for the wild (origin 0) or stocked (origin 1) fish of the state: the lake
// values, then number and mean length by age for all 22 ages as stored.
std::optional<std::string> writeAgeSummaryFile(int32_t origin, int32_t years, const LakeState& state,
                                               int32_t scenario, int32_t level, int32_t repetition,
                                               std::string_view detailName, const DetailContext& context,
                                               ResultFileSet& files);

// One row of 32 fields for every age 0..maxAge and length group, age-major: the lake values, then the
// wild and the stocked record side by side.
std::optional<std::string> writeSizeClassFile(const LakeState& state, int32_t years, int32_t scenario,
                                              int32_t level, int32_t repetition, std::string_view detailName,
                                              const DetailContext& context, ResultFileSet& files);

// The same in two steps, so that a level's text can be formatted on any thread and written later in
// the order of the sweep: the text the writer writes (with the header at scenario 0 level 0), and the
// writing of such a text into the file of its kind and repetition.
std::string ageSummaryText(int32_t origin, int32_t years, const LakeState& state, int32_t scenario, int32_t level,
                           const DetailContext& context);
std::string sizeClassText(const LakeState& state, int32_t years, int32_t scenario, int32_t level,
                          const DetailContext& context);
// The file writeDetailText writes, and how: the first level of the sweep starts the file, the others
// append to it.
std::string detailFilePath(std::string_view detailName, int32_t repetition, const DetailContext& context);
FileMode detailFileMode(int32_t scenario, int32_t level);

std::optional<std::string> writeDetailText(std::string_view text, int32_t scenario, int32_t level,
                                           int32_t repetition, std::string_view detailName,
                                           const DetailContext& context, ResultFileSet& files);

// The numbers of the detail rows for results in memory: the fields of the file's rows in file order,
// without the species name; the age summaries' stock_ID is the origin (0 wild, 1 stocked), as in the
// size-class files. The labels are those of the file's header.
std::vector<std::string> ageSummaryLabels();
std::vector<std::string> sizeClassLabels();
// Appends the one age-summary row of the state.
void appendAgeSummaryValues(std::vector<double>& values, int32_t origin, int32_t years, const LakeState& state,
                            const DetailContext& context);
// Appends the (maxAge + 1) x 11 size-class rows of the state.
void appendSizeClassValues(std::vector<double>& values, const LakeState& state, int32_t years,
                           const DetailContext& context);

// Appends the ten cohort columns, comma-separated, without a leading or trailing comma.
void writeCohortColumns(std::string& out, const Cohort& cohort);

}  // namespace fennow
