// Year-150 results of level simulations against values computed independently of this code from the
// model's equations, with the same operations in the same order: every value must match to the bit.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/model.h"
#include "simulation/simulation.h"
#include "sweep/levers.h"
#include "sweep/sweep_start.h"

namespace fennow {
namespace {

// The name appears only in failure messages; values are matched to the file by position.
struct CheckedValue {
  const char* name;
  double (*value)(const LakeHeader& h);
};

// The order here is the column order of the values file. Adding, removing or moving an entry makes
// existing rows invalid, so the file has to be written anew. The lambdas capture nothing, which
// lets them convert to plain function pointers.
inline constexpr std::array<CheckedValue, 23> kCheckedValues{{
    {"nTotal", [](const LakeHeader& h) { return h.nTotal; }},
    {"bTotal", [](const LakeHeader& h) { return h.bTotal; }},
    {"l2Total", [](const LakeHeader& h) { return h.l2Total; }},
    {"nAdult", [](const LakeHeader& h) { return h.nAdult; }},
    {"bAdult", [](const LakeHeader& h) { return h.bAdult; }},
    {"effEggsWild", [](const LakeHeader& h) { return h.effEggsWild; }},
    {"recruitsPerEgg", [](const LakeHeader& h) { return h.recruitsPerEgg; }},
    {"mExponent", [](const LakeHeader& h) { return h.mExponent; }},
    {"stockedShare", [](const LakeHeader& h) { return h.stockedShare; }},
    {"densityStocked", [](const LakeHeader& h) { return h.densityStocked; }},
    {"stockCostPerFish", [](const LakeHeader& h) { return h.stockCostPerFish; }},
    {"costPerAdult", [](const LakeHeader& h) { return h.costPerAdult; }},
    {"effortTotal", [](const LakeHeader& h) { return h.effortTotal; }},
    {"groupSums[1]", [](const LakeHeader& h) { return h.groupSums[1]; }},
    {"tUtility", [](const LakeHeader& h) { return h.tUtility; }},
    {"welfare", [](const LakeHeader& h) { return h.welfare; }},
    {"netBenefit", [](const LakeHeader& h) { return h.netBenefit; }},
    {"lakeCatch[0]", [](const LakeHeader& h) { return h.lakeCatch[0]; }},
    {"lakeCatch[1]", [](const LakeHeader& h) { return h.lakeCatch[1]; }},
    {"lakeCatch[2]", [](const LakeHeader& h) { return h.lakeCatch[2]; }},
    {"lakeCatch[3]", [](const LakeHeader& h) { return h.lakeCatch[3]; }},
    {"lakeCatch[4]", [](const LakeHeader& h) { return h.lakeCatch[4]; }},
    {"lakeCatch[5]", [](const LakeHeader& h) { return h.lakeCatch[5]; }},
}};

// The description is also the key of the case's row in the values file, so it must be unique,
// contain no tab and stay unchanged as long as the file does. The scenario number selects the
// level lever and the repetition axis together.
struct LevelCase {
  const char* description;
  int32_t speciesCode;
  int32_t scenarioType;
  int32_t stockingIntervalIndex;
  int32_t classMix;
  std::array<int32_t, 3> classPercents;
  int32_t scenario;
  int32_t repetition;
  int32_t level;
};

// The interval is stored as an index one below the number of years, so the 2 in the Roach case
// means every third year.
const LevelCase kCases[] = {
    {"Pike, bag limit level 7 (a cap of 3.0000000000000004)",
     5, 0, 0, 0, {0, 0, 0}, 2, 0, 7},
    {"Pike, fry stocking level 5 under a minimum size limit of 0.42 of the maximum length",
     5, 4, 0, 0, {0, 0, 0}, 0, 0, 5},
    {"Carp without reproduction, fingerlings level 10, three angler classes 50/30/20",
     12, 0, 0, 1, {50, 30, 20}, 4, 0, 10},
    {"Roach (Beverton-Holt), adult stocking level 6 every third year",
     8, 0, 2, 0, {0, 0, 0}, 5, 0, 6},
};

// The baseline of the repetition, then the level, as the sweep runs them.
void runLevel(Model& model, const LevelCase& c) {
  RunSettings& s = model.settings;
  s.speciesCode = c.speciesCode;
  s.scenarioType = c.scenarioType;
  s.stockingIntervalIndex = c.stockingIntervalIndex;
  s.classMix = c.classMix;
  s.class1Percent = c.classPercents[0];
  s.class2Percent = c.classPercents[1];
  s.class3Percent = c.classPercents[2];
  startSweep(model.settings, model.sweep, model.population);
  SweepRecords& sweep = model.sweep;
  PopulationRecords& population = model.population;
  // Read after the sweep start, which prepares the records these tables belong to.
  const int32_t lever = sweep.levelLevers[static_cast<std::size_t>(c.scenario)];
  const int32_t axis = sweep.repetitionAxes[static_cast<std::size_t>(c.scenario)];
  resetForBaseline(model.sweep, model.population.currentSpecies, model.settings.licenceDensity, lever);
  // Works from the saved recruitment values and not from the current ones, so repeating it does
  // not compound the scaling.
  applyHabitat(population.currentSpecies, sweep.management, sweep.savedRecruitment);
  sweep.management.baselineRun = true;
  // The baseline has to run first in the same model: its utilities become the reference against
  // which the level run measures welfare.
  simulateScenario(population, model.angling, sweep.management);
  // Applied after the baseline, so the baseline runs without the axis setting. With a single
  // repetition there is no axis to set.
  if (sweep.repetitionCount > 1) {
    setRepetitionAxis(sweep, population.currentSpecies, population.currentStocking, axis, c.repetition);
  }
  sweep.management.baselineRun = false;
  // Comes after the axis. The level lever leaves the axis's own setting in force, so the run
  // combines the two.
  setLevelLever(sweep, population.currentSpecies, population.currentStocking, lever, c.level);
  simulateScenario(population, model.angling, sweep.management);
}

// The expected values: data/level_values.txt, one line per case (its description, a tab, the values
// in hexadecimal floating point), written by `tools/dev.sh goldens` from a build whose exp, log, log10
// and pow are MPFR's (FENNOW_WRITE_GOLDENS=1 makes this test write the file instead of reading it).
const std::filesystem::path kValuesFile = std::filesystem::path(__FILE__).parent_path() / "data" / "level_values.txt";

// A file that cannot be opened yields an empty map, which then fails in the test at the lookup.
// Lines without a tab are skipped, and two lines with the same description would be joined into
// one overlong row that the size check rejects.
std::map<std::string, std::vector<double>> expectedValues() {
  std::map<std::string, std::vector<double>> values;
  std::ifstream in(kValuesFile);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::istringstream numbers(line.substr(tab + 1));
    std::vector<double>& row = values[line.substr(0, tab)];
    // The numbers are read as words and converted by strtod because it parses hexadecimal floating
    // point exactly, which extracting a double from a stream does not reliably do.
    for (std::string number; numbers >> number;) row.push_back(std::strtod(number.c_str(), nullptr));
  }
  return values;
}

TEST(LevelSimulation, MatchesAnIndependentComputationToTheBit) {
  // Only the presence of the variable counts, so setting it to 0 also switches to writing.
  const bool write = std::getenv("FENNOW_WRITE_GOLDENS") != nullptr;
  const auto expected = expectedValues();
  std::ofstream out;
  // Opened only when writing, since opening the stream empties the file. Binary mode keeps plain
  // newlines on all platforms.
  if (write) out.open(kValuesFile, std::ios::binary);
  for (const LevelCase& c : kCases) {
    SCOPED_TRACE(c.description);
    auto model = std::make_unique<Model>();
    runLevel(*model, c);
    const LakeHeader& endOfYear = model->population.snapshots[kEndOfYear].header;
    if (write) {
      out << c.description << '\t';
      for (std::size_t n = 0; n < kCheckedValues.size(); ++n) {
        // The longest output of %a for a finite double in its usual form, such as
        // -0x1.fffffffffffffp-1022, has 24 characters, so 40 is ample.
        char text[40];
        std::snprintf(text, sizeof text, "%a", kCheckedValues[n].value(endOfYear));
        out << (n == 0 ? "" : " ") << text;
      }
      out << '\n';
      // Nothing is compared when writing, so such a run says nothing about whether the values are
      // right.
      continue;
    }
    const auto row = expected.find(c.description);
    ASSERT_NE(row, expected.end()) << kValuesFile;
    // Has to hold before the loop below indexes the row; it also catches a file written for a
    // different list of values.
    ASSERT_EQ(row->second.size(), kCheckedValues.size());
    for (std::size_t n = 0; n < kCheckedValues.size(); ++n) {
      EXPECT_EQ(kCheckedValues[n].value(endOfYear), row->second[n]) << kCheckedValues[n].name;
    }
  }
}

}  // namespace
}  // namespace fennow
