// A sweep on any number of threads: the same files byte for byte, the same results in memory and the
// same console lines in the same order as on one thread. The suite's name starts with "Threads" so
// that the ThreadSanitizer build runs it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fennow/engine.h"
#include "output/output_test_support.h"

namespace {

using fennow::testing::readFile;
using fennow::testing::TempOutputDirectory;
namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

Files filesIn(const fs::path& directory) {
  Files files;
  for (const auto& entry : fs::directory_iterator(directory)) files[entry.path().filename().string()] = readFile(entry.path());
  return files;
}

void keepLine(void* user, const char* line) { static_cast<std::vector<std::string>*>(user)->push_back(line); }

// Everything a sweep leaves: its files, its console lines and, with trajectories, the values of
// every level's trajectory.
struct SweepRun {
  Files files;
  std::vector<std::string> console;
  std::vector<std::vector<double>> trajectories;
};

SweepRun runOn(fennow_settings settings, int32_t threads) {
  settings.threads = threads;
  TempOutputDirectory directory;
  SweepRun run;
  fennow_engine* engine = fennow_engine_new(directory.path().string().c_str());
  fennow_engine_set_log(engine, keepLine, &run.console);
  EXPECT_EQ(fennow_engine_run(engine, &settings), FENNOW_OK) << fennow_engine_error(engine);
  run.files = filesIn(directory.path());
  fennow_plan_info plan{};
  fennow_plan(settings.scenario_type, &plan);
  for (int32_t i = 0; settings.trajectories != 0 && i < plan.scenarios; ++i) {
    for (int32_t j = 0; j < plan.repetitions; ++j) {
      for (int32_t k = 0; k < 11; ++k) {
        fennow_table table{};
        EXPECT_EQ(fennow_engine_trajectory(engine, i, j, k, &table), FENNOW_OK);
        run.trajectories.emplace_back(table.values, table.values + table.rows * table.columns);
      }
    }
  }
  fennow_engine_free(engine);
  return run;
}

// Bit for bit, NaN included.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(ThreadsSweep, EveryThreadCountWritesTheFilesOfOneThreadByteForByte) {
  struct Case {
    const char* what;
    int32_t species;
    int32_t type;
    bool classMix;
    bool trajectories;
    bool golden;  // compare with the reference files of tests/host/data/pike_type0
  };
  const Case cases[] = {
      // One repetition per scenario: a level follows the baseline of its own scenario.
      {"Pike, every lever once", 5, 0, false, false, true},
      // Three repetitions, three angler groups, adult stocking as an axis (the capture sets the axis
      // value), and the yearly trajectories recorded on the workers.
      {"Roach, size limits repeated with stocking", 8, 1, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fennow_settings settings;
    fennow_settings_init(&settings);
    settings.species_code = c.species;
    settings.scenario_type = c.type;
    if (c.classMix) {
      settings.class_mix = 1;
      settings.class_percent[0] = 50;
      settings.class_percent[1] = 30;
      settings.class_percent[2] = 20;
    }
    settings.trajectories = c.trajectories ? 1 : 0;
    const SweepRun one = runOn(settings, 1);
    ASSERT_FALSE(one.files.empty());
    ASSERT_FALSE(one.console.empty());
    if (c.golden) {
      int compared = 0;
      for (const auto& entry : fs::directory_iterator(fs::path(FENNOW_TEST_DATA) / "pike_type0")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ASSERT_EQ(one.files.count(name), 1u);
        EXPECT_TRUE(one.files.at(name) == readFile(entry.path()));
        ++compared;
      }
      EXPECT_EQ(compared, 38);
    }
    // 0 is every core.
    for (const int32_t threads : {2, 3, 0}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads");
      const SweepRun many = runOn(settings, threads);
      ASSERT_EQ(many.files.size(), one.files.size());
      for (const auto& [name, text] : one.files) {
        SCOPED_TRACE(name);
        ASSERT_EQ(many.files.count(name), 1u);
        EXPECT_TRUE(many.files.at(name) == text);
      }
      EXPECT_EQ(many.console, one.console);
      ASSERT_EQ(many.trajectories.size(), one.trajectories.size());
      for (std::size_t n = 0; n < one.trajectories.size(); ++n) {
        EXPECT_TRUE(sameBits(many.trajectories[n], one.trajectories[n])) << "trajectory " << n;
      }
    }
  }
}

}  // namespace
