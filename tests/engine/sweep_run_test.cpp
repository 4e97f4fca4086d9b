// Whole sweeps: the files, console lines and progress of a run, and the lever values the repetitions
// hold. Each sweep runs once per suite and its output is shared by the suite's tests.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/run_entry.h"
#include "host/validation.h"
#include "engine/model.h"
#include "output/output_test_support.h"
#include "engine/sweep_run.h"

namespace fennow {
namespace {

using testing::readFile;
using testing::splitFields;
using testing::splitLines;
using testing::TempOutputDirectory;

// What one sweep left behind: its files, its console output and the model after it.
struct SweepOutput {
  std::unique_ptr<Model> model = std::make_unique<Model>();
  std::unique_ptr<TempOutputDirectory> directory = std::make_unique<TempOutputDirectory>();
  std::atomic<int32_t> progress{1};
  std::string console;
  int32_t progressBefore = 0;

  void run() {
    model->output.outputDirectory = directory->withSeparator();
    model->sweep.resultSuffix = composeResultSuffix(model->settings);
    progressBefore = progress.load();
    std::ostringstream captured;
    std::streambuf* const previous = std::cout.rdbuf(captured.rdbuf());
    runSweep(*model, progress, standardConsole());
    std::cout.rdbuf(previous);
    console = captured.str();
  }
  std::vector<std::string> lines(const std::string& name) const {
    return splitLines(readFile(directory->path() / name));
  }
};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Pike, stocking levers with the minimum size limit as the axis, one angler group of class "Class2".
class StockingUnderSizeLimits : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sweep = new SweepOutput();
    RunSettings& settings = sweep->model->settings;
    settings.speciesCode = 5;
    settings.scenarioType = 4;
    settings.classMix = 0;
    settings.anglerClass = 2;
    sweep->run();
  }
  static void TearDownTestSuite() {
    delete sweep;
    sweep = nullptr;
  }
  static SweepOutput* sweep;
};
SweepOutput* StockingUnderSizeLimits::sweep = nullptr;

constexpr const char* kType4Suffix = "_Harv_regsvar4lic5";

TEST_F(StockingUnderSizeLimits, WritesTheTablesOfOneGroupAndTheDetailFilesOfFourRepetitions) {
  const std::vector<std::string> names = sweep->directory->fileNames();
  EXPECT_EQ(names.size(), 52u);
  int anglerTables = 0;
  int detailFiles = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(name.rfind("Pike_final_output_", 0), 0u);
    EXPECT_TRUE(contains(name, kType4Suffix));
    EXPECT_FALSE(contains(name, "Generic") || contains(name, "Class1") || contains(name, "Class3"));
    if (contains(name, "Class2")) ++anglerTables;
    if (contains(name, "_line")) ++detailFiles;
  }
  EXPECT_EQ(anglerTables, 12);
  EXPECT_EQ(detailFiles, 16);
  for (const char* kind :
       {"Wild_N_L_EndYr", "Stocked_N_L_EndYr", "Size_classes_StartYr", "Size_classes_EndYr"}) {
    for (int j = 0; j < 4; ++j) {
      const std::string name =
          std::string("Pike_final_output_") + kind + kType4Suffix + "_line" + std::to_string(j) + ".txt";
      EXPECT_TRUE(std::filesystem::exists(sweep->directory->path() / name)) << name;
    }
  }
  // Every table: the header and one block of 11 rows per scenario, 15 fields with trailing commas.
  for (const std::string& name : sweep->directory->fileNames()) {
    if (contains(name, "_line")) continue;
    SCOPED_TRACE(name);
    const std::vector<std::string> lines = sweep->lines(name);
    ASSERT_EQ(lines.size(), 34u);
    for (const std::string& line : lines) {
      EXPECT_EQ(std::count(line.begin(), line.end(), ','), 15);
      EXPECT_EQ(line.back(), ',');
    }
  }
}

