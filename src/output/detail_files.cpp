/*
 * Turns the lake state of one simulated level into rows of two detail tables: a single row for one
 * stock with its numbers and mean lengths by age, and a row per age and length group with the wild
 * and stocked cohorts side by side. Each table comes in two forms, comma-separated text for a
 * result file and labels with plain numbers that leave out the species name, so a column changed
 * in one form has to change in the other. Nothing is kept between calls: scenario and level decide
 * whether a text opens its file or continues it, so scenario 0, level 0 has to be written first
 * for a repetition.
 */
#include "output/detail_files.h"

#include <algorithm>
#include <array>

#include "output/file_names.h"
#include "output/line_end.h"
#include "output/number_format.h"
#include "output/result_file.h"

namespace fennow {

namespace {

// Ten labels in the order in which appendCommonColumns writes its values. The trailing comma lets
// each table's own labels follow directly. labelsWithoutSpecies drops the label that reads exactly
// "species"; under another spelling it would stay and shift the labels against the numbers.
constexpr std::string_view kCommonHeader =
    "T,Lic (#/ha),Lic cost,Bag_limit (cm),MSL (cm),USL (cm),ave_L_stocked (cm),density_stocked (#/ha),"
    "Nd_lake,species,";

// Age and size, then ten wild and ten stocked columns in the order of writeCohortColumns: 22
// labels, which with the ten common ones make the 32 fields of a row. The line end is left to
// sizeClassText.
constexpr std::string_view kSizeClassHeader =
    "age,size,"
    "stock_ID,N wild (#),B wild (kg),L2 wild (cm2),h_max (cm),fec_size wild (eggs),length wild (cm),"
    "weight wild (g),maturity wild,fec_indiv wild (eggs),"
    "stock_ID,N stocked (#),B stocked (kg),L2 stocked (cm2),h_max (cm),fec_size stocked (eggs),"
    "length stocked (cm),weight stocked (g),maturity stocked,fec_indiv stocked (eggs)";

// Generous upper bound of one size-class row (32 fields of up to 13 characters and the species name).
constexpr std::size_t kSizeClassRowReserve = 512;

std::string detailPath(std::string_view detailName, int32_t repetition, const DetailContext& context) {
  // The directory and the file name are joined as they are, so a separator between them has to be
  // part of what is joined.
  return context.outputDirectory +
         detailFileName(context.species.name, detailName, context.resultSuffix, repetition);
}

// The repetition plays no part here because it goes into the file name. Header and file mode both
// depend on this test, so a header is written exactly when the file is replaced.
bool startsFile(int32_t scenario, int32_t level) { return scenario == 0 && level == 0; }

// Columns 1 to 10: the lake values of the state and the species name, each followed by a comma.
void appendCommonColumns(std::string& out, int32_t years, const LakeState& state, const DetailContext& context) {
  // The row is left ending in a comma, so the caller appends its next column without one.
  const LakeHeader& h = state.header;
  appendInteger(out, years);
  for (double value : {context.management.lakeLicenceDensity, context.management.licenceCost, h.bagInForce,
                       h.mslLength, h.uslLength, h.aveLStocked, h.densityStocked, h.nTotal}) {
    out += ',';
    appendReal(out, value);
  }
  out += ',';
  out.append(context.species.name) += ',';
}

// Number and mean length by age over the length groups. All 22 ages as stored: records above maxAge
// keep their not-set values and show up as such.
struct AgeTotals {
  std::array<double, kAges> numbers{};
  std::array<double, kAges> meanLengths{};
};
// The mean length is weighted by the number of fish: 10 fish of 20 cm and 30 of 40 cm give (200 +
// 1200) / 40 = 35 cm, not the 30 cm of a plain average over the groups.
AgeTotals ageTotals(const std::array<Cohort, kCohorts>& cohorts) {
  AgeTotals totals;
  for (int a = 0; a < kAges; ++a) {
    double n = 0.0;
    double nLength = 0.0;
    for (int g = 0; g < kLengthGroups; ++g) {
      const Cohort& c = cohorts[cohortIndex(a, g)];
      n += c.N;
      nLength += c.N * c.length;
    }
    totals.numbers[a] = n;
    totals.meanLengths[a] = nLength / n;  // an age without fish gives 0/0
  }
  return totals;
}

// The numbers of columns 1 to 9 (the species name left out).
void appendCommonValues(std::vector<double>& values, int32_t years, const LakeState& state,
                        const DetailContext& context) {
  // Has to keep the order of appendCommonColumns, since the labels for these numbers come from the
  // same header text.
  const LakeHeader& h = state.header;
  values.push_back(static_cast<double>(years));
  for (double value : {context.management.lakeLicenceDensity, context.management.licenceCost, h.bagInForce,
                       h.mslLength, h.uslLength, h.aveLStocked, h.densityStocked, h.nTotal}) {
    values.push_back(value);
  }
}

// The ten values of writeCohortColumns in the same order, with the integer origin and maturity
// widened to double.
void appendCohortValues(std::vector<double>& values, const Cohort& cohort) {
  values.push_back(static_cast<double>(cohort.origin));
  for (double value : {cohort.N, cohort.B, cohort.L2, cohort.hMax, cohort.fecSize, cohort.length, cohort.weight}) {
    values.push_back(value);
  }
  values.push_back(static_cast<double>(cohort.maturity));
  values.push_back(cohort.fecIndiv);
}

// The labels of a header text, without the species column.
std::vector<std::string> labelsWithoutSpecies(std::string_view header) {
  std::vector<std::string> labels;
  std::size_t start = 0;
  while (start < header.size()) {
    std::size_t end = header.find_first_of(",\n", start);
    if (end == std::string_view::npos) end = header.size();
    const std::string_view label = header.substr(start, end - start);
    // Only the exact label "species" is dropped. Repeated labels stay: "stock_ID" and "h_max (cm)"
    // occur for both the wild and the stocked half, so a column is identified by its position, not
    // by its label.
    if (!label.empty() && label != "species") labels.emplace_back(label);
    start = end + 1;
  }
  return labels;
}

}  // namespace

// Writes no comma before the first or after the last of its ten columns; the caller separates the
// wild block from the stocked one and ends the line.
void writeCohortColumns(std::string& out, const Cohort& cohort) {
  appendInteger(out, cohort.origin);
  for (double value : {cohort.N, cohort.B, cohort.L2, cohort.hMax, cohort.fecSize, cohort.length, cohort.weight}) {
    out += ',';
    appendReal(out, value);
  }
  out += ',';
  appendInteger(out, cohort.maturity);
  out += ',';
  appendReal(out, cohort.fecIndiv);
}

std::string ageSummaryText(int32_t origin, int32_t years, const LakeState& state, int32_t scenario, int32_t level,
                           const DetailContext& context) {
  // Any origin other than 1 selects the wild cohorts.
  const bool stocked = origin == 1;
  const std::array<Cohort, kCohorts>& cohorts = stocked ? state.stocked : state.wild;

  std::string text;
  text.reserve(2048);
  if (startsFile(scenario, level)) {
    text += kCommonHeader;
    text += "stock_ID,fec_adjusted";
    // All numbers come first, then all mean lengths, not pairs per age; the value loops below and
    // ageSummaryLabels follow the same order.
    for (int a = 0; a < kAges; ++a) {
      text += ",N_age";
      appendInteger(text, a);
    }
    for (int a = 0; a < kAges; ++a) {
      text += ",aveL_age";
      appendInteger(text, a);
    }
    text += kLineEnd;
  }

  const AgeTotals totals = ageTotals(cohorts);
  const std::array<double, kAges>& numbers = totals.numbers;
  const std::array<double, kAges>& meanLengths = totals.meanLengths;

  appendCommonColumns(text, years, state, context);
  text += stocked ? "stocked," : "wild,";
  appendReal(text, stocked ? state.header.effEggsStocked : state.header.effEggsWild);
  // Here the comma goes before each value, so the row ends without one.
  for (double value : numbers) {
    text += ',';
    appendReal(text, value);
  }
  for (double value : meanLengths) {
    text += ',';
    appendReal(text, value);
  }
  text += kLineEnd;
  return text;
}

std::string sizeClassText(const LakeState& state, int32_t years, int32_t scenario, int32_t level,
                          const DetailContext& context) {
  // Keeps the age within the cohort arrays: with kAges at 22, a maxAge of 25 is cut to 21. A
  // negative maxAge yields no rows, so the text is then the header alone or empty.
  const int32_t maxAge = std::min<int32_t>(context.species.maxAge, kAges - 1);
  // The negative case is caught before the cast, which would otherwise turn a negative row count
  // into a huge reservation.
  const std::size_t rows = maxAge < 0 ? 0 : static_cast<std::size_t>(maxAge + 1) * kLengthGroups;

  std::string text;
  text.reserve((rows + 1) * kSizeClassRowReserve);
  if (startsFile(scenario, level)) {
    text += kCommonHeader;
    text += kSizeClassHeader;
    text += kLineEnd;
  }
  // The lake values are the same in every row: format them once.
  std::string common;
  appendCommonColumns(common, years, state, context);
  for (int32_t a = 0; a <= maxAge; ++a) {
    for (int g = 0; g < kLengthGroups; ++g) {
      text += common;
      appendInteger(text, a);
      text += ',';
      appendInteger(text, g);
      text += ',';
      writeCohortColumns(text, state.wild[cohortIndex(a, g)]);
      text += ',';
      writeCohortColumns(text, state.stocked[cohortIndex(a, g)]);
      text += kLineEnd;
    }
  }
  return text;
}

std::string detailFilePath(std::string_view detailName, int32_t repetition, const DetailContext& context) {
  return detailPath(detailName, repetition, context);
}

// Lets a caller that writes the text itself use the same mode as writeDetailText.
FileMode detailFileMode(int32_t scenario, int32_t level) {
  return startsFile(scenario, level) ? FileMode::Replace : FileMode::Append;
}

// The scenario and level must be those the text was built with; otherwise a header could land in
// the middle of a file, or a text without one could replace it. The result of writeResultFile is
// passed on unchanged.
std::optional<std::string> writeDetailText(std::string_view text, int32_t scenario, int32_t level,
                                           int32_t repetition, std::string_view detailName,
                                           const DetailContext& context, ResultFileSet& files) {
  return writeResultFile(files, detailPath(detailName, repetition, context), text, detailFileMode(scenario, level));
}

std::optional<std::string> writeAgeSummaryFile(int32_t origin, int32_t years, const LakeState& state,
                                               int32_t scenario, int32_t level, int32_t repetition,
                                               std::string_view detailName, const DetailContext& context,
                                               ResultFileSet& files) {
  return writeDetailText(ageSummaryText(origin, years, state, scenario, level, context), scenario, level,
                         repetition, detailName, context, files);
}

std::optional<std::string> writeSizeClassFile(const LakeState& state, int32_t years, int32_t scenario,
                                              int32_t level, int32_t repetition, std::string_view detailName,
                                              const DetailContext& context, ResultFileSet& files) {
  return writeDetailText(sizeClassText(state, years, scenario, level, context), scenario, level, repetition,
                         detailName, context, files);
}

}  // namespace fennow

