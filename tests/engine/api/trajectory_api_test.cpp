// The yearly trajectories through the engine interface: the row of year 150 of every level
// simulation equals the final output tables bit for bit, and asking for trajectories changes no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fennow/engine.h"

namespace {

struct EngineFree {
  void operator()(fennow_engine* engine) const { fennow_engine_free(engine); }
};
using Engine = std::unique_ptr<fennow_engine, EngineFree>;

Engine runSweep(fennow_settings settings, bool trajectories, const char* directory = nullptr) {
  settings.trajectories = trajectories ? 1 : 0;
  Engine engine(fennow_engine_new(directory));
  EXPECT_EQ(fennow_engine_run(engine.get(), &settings), FENNOW_OK) << fennow_engine_error(engine.get());
  return engine;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Checks every trajectory of the run against the final output tables.
void expectYear150IsTheTables(const fennow_engine* engine, int32_t groups) {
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
          const double final = table.values[(s * 11 + k) * table.columns + 10 + r];
          EXPECT_TRUE(sameBits(last[c], final)) << label << ": " << last[c] << " in the trajectory, " << final
                                                << " in the table";
        }
      }
    }
  }
  fennow_table outside{};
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
    settings.class_percent[0] = 50;
    settings.class_percent[1] = 30;
    settings.class_percent[2] = 20;
    const Engine engine = runSweep(settings, true);
    expectYear150IsTheTables(engine.get(), c.groups);
  }
}

class TempDirectory {
 public:
  TempDirectory() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("fennow_trajectory_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
             "_" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::vector<std::string> names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(EngineTrajectories, AskingForThemChangesNoFile) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  settings.species_code = 12;  // stocked from year 1, so the burn-in differs between the levels
  const TempDirectory without;
  const TempDirectory with;
  const Engine plain = runSweep(settings, false, without.path().string().c_str());
  fennow_table none{};
  EXPECT_EQ(fennow_engine_trajectory(plain.get(), 0, 0, 0, &none), FENNOW_E_NO_RESULT);
  const Engine kept = runSweep(settings, true, with.path().string().c_str());
  expectYear150IsTheTables(kept.get(), 1);
  ASSERT_FALSE(without.names().empty());
  ASSERT_EQ(without.names(), with.names());
  for (const std::string& name : without.names()) {
    EXPECT_EQ(contents(without.path() / name), contents(with.path() / name)) << name;
  }
}

}  // namespace
