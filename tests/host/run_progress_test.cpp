// A whole run as a host drives it: the run on a worker thread, the counter polled from another, and the
// series read back from the tables the sweep wrote.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/run_entry.h"
#include "engine/model.h"
#include "host/host_records.h"
#include "output/output_test_support.h"

namespace fennow {
namespace {

using testing::readFile;
using testing::splitFields;
using testing::splitLines;
using testing::TempOutputDirectory;

// The values the counter may show in a run of a type 0 sweep (66 levels) followed by a read-back of
// six 11-row series: 1, 2 .. 67, 1001, 1002 .. 1001 + 1 + 66, then -1.
bool inSequence(int32_t value, bool withSweep) {
  const int32_t readBase = withSweep ? 1001 : 1;
  if (value == -1 || value == 1) return true;
  if (withSweep && value >= 2 && value <= 67) return true;
  return value >= readBase && value <= readBase + 1 + 66;
}

TEST(RunFromAWorkerThread, TheCounterMovesThroughTheSequenceAndTheSeriesComeFromTheTables) {
  auto model = std::make_unique<Model>();
  auto host = std::make_unique<HostRecords>();
  TempOutputDirectory directory;
  model->output.outputDirectory = directory.withSeparator();
  RunSettings& settings = model->settings;
  settings.speciesCode = 5;
  settings.scenarioType = 0;
  settings.classMix = 0;
  settings.anglerClass = 0;
  settings.outputVariable = 1;
  settings.seriesCount = 6;
  settings.seriesColumn = {3, 3, 3, 3, 3, 3};
  // As if a sweep with an axis had run before in the same process.
  model->sweep.repetitionAxisName = "Stk_adult";

  std::atomic<bool> done{false};
  // The second call waits until the poller has seen the first one end, so no value goes unseen
  // between the two calls (without pauses the second call would reset the counter at once).
  std::atomic<bool> firstEndSeen{false};
  std::vector<int32_t> results;
  std::ostringstream console;
  std::streambuf* const previous = std::cout.rdbuf(console.rdbuf());
  // A sweep, then a second read-back of another table of the same sweep, as after setParam.
  std::thread worker([&] {
    const SleepFor noPause = [](int32_t) {};
    results.push_back(runModelFile(*model, *host, true, noPause));
    while (!firstEndSeen.load()) std::this_thread::yield();
    settings.outputVariable = 10;
    results.push_back(runModelFile(*model, *host, false, noPause));
    done.store(true);
  });
  std::vector<int32_t> seen{host->progress.load()};
  while (!done.load()) {
    const int32_t value = host->progress.load();
    if (value != seen.back()) seen.push_back(value);
    if (value == -1) firstEndSeen.store(true);
  }
  worker.join();
  std::cout.rdbuf(previous);
  if (host->progress.load() != seen.back()) seen.push_back(host->progress.load());

  ASSERT_EQ(results, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(seen.back(), -1);
  // Within each call the counter only rises until it drops to -1; the second call starts again at 1.
  bool withSweep = true;
  for (std::size_t n = 1; n < seen.size(); ++n) {
    SCOPED_TRACE(::testing::Message() << seen[n - 1] << " -> " << seen[n]);
    EXPECT_TRUE(inSequence(seen[n], withSweep));
    if (seen[n - 1] == -1) {
      EXPECT_EQ(seen[n], 1);  // the reset at the start of the next call
      withSweep = false;
    } else if (seen[n] != -1) {
      EXPECT_GT(seen[n], seen[n - 1]);
    }
  }
  EXPECT_GT(seen.size(), 3u) << "the poller saw too little of the run";

  // The console: one line per level, then the two tables read.
  const std::vector<std::string> lines = splitLines(console.str());
  ASSERT_EQ(lines.size(), 68u);
  for (int n = 0; n < 66; ++n) EXPECT_EQ(lines[static_cast<std::size_t>(n)], "Sim # " + std::to_string(n));
  const std::string tables = directory.withSeparator() + "Pike_final_output_";
  EXPECT_EQ(lines[66], "reading file: " + tables + "Nd_lake_Harv_regsvar0lic5.txt");
  EXPECT_EQ(lines[67], "reading file: " + tables + "trophy_catchGeneric_Harv_regsvar0lic5.txt");

  // Type 0 with one group: 24 + 12 tables and the four detail files of the one repetition.
  EXPECT_EQ(directory.fileNames().size(), 40u);

  // Every table and age summary equals, byte for byte, the files of an independent computation of the
  // same sweep from the model's equations (the size-class files are left out for their size).
  const std::filesystem::path expected = std::filesystem::path(__FILE__).parent_path() / "data" / "pike_type0";
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(expected)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    EXPECT_TRUE(readFile(directory.path() / name) == readFile(entry.path()));
    ++compared;
  }
  EXPECT_EQ(compared, 38);

  // The single repetition has no axis, whatever ran before: an empty axis name in every header, and
  // the axis value -1 in the first row.
  const std::vector<std::string> table =
      splitLines(readFile(directory.path() / "Pike_final_output_Nd_lake_Harv_regsvar0lic5.txt"));
  ASSERT_EQ(table.size(), 1u + 66u);
  const std::vector<std::string> header = splitFields(table[0], true);
  ASSERT_EQ(header.size(), 12u);
  EXPECT_EQ(header[10], "");
  EXPECT_EQ(header[11], "Nd_lake_0");
  EXPECT_EQ(splitFields(table[1], true)[10], "-1");

  // The second read-back loaded the trophy table; its x values are the same settings column.
  // Series 1 is the minimum-size-limit scenario: its x values are the fractions 0, 0.1, .., 1.
  const SeriesStore& series = host->series;
  const auto at = [&](int a, int b, int index) {
    return series.values[static_cast<std::size_t>(seriesPosition(a, b, index))];
  };
  for (int k = 0; k <= 10; ++k) {
    EXPECT_EQ(at(1, 0, k), k / 10.0) << k;
    // The y values are the first repetition's, as printed with six significant digits.
    const double trophy = model->output.anglerGrids[0][3][static_cast<std::size_t>(k)][0];  // last scenario
    if (std::isfinite(trophy)) {
      EXPECT_NEAR(at(6, 1, k), trophy, std::fabs(trophy) * 1e-5) << k;
    }
    for (int b = 2; b <= 4; ++b) EXPECT_TRUE(std::isnan(at(1, b, k)));
  }
  // The mean length of stocked fish: level 3 of the adult-stocking scenario, the last one of the sweep.
  const double meanLength = model->output.lakeGrids[0][3][0];
  if (std::isfinite(meanLength)) {
    EXPECT_NEAR(host->meanLengthStocked, meanLength, std::fabs(meanLength) * 1e-5);
  } else {
    EXPECT_TRUE(std::isnan(host->meanLengthStocked));
  }
}

}  // namespace
}  // namespace fennow
