// The whole model against the golden corpus (tests/data/year150_corpus.csv, written by
// tools/golden_corpus.sh through the desktop exports and their result files): every species code and
// scenario type runs through the engine API, in memory, and the year-150 values of its tables print as
// the corpus holds them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fennow/engine.h"

namespace {

struct Expected {
  std::string variable;
  int scenario;
  int level;
  int repetition;
  std::string value;
};

// The corpus by sweep (species code, scenario type).
std::map<std::pair<int, int>, std::vector<Expected>> corpus() {
  std::ifstream file(FENNOW_CORPUS);
  std::map<std::pair<int, int>, std::vector<Expected>> sweeps;
  std::string line;
  std::getline(file, line);  // the header
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string code, type, variable, scenario, level, repetition, value;
    std::getline(fields, code, ',');
    std::getline(fields, type, ',');
    std::getline(fields, variable, ',');
    std::getline(fields, scenario, ',');
    std::getline(fields, level, ',');
    std::getline(fields, repetition, ',');
    std::getline(fields, value, ',');
    sweeps[{std::stoi(code), std::stoi(type)}].push_back(
        {variable, std::stoi(scenario), std::stoi(level), std::stoi(repetition), value});
  }
  return sweeps;
}

// A value as the result files print it: six significant digits.
std::string asPrinted(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

struct EngineFree {
  void operator()(fennow_engine* engine) const { fennow_engine_free(engine); }
};

TEST(GoldenCorpus, EverySpeciesCodeAndScenarioTypeGivesTheCorpusValues) {
  const auto sweeps = corpus();
  ASSERT_EQ(sweeps.size(), static_cast<std::size_t>(fennow_species_count() * fennow_scenario_type_count()));
  std::unique_ptr<fennow_engine, EngineFree> engine(fennow_engine_new(nullptr));
  ASSERT_NE(engine, nullptr);
  for (const auto& [sweep, expected] : sweeps) {
    SCOPED_TRACE("species code " + std::to_string(sweep.first) + ", scenario type " + std::to_string(sweep.second));
    fennow_settings settings;
    fennow_settings_init(&settings);
    settings.species_code = sweep.first;
    settings.scenario_type = sweep.second;
    ASSERT_EQ(fennow_engine_run(engine.get(), &settings), FENNOW_OK) << fennow_engine_error(engine.get());
    for (const Expected& e : expected) {
      fennow_table table{};
      ASSERT_EQ(fennow_engine_find_table(engine.get(), e.variable.c_str(), &table), FENNOW_OK) << e.variable;
      const int row = e.scenario * FENNOW_LEVELS + e.level;
      const int column = fennow_settings_column_count() + e.repetition;
      EXPECT_EQ(asPrinted(table.values[row * table.columns + column]), e.value)
          << e.variable << " scenario " << e.scenario << " level " << e.level << " repetition " << e.repetition;
    }
  }
}

}  // namespace
