// A sweep on any number of threads: the same files byte for byte, the same trajectories and the same
// console lines in the same order as on one thread; and the desktop's progress counter, polled from
// another thread while a sweep runs on every core, moves through its values in their order. The
// suites' names start with "Threads" so that the ThreadSanitizer build runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fennow/FennowModel.h"
#include "fennow/engine.h"
#include "output/output_test_support.h"

namespace {

using fennow::testing::readFile;
using fennow::testing::TempOutputDirectory;
namespace fs = std::filesystem;

using fennow::testing::Files;
using fennow::testing::filesIn;

void keepLine(void* user, const char* line) { static_cast<std::vector<std::string>*>(user)->push_back(line); }

// Everything a sweep leaves: its files, its console lines and, with trajectories, the values of
// every level's trajectory.
struct SweepRun {
  Files files;
  std::vector<std::string> console;
  std::vector<std::vector<double>> trajectories;
};

// On more than one thread the engine runs the sweep twice: the second run takes the threads the first
// one left and replaces its files.
SweepRun runOn(fennow_settings settings, int32_t threads) {
  settings.threads = threads;
  TempOutputDirectory directory;
  SweepRun run;
  fennow_engine* engine = fennow_engine_new(directory.path().string().c_str());
  fennow_engine_set_log(engine, keepLine, &run.console);
  for (int32_t runs = threads == 1 ? 1 : 2; runs > 0; --runs) {
    run.console.clear();
    EXPECT_EQ(fennow_engine_run(engine, &settings), FENNOW_OK) << fennow_engine_error(engine);
  }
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
    std::vector<int32_t> threads;  // compared with one thread; 0 is every core
  };
  const Case cases[] = {
      // One repetition per scenario: a level follows the baseline of its own scenario.
      {"Pike, every lever once", 5, 0, false, false, true, {2, 3, 0}},
      // Three repetitions, three angler groups, adult stocking as an axis (the capture sets the axis
      // value), and the yearly trajectories recorded on the workers.
      {"Roach, size limits repeated with stocking", 8, 1, true, true, false, {3}},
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
    for (const int32_t threads : c.threads) {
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

// A Pike type-0 sweep (S = 66 levels) and the read-back of six 11-row series, run by a host thread
// while this one polls getStep as fast as it can. The values the counter can take, in their order:
// 1, 2 .. 1 + S, 1001, 1002 for the opened table, then one more per row read, then -1. A poller may
// miss any value while it waits for a core (CI may have two), but it sees no other value, none out of
// order, and the last one, -1, stays.
TEST(ThreadsDesktop, APollerSeesTheCounterRiseThroughItsValuesInOrder) {
  constexpr int32_t kLevels = 66;
  constexpr int32_t kRowsRead = 6 * 11;
  std::vector<int32_t> order{1};
  for (int32_t n = 2; n <= 1 + kLevels; ++n) order.push_back(n);
  for (int32_t n = 1001; n <= 1001 + 1 + kRowsRead; ++n) order.push_back(n);
  order.push_back(-1);

  TempOutputDirectory work;
  fs::create_directory(work.path() / "output");
  const fs::path previous = fs::current_path();
  fs::current_path(work.path());
  std::ostringstream console;
  std::streambuf* const standardOutput = std::cout.rdbuf(console.rdbuf());
  // Pike, type 0, one Generic group; six series of fish density against the minimum size limit.
  setParams(5, 5.0, 0, 0, 2, 2, 2, 3, 0, 0, 0, 0, 0, 1, 6, 3, 3, 3, 3, 3, 3);
  std::atomic<bool> started{false};
  std::atomic<bool> done{false};
  int32_t result = -100;
  std::thread host([&] {
    started.store(true);
    result = runModelFile(true);
    done.store(true);
  });
  while (!started.load()) std::this_thread::yield();
  // The counter may still show the end of an earlier call until this one sets it to 1.
  std::vector<int32_t> seen;
  int32_t last = getStep();
  if (last == 1) seen.push_back(last);
  while (!done.load()) {
    const int32_t value = getStep();
    if (value == last) continue;  // any change: this call has set the counter
    last = value;
    seen.push_back(value);
  }
  host.join();
  if (seen.empty() || getStep() != seen.back()) seen.push_back(getStep());
  std::cout.rdbuf(standardOutput);
  fs::current_path(previous);

  ASSERT_EQ(result, 0);
  EXPECT_EQ(seen.back(), -1);
  std::ptrdiff_t position = -1;
  for (const int32_t value : seen) {
    SCOPED_TRACE(::testing::Message() << "value " << value);
    const auto found = std::find(order.begin() + (position + 1), order.end(), value);
    ASSERT_NE(found, order.end()) << "not a value of the counter, or out of order";
    position = found - order.begin();
  }
  // The console lines of the levels came in plan order.
  std::istringstream lines(console.str());
  std::string line;
  for (int32_t n = 0; n < kLevels; ++n) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "Sim # " + std::to_string(n));
  }
  // The series read back: the one repetition of the first scenario, against the fractions 0 .. 1.
  for (int32_t level = 0; level <= 10; ++level) {
    EXPECT_EQ(getSeries(1, 0, level), level / 10.0);
    EXPECT_GT(getSeries(1, 1, level), 0.0);
    EXPECT_TRUE(std::isnan(getSeries(1, 2, level)));
  }
}

// Freeing a running engine cancels its run and waits for its end, from another thread; from a callback
// of the run, the engine goes when the run returns. Neither may touch freed memory (the sanitizer
// builds run this too).
TEST(ThreadsEngine, FreeingARunningEngineCancelsTheRunAndWaitsForIt) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  settings.scenario_type = 4;

  struct Started {
    std::atomic<bool> running{false};
  } started;
  fennow_engine* engine = fennow_engine_new(nullptr);
  fennow_engine_set_progress(engine, [](void* user, int32_t done, int32_t) {
    if (done > 0) static_cast<Started*>(user)->running.store(true);
    return 0;
  }, &started);
  int code = 1;
  std::thread runner([&] { code = fennow_engine_run(engine, &settings); });
  while (!started.running.load()) std::this_thread::yield();
  fennow_engine_free(engine);  // returns once the run has ended
  runner.join();
  // Cancelled, or ended on its own just before the cancel came.
  EXPECT_TRUE(code == FENNOW_E_CANCELLED || code == FENNOW_OK) << code;

  fennow_engine* freedInside = fennow_engine_new(nullptr);
  fennow_engine_set_progress(freedInside, [](void* user, int32_t done, int32_t) {
    if (done == 2) fennow_engine_free(*static_cast<fennow_engine**>(user));
    return 0;
  }, &freedInside);
  EXPECT_EQ(fennow_engine_run(freedInside, &settings), FENNOW_E_CANCELLED);
}

}  // namespace