TEST_F(StockingUnderSizeLimits, HoldsEachRepetitionsSizeLimitThroughItsLevelsAndCountsEveryLevel) {
  // 0.42, 0.5, 0.666 and 1.0 of the maximum length of 120 cm, as the detail files print it.
  const char* expected[] = {"50.4", "60", "79.92", "120"};
  for (int j = 0; j < 4; ++j) {
    SCOPED_TRACE(j);
    const std::vector<std::string> lines = sweep->lines(std::string("Pike_final_output_Wild_N_L_EndYr") +
                                                        kType4Suffix + "_line" + std::to_string(j) + ".txt");
    ASSERT_EQ(lines.size(), 1u + 33u);  // one row per level of every scenario
    for (std::size_t row = 1; row < lines.size(); ++row) {
      EXPECT_EQ(splitFields(lines[row], false).at(4), expected[j]) << row;  // "MSL (cm)"
    }
  }
  // The tables carry the axis: its name in the header, its values in the first rows of each block.
  const std::vector<std::string> table =
      sweep->lines(std::string("Pike_final_output_Nd_lake") + kType4Suffix + ".txt");
  const std::vector<std::string> header = splitFields(table[0], true);
  EXPECT_EQ(header.at(10), "MSL");
  EXPECT_EQ(header.at(11), "Nd_lake_MSL0");
  EXPECT_EQ(header.at(14), "Nd_lake_MSL3");
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(splitFields(table[1 + static_cast<std::size_t>(r)], true).at(10), expected[r]);
    EXPECT_EQ(splitFields(table[13 + static_cast<std::size_t>(r)], true).at(10), expected[r]);
  }
  EXPECT_EQ(splitFields(table[12], true).at(10), "MSL");

  // One console line and one counter step per level simulation.
  std::string console;
  for (int n = 0; n < 132; ++n) console += "Sim # " + std::to_string(n) + "\n";
  EXPECT_EQ(sweep->console, console);
  EXPECT_EQ(sweep->progress.load(), sweep->progressBefore + 132);
  EXPECT_EQ(sweep->model->sweep.simulationCounter, 132);
  // The baselines come before the repetition axis is set, so the twelve have four different inputs.
  EXPECT_EQ(sweep->model->distinctSimulations, 132 + 4);
}

// A sweep whose third scenario repeats its first: those levels take the first scenario's results
// instead of simulating again, trajectories included, on worker threads.
TEST(RepeatedLevels, TakeTheResultsOfTheLevelsTheyRepeat) {
  SweepOutput sweep;
  sweep.model->settings.speciesCode = 5;
  sweep.model->settings.scenarioType = 7;
  sweep.model->keepTrajectories = true;
  sweep.model->threads = 3;
  sweep.run();
  const std::vector<Trajectory>& trajectories = sweep.model->trajectories;
  ASSERT_EQ(trajectories.size(), 132u);
  for (std::size_t n = 0; n < 44; ++n) {
    SCOPED_TRACE(n);
    const std::vector<double>& first = trajectories[n].values;
    const std::vector<double>& third = trajectories[88 + n].values;
    ASSERT_EQ(third.size(), first.size());
    EXPECT_EQ(std::memcmp(third.data(), first.data(), first.size() * sizeof(double)), 0);
    EXPECT_TRUE(std::any_of(third.begin(), third.end(), [](double v) { return v == v; })) << "recorded";
  }
  // Two baselines of twelve differ; the sweep's last level is simulated all the same.
  EXPECT_EQ(sweep.model->distinctSimulations, 132 + 2 - 43);
}

// Carp as a lake without natural reproduction, stocking levers with the bag limit as the axis, three
// angler groups.
class StockedOnlyLakeWithThreeGroups : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sweep = new SweepOutput();
    RunSettings& settings = sweep->model->settings;
    settings.speciesCode = 12;
    settings.scenarioType = 6;
    settings.classMix = 1;
    settings.class1Percent = 30;
    settings.class2Percent = 50;
    settings.class3Percent = 20;
    settings.licenceDensity = 2.5;
    sweep->run();
  }
  static void TearDownTestSuite() {
    delete sweep;
    sweep = nullptr;
  }
  static SweepOutput* sweep;
};
SweepOutput* StockedOnlyLakeWithThreeGroups::sweep = nullptr;

constexpr const char* kType6Suffix = "_Harv_regsvar6lic2.500000";