namespace fennow {

// Yields 55 labels: nine common ones, two for the stock and 22 each for numbers and mean lengths,
// matching one row of appendAgeSummaryValues.
std::vector<std::string> ageSummaryLabels() {
  std::vector<std::string> labels = labelsWithoutSpecies(kCommonHeader);
  labels.emplace_back("stock_ID");
  labels.emplace_back("fec_adjusted");
  for (int a = 0; a < kAges; ++a) labels.push_back("N_age" + std::to_string(a));
  for (int a = 0; a < kAges; ++a) labels.push_back("aveL_age" + std::to_string(a));
  return labels;
}

// Yields 31 labels, one for each number that appendSizeClassValues adds per row.
std::vector<std::string> sizeClassLabels() {
  std::vector<std::string> labels = labelsWithoutSpecies(kCommonHeader);
  for (std::string& label : labelsWithoutSpecies(kSizeClassHeader)) labels.push_back(std::move(label));
  return labels;
}

// Adds one row to the end of values and leaves what is already there, so rows of several levels
// can be collected in one vector.
void appendAgeSummaryValues(std::vector<double>& values, int32_t origin, int32_t years, const LakeState& state,
                            const DetailContext& context) {
  const bool stocked = origin == 1;
  const AgeTotals totals = ageTotals(stocked ? state.stocked : state.wild);
  appendCommonValues(values, years, state, context);
  // The text table has the words "stocked" and "wild" in this column; here they become 1 and 0.
  values.push_back(stocked ? 1.0 : 0.0);
  values.push_back(stocked ? state.header.effEggsStocked : state.header.effEggsWild);
  values.insert(values.end(), totals.numbers.begin(), totals.numbers.end());
  values.insert(values.end(), totals.meanLengths.begin(), totals.meanLengths.end());
}

void appendSizeClassValues(std::vector<double>& values, const LakeState& state, int32_t years,
                           const DetailContext& context) {
  // The same limit as in sizeClassText, so both forms have the same rows. They are appended flat,
  // 31 numbers each, with the length group running fastest.
  const int32_t maxAge = std::min<int32_t>(context.species.maxAge, kAges - 1);
  for (int32_t a = 0; a <= maxAge; ++a) {
    for (int g = 0; g < kLengthGroups; ++g) {
      appendCommonValues(values, years, state, context);
      values.push_back(static_cast<double>(a));
      values.push_back(static_cast<double>(g));
      appendCohortValues(values, state.wild[cohortIndex(a, g)]);
      appendCohortValues(values, state.stocked[cohortIndex(a, g)]);
    }
  }
}

}  // namespace fennow
