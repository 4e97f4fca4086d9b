// The yearly trajectories through the engine interface: the row of year 150 of every level
// simulation equals the final output tables bit for bit, and asking for trajectories changes no file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fennow/engine.h"
#include "output/output_test_support.h"

namespace {

// Runs sweeps with yearly trajectories switched on and holds the last year of each one against the
// output tables of the same run. One helper runs a sweep and hands over the engine; another walks
// all scenarios, repetitions and levels of that engine and looks up a table for each trajectory
// column by its label. The tests choose the settings and also compare the files of runs with and
// without trajectories.
struct EngineFree {
  void operator()(fennow_engine* engine) const { fennow_engine_free(engine); }
};
using Engine = std::unique_ptr<fennow_engine, EngineFree>;

// Takes the settings by value, so the caller's record keeps its own trajectories flag. A failed
// run is reported but the engine is still returned, since a fatal check needs a void function. A
// directory given as a temporary string's c_str() lasts through this call, and so through the run.
Engine runSweep(fennow_settings settings, bool trajectories, const char* directory = nullptr) {
  settings.trajectories = trajectories ? 1 : 0;
  Engine engine(fennow_engine_new(directory));
  EXPECT_EQ(fennow_engine_run(engine.get(), &settings), FENNOW_OK) << fennow_engine_error(engine.get());
  return engine;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Checks every trajectory of the run against the final output tables.
void expectYear150IsTheTables(const fennow_engine* engine, int32_t groups) {
  // A set counts a label once even if several entries carry it; the number of groups is multiplied
  // in afterwards, when the expected columns are added up.
  std::set<std::string> perGroup;
  int32_t lakeColumns = 0;
  for (int32_t i = 0; i < fennow_trajectory_variable_count(); ++i) {
    fennow_variable_info info{};
    ASSERT_EQ(fennow_trajectory_variable(i, &info), FENNOW_OK);
    if (info.per_angler_class != 0) {
      perGroup.insert(info.label);
    } else {
      ++lakeColumns;
    }
  }
  const int32_t expectedColumns = 1 + lakeColumns + groups * static_cast<int32_t>(perGroup.size());

  fennow_table first{};
  ASSERT_EQ(fennow_engine_table(engine, 0, &first), FENNOW_OK);
  // One table row per scenario and level, so 66 rows make 6 scenarios.
  const int32_t scenarios = first.rows / 11;
  for (int32_t s = 0; s < scenarios; ++s) {
    fennow_axis axis{};
    ASSERT_EQ(fennow_engine_axis(engine, s, &axis), FENNOW_OK);
    for (int32_t r = 0; r < axis.repetitions; ++r) {
      for (int32_t k = 0; k < 11; ++k) {
        SCOPED_TRACE("scenario " + std::to_string(s) + ", repetition " + std::to_string(r) + ", level " +
                     std::to_string(k));
        fennow_table trajectory{};
        ASSERT_EQ(fennow_engine_trajectory(engine, s, r, k, &trajectory), FENNOW_OK);
        ASSERT_EQ(trajectory.rows, 150);
        ASSERT_EQ(trajectory.columns, expectedColumns);
        ASSERT_STREQ(trajectory.column_labels[0], "year");
        EXPECT_EQ(trajectory.values[0], 1.0);
        EXPECT_EQ(trajectory.values[149 * trajectory.columns], 150.0);
        const double* last = trajectory.values + 149 * trajectory.columns;
        for (int32_t c = 1; c < trajectory.columns; ++c) {
          const char* label = trajectory.column_labels[c];
          fennow_table table{};
          ASSERT_EQ(fennow_engine_find_table(engine, label, &table), FENNOW_OK) << label;
          ASSERT_EQ(table.columns, 10 + axis.repetitions);
          // Ten settings columns come first, then one column per repetition. Scenario 1, level 4,
          // repetition 2 is row 15, column 12.
          const double final = table.values[(s * 11 + k) * table.columns + 10 + r];
          EXPECT_TRUE(sameBits(last[c], final)) << label << ": " << last[c] << " in the trajectory, " << final
                                                << " in the table";
        }
      }
    }
  }
  fennow_table outside{};
  // One past the last scenario and one past the last level are argument errors, unlike a run that
  // recorded no trajectories, which gives FENNOW_E_NO_RESULT.
  EXPECT_EQ(fennow_engine_trajectory(engine, scenarios, 0, 0, &outside), FENNOW_E_ARGUMENT);
  EXPECT_EQ(fennow_engine_trajectory(engine, 0, 0, 11, &outside), FENNOW_E_ARGUMENT);
}

TEST(EngineTrajectories, YearOneHundredFiftyEqualsTheFinalTables) {
  struct Case {
    const char* what;
    int32_t scenarioType;
    int32_t classMix;
    int32_t groups;
  };
  for (const Case& c : {Case{"type 0, Class2 anglers", 0, 0, 1}, Case{"type 7, a mix of three classes", 7, 1, 3}}) {
    SCOPED_TRACE(c.what);
    fennow_settings settings;
    fennow_settings_init(&settings);
    settings.scenario_type = c.scenarioType;
    settings.angler_class = 2;
    settings.class_mix = c.classMix;
    // The shares are set in both cases, but the first leaves class_mix at 0 and expects the
    // columns of a single group.
    settings.class_percent[0] = 50;
    settings.class_percent[1] = 30;
    settings.class_percent[2] = 20;
    const Engine engine = runSweep(settings, true);
    // A fatal check inside the helper ends only the helper, so the loop goes on to the next case.
    expectYear150IsTheTables(engine.get(), c.groups);
  }
}

using fennow::testing::Files;
using fennow::testing::filesIn;
using fennow::testing::TempOutputDirectory;

TEST(EngineTrajectories, AskingForThemChangesNoFile) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  settings.species_code = 12;  // stocked from year 1, so the burn-in differs between the levels
  const TempOutputDirectory without;
  const TempOutputDirectory with;
  const Engine plain = runSweep(settings, false, without.path().string().c_str());
  fennow_table none{};
  EXPECT_EQ(fennow_engine_trajectory(plain.get(), 0, 0, 0, &none), FENNOW_E_NO_RESULT);
  const Engine kept = runSweep(settings, true, with.path().string().c_str());
  expectYear150IsTheTables(kept.get(), 1);
  const Files plainFiles = filesIn(without.path());
  const Files keptFiles = filesIn(with.path());
  // Two empty sets of files would compare as equal, so this has to hold first. Equal counts
  // together with each name being found then mean the same set of names.
  ASSERT_FALSE(plainFiles.empty());
  ASSERT_EQ(plainFiles.size(), keptFiles.size());
  for (const auto& [name, bytes] : plainFiles) {
    ASSERT_EQ(keptFiles.count(name), 1u) << name;
    // A plain true or false, so a mismatch doesn't print whole files.
    EXPECT_TRUE(keptFiles.at(name) == bytes) << name;
  }
}

}  // namespace
