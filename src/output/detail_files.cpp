#include "output/detail_files.h"

#include <algorithm>

#include "output/file_names.h"
#include "output/number_format.h"
#include "output/result_file.h"

namespace fennow {

namespace {

constexpr std::string_view kCommonHeader =
    "T,Lic (#/ha),Lic cost,Bag_limit (cm),MSL (cm),USL (cm),ave_L_stocked (cm),density_stocked (#/ha),"
    "Nd_lake,species,";

constexpr std::string_view kSizeClassHeader =
    "age,size,"
    "stock_ID,N wild (#),B wild (kg),L2 wild (cm2),h_max (cm),fec_size wild (eggs),length wild (cm),"
    "weight wild (g),maturity wild,fec_indiv wild (eggs),"
    "stock_ID,N stocked (#),B stocked (kg),L2 stocked (cm2),h_max (cm),fec_size stocked (eggs),"
    "length stocked (cm),weight stocked (g),maturity stocked,fec_indiv stocked (eggs)\n";

// Generous upper bound of one size-class row (32 fields of up to 13 characters and the species name).
constexpr std::size_t kSizeClassRowReserve = 512;

std::string detailPath(std::string_view detailName, int32_t repetition, const DetailContext& context) {
  return context.outputDirectory +
         detailFileName(context.species.name, detailName, context.resultSuffix, repetition);
}

bool startsFile(int32_t scenario, int32_t level) { return scenario == 0 && level == 0; }

// Columns 1 to 10: the lake values of the state and the species name, each followed by a comma.
void appendCommonColumns(std::string& out, int32_t years, const LakeState& state, const DetailContext& context) {
  const LakeHeader& h = state.header;
  appendInteger(out, years);
  for (double value : {context.controls.lakeLicenceDensity, context.controls.licenceCost, h.bagInForce,
                       h.mslLength, h.uslLength, h.aveLStocked, h.densityStocked, h.nTotal}) {
    out += ',';
    appendReal(out, value);
  }
  out += ',';
  out.append(context.species.name) += ',';
}

}  // namespace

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

void writeAgeSummaryFile(int32_t origin, int32_t years, const LakeState& state, int32_t scenario,
                         int32_t level, int32_t repetition, std::string_view detailName,
                         const DetailContext& context) {
  const bool stocked = origin == 1;
  const std::array<Cohort, kCohorts>& cohorts = stocked ? state.stocked : state.wild;

  std::string text;
  text.reserve(2048);
  if (startsFile(scenario, level)) {
    text += kCommonHeader;
    text += "stock_ID,fec_adjusted";
    for (int a = 0; a < kAges; ++a) {
      text += ",N_age";
      appendInteger(text, a);
    }
    for (int a = 0; a < kAges; ++a) {
      text += ",aveL_age";
      appendInteger(text, a);
    }
    text += '\n';
  }

  // All 22 ages as stored: records above maxAge keep their not-set values and show up as such.
  std::array<double, kAges> numbers{};
  std::array<double, kAges> meanLengths{};
  for (int a = 0; a < kAges; ++a) {
    double n = 0.0;
    double nLength = 0.0;
    for (int g = 0; g < kLengthGroups; ++g) {
      const Cohort& c = cohorts[cohortIndex(a, g)];
      n += c.N;
      nLength += c.N * c.length;
    }
    numbers[a] = n;
    meanLengths[a] = nLength / n;  // an age without fish gives 0/0
  }

  appendCommonColumns(text, years, state, context);
  text += stocked ? "stocked," : "wild,";
  appendReal(text, stocked ? state.header.effEggsStocked : state.header.effEggsWild);
  for (double value : numbers) {
    text += ',';
    appendReal(text, value);
  }
  for (double value : meanLengths) {
    text += ',';
    appendReal(text, value);
  }
  text += '\n';
  writeResultFile(detailPath(detailName, repetition, context), text,
                  startsFile(scenario, level) ? FileMode::Replace : FileMode::Append);
}

void writeSizeClassFile(const LakeState& state, int32_t years, int32_t scenario, int32_t level,
                        int32_t repetition, std::string_view detailName, const DetailContext& context) {
  const int32_t maxAge = std::min<int32_t>(context.species.maxAge, kAges - 1);
  const std::size_t rows = maxAge < 0 ? 0 : static_cast<std::size_t>(maxAge + 1) * kLengthGroups;

  std::string text;
  text.reserve((rows + 1) * kSizeClassRowReserve);
  if (startsFile(scenario, level)) {
    text += kCommonHeader;
    text += kSizeClassHeader;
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
      text += '\n';
    }
  }
  writeResultFile(detailPath(detailName, repetition, context), text,
                  startsFile(scenario, level) ? FileMode::Replace : FileMode::Append);
}

}  // namespace fennow