TEST_F(StockedOnlyLakeWithThreeGroups, WritesTheTablesOfEveryGroupAndMarksTheLakeAsStockedOnly) {
  const std::vector<std::string> names = sweep->directory->fileNames();
  EXPECT_EQ(names.size(), 76u);
  int perClass[4] = {0, 0, 0, 0};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(name.rfind("Carp_final_output_", 0), 0u);
    EXPECT_TRUE(contains(name, kType6Suffix));
    if (contains(name, "Generic")) ++perClass[0];
    if (contains(name, "Class1")) ++perClass[1];
    if (contains(name, "Class2")) ++perClass[2];
    if (contains(name, "Class3")) ++perClass[3];
  }
  EXPECT_EQ(perClass[0], 0);
  EXPECT_EQ(perClass[1], 12);
  EXPECT_EQ(perClass[2], 12);
  EXPECT_EQ(perClass[3], 12);
  EXPECT_EQ(sweep->progress.load(), sweep->progressBefore + 132);
  // The bound that the run checks the licence density against is the longest name written.
  std::size_t longest = 0;
  for (const std::string& name : names) longest = std::max(longest, name.size());
  EXPECT_EQ(longest, longestResultFileName(sweep->model->settings));

  // Every row shows the stocked-only lake, and the first block the bag limits of the repetitions.
  for (const std::string& name : sweep->directory->fileNames()) {
    if (contains(name, "_line")) continue;
    SCOPED_TRACE(name);
    const std::vector<std::string> lines = sweep->lines(name);
    ASSERT_EQ(lines.size(), 34u);
    for (std::size_t row = 1; row < lines.size(); ++row) {
      const std::vector<std::string> fields = splitFields(lines[row], true);
      ASSERT_EQ(fields.size(), 15u);
      EXPECT_EQ(fields[0], "2.5");  // licences per ha
      EXPECT_EQ(fields[8], "0");    // habitat type
      EXPECT_EQ(fields[9], "0");    // "Exclude_stk"
    }
  }
  const std::vector<std::string> table =
      sweep->lines(std::string("Carp_final_output_WTPClass3") + kType6Suffix + ".txt");
  EXPECT_EQ(splitFields(table[0], true).at(10), "Bag");
  const char* bags[] = {"10", "3", "1", "0"};
  for (std::size_t r = 0; r < 4; ++r) EXPECT_EQ(splitFields(table[1 + r], true).at(10), bags[r]);
}

// The desktop's sweep when its files cannot all be written (a full disk, here a file size limit of one
// byte) or one cannot be replaced (a directory of its name): a line for each failure on standard error,
// then one saying the set was not put in place, and the files of the sweep before stay as they were.
TEST(DesktopSweep, FilesThatCannotAllBeWrittenLeaveTheEarlierSetAndSayWhy) {
  SweepOutput sweep;
  sweep.model->settings.speciesCode = 5;
  sweep.model->settings.scenarioType = 0;
  sweep.run();
  const auto filesIn = [&sweep] {
    std::map<std::string, std::string> files;
    for (const std::string& name : sweep.directory->fileNames()) {
      if (!std::filesystem::is_directory(sweep.directory->path() / name)) files[name] = readFile(sweep.directory->path() / name);
    }
    return files;
  };
  std::map<std::string, std::string> before = filesIn();
  ASSERT_EQ(before.size(), 40u);
  // Slower growth: the same names, other numbers.
  sweep.model->settings.growthIndex = 1;

  const std::string blocked = "Pike_final_output_Size_classes_EndYr_Harv_regsvar0lic5_line0.txt";
  const std::string notPlaced = "FennowModel: the sweep's result files were not put in place, as one of them could "
                                "not be written; the result files from before stay as they were\n";
  const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);  // EFBIG instead of the end of the process
  rlimit unlimited{};
  getrlimit(RLIMIT_FSIZE, &unlimited);
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "full disk" : "a directory in the way");
    if (full) {
      rlimit limit = unlimited;
      limit.rlim_cur = 1;
      setrlimit(RLIMIT_FSIZE, &limit);
    } else {
      std::filesystem::remove(sweep.directory->path() / blocked);
      std::filesystem::create_directory(sweep.directory->path() / blocked);
      before.erase(blocked);
    }
    std::ostringstream errors;
    std::streambuf* const previous = std::cerr.rdbuf(errors.rdbuf());
    sweep.run();
    std::cerr.rdbuf(previous);
    setrlimit(RLIMIT_FSIZE, &unlimited);

    const std::vector<std::string> lines = splitLines(errors.str());
    ASSERT_FALSE(lines.empty());
    if (full) {
      // Every write failed, and each says so.
      EXPECT_EQ(lines.size(), 66u * 4 + 6u * 36 + 1);
      EXPECT_EQ(lines.front(), "FennowModel: cannot write result file " + sweep.directory->withSeparator() +
                                   "Pike_final_output_Wild_N_L_EndYr_Harv_regsvar0lic5_line0.txt: " +
                                   std::strerror(EFBIG));
      EXPECT_EQ(lines.back() + "\n", notPlaced);
    } else {
      EXPECT_EQ(errors.str(), "FennowModel: cannot replace result file " + sweep.directory->withSeparator() + blocked +
                                  ": it is not a file; the result files from before stay as they were\n");
    }
    EXPECT_TRUE(filesIn() == before);
    for (const std::string& name : sweep.directory->fileNames()) EXPECT_EQ(name.find(".fennow-"), std::string::npos);
  }
  std::signal(SIGXFSZ, previousSignal);
}

}  // namespace
}  // namespace fennow
