// The yearly trajectories a sweep keeps on request: the row of year 150 is the captured result of
// the level, the rows before the anglers arrive hold NaN for what only the angling model computes, and
// keeping them changes no result file.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/model.h"
#include "engine/sweep_run.h"
#include "host/run_entry.h"
#include "simulation/simulation.h"
#include "output/output_test_support.h"

namespace fennow {
namespace {

using testing::readFile;
using testing::TempOutputDirectory;

// Runs the sweep of `settings` into a fresh directory, console lines kept off the test's output.
std::unique_ptr<Model> runQuietly(const RunSettings& settings, bool keepTrajectories,
                                  const TempOutputDirectory& directory) {
  auto model = std::make_unique<Model>();
  model->settings = settings;
  model->keepTrajectories = keepTrajectories;
  model->output.outputDirectory = directory.withSeparator();
  model->sweep.resultSuffix = composeResultSuffix(model->settings);
  std::atomic<int32_t> progress{0};
  std::ostringstream console;
  std::streambuf* const previous = std::cout.rdbuf(console.rdbuf());
  runSweep(*model, progress, standardConsole());
  std::cout.rdbuf(previous);
  return model;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every level of the last scenario (whose values the grids still hold): year 150 of each trajectory
// column is the grid cell bit for bit; the angling model's columns are NaN before year 101 and the
// other columns hold numbers in every year.
void expectTrajectoriesMatchTheLastScenario(const Model& model) {
  const SweepRecords& sweep = model.sweep;
  const int32_t groups = sweep.management.mixedClasses == 1 ? kAnglerGroups : 1;
  ASSERT_EQ(model.trajectories.size(), static_cast<std::size_t>(sweep.scenarioCount * sweep.repetitionCount * kLevels));
  const auto columns = static_cast<std::size_t>(trajectoryColumns(groups));
  for (int32_t j = 0; j < sweep.repetitionCount; ++j) {
    for (int32_t k = 0; k < kLevels; ++k) {
      SCOPED_TRACE("repetition " + std::to_string(j) + ", level " + std::to_string(k));
      const std::size_t index =
          static_cast<std::size_t>(((sweep.scenarioCount - 1) * sweep.repetitionCount + j) * kLevels + k);
      const Trajectory& trajectory = model.trajectories[index];
      ASSERT_EQ(trajectory.groups, groups);
      ASSERT_EQ(trajectory.values.size(), columns * kSimulationYears);
      const double* last = trajectory.values.data() + columns * (kSimulationYears - 1);
      std::size_t column = 0;
      for (std::size_t i = 0; i < kTrajectoryLakeVariableCount; ++i, ++column) {
        const double captured = model.output.lakeGrids[static_cast<std::size_t>(kTrajectoryCatalogueIndex[i])][k][j];
        EXPECT_TRUE(sameBits(last[column], captured)) << kTrajectoryVariables[i].name << ": " << last[column]
                                                      << " against " << captured;
      }
      for (std::size_t g = 0; g < static_cast<std::size_t>(groups); ++g) {
        for (std::size_t i = kTrajectoryLakeVariableCount; i < kTrajectoryVariables.size(); ++i, ++column) {
          const double captured =
              model.output.anglerGrids[g][static_cast<std::size_t>(kTrajectoryCatalogueIndex[i])][k][j];
          EXPECT_TRUE(sameBits(last[column], captured))
              << kTrajectoryVariables[i].name << " of group " << g << ": " << last[column] << " against " << captured;
        }
      }
      for (int32_t year = 1; year <= kSimulationYears; ++year) {
        const double* row = trajectory.values.data() + columns * static_cast<std::size_t>(year - 1);
        for (std::size_t c = 0; c < columns; ++c) {
          const std::size_t variable =
              c < kTrajectoryLakeVariableCount ? c
                                               : kTrajectoryLakeVariableCount + (c - kTrajectoryLakeVariableCount) %
                                                                                    kTrajectoryAnglerVariableCount;
          const bool absent = kTrajectoryVariables[variable].fromFirstAnglingYear && year < kFirstAnglingYear;
          if (absent != std::isnan(row[c])) {
            ADD_FAILURE() << kTrajectoryVariables[variable].name << " in year " << year << " is " << row[c];
            return;
          }
        }
      }
    }
  }
}

// Whatever the sweep shares between its level simulations, each trajectory holds every year of a
// straight run of its level: the last level simulated again on its own gives the same rows.
void expectTheLastLevelRunsStraight(Model& model) {
  Trajectory straight;
  startTrajectory(straight, model.trajectories.back().groups);
  simulateScenario(model.population, model.angling, model.sweep.management, trajectoryRecorder(straight));
  const std::vector<double>& kept = model.trajectories.back().values;
  ASSERT_EQ(kept.size(), straight.values.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (!sameBits(kept[i], straight.values[i])) {
      ADD_FAILURE() << "value " << i << " (year " << 1 + i / static_cast<std::size_t>(trajectoryColumns(straight.groups))
                    << "): " << kept[i] << " kept, " << straight.values[i] << " in a straight run";
      return;
    }
  }
}

TEST(Trajectories, YearOneHundredFiftyIsTheCapturedResult) {
  struct Case {
    const char* what;
    int32_t scenarioType;
    int32_t classMix;
  };
  for (const Case& c : {Case{"type 0, one group of class 2", 0, 0}, Case{"type 4, a mix of three classes", 4, 1}}) {
    SCOPED_TRACE(c.what);
    RunSettings settings;
    settings.speciesCode = 5;
    settings.scenarioType = c.scenarioType;
    settings.classMix = c.classMix;
    settings.class1Percent = 50;
    settings.class2Percent = 30;
    settings.class3Percent = 20;
    settings.anglerClass = 2;
    const TempOutputDirectory directory;
    const std::unique_ptr<Model> model = runQuietly(settings, true, directory);
    expectTrajectoriesMatchTheLastScenario(*model);
    expectTheLastLevelRunsStraight(*model);
  }
}

TEST(Trajectories, KeepingThemChangesNoResultFile) {
  RunSettings settings;
  settings.speciesCode = 12;  // stocked from year 1: the burn-in differs between levels
  settings.scenarioType = 0;
  const TempOutputDirectory without;
  const TempOutputDirectory with;
  EXPECT_TRUE(runQuietly(settings, false, without)->trajectories.empty());
  const std::unique_ptr<Model> model = runQuietly(settings, true, with);
  expectTrajectoriesMatchTheLastScenario(*model);
  expectTheLastLevelRunsStraight(*model);
  ASSERT_EQ(without.fileNames(), with.fileNames());
  for (const std::string& name : without.fileNames()) {
    EXPECT_EQ(readFile(without.path() / name), readFile(with.path() / name)) << name;
  }
}

}  // namespace
}  // namespace fennow
