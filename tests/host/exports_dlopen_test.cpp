// Loads the built shared library by path and calls its exports by name, as a host application does.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <dlfcn.h>

#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "output/output_test_support.h"

namespace {

using SetParamsFn = void (*)(int32_t, double, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                             int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                             int32_t, int32_t, int32_t, int32_t, int32_t);
using SetParamFn = void (*)(int32_t, int32_t);
using GetSeriesFn = double (*)(int32_t, int32_t, int32_t);
using GetStepFn = int32_t (*)();
using GetLengthFn = double (*)(int32_t);
using IntOfIntFn = int32_t (*)(int32_t);
using RunModelFileFn = int32_t (*)(bool);

// The values the counter may show in a run of a type 0 sweep (66 levels) followed by a read-back of
// six 11-row series: 1, 2 .. 67, 1001, 1002 .. 1001 + 1 + 66, then -1; without the sweep the read-back
// counts from 1.
bool inRunSequence(int32_t value, bool withSweep) {
  const int32_t readBase = withSweep ? 1001 : 1;
  if (value == -1 || value == 1) return true;
  if (withSweep && value >= 2 && value <= 67) return true;
  return value >= readBase && value <= readBase + 1 + 66;
}

template <typename Fn>
Fn lookUp(void* library, const char* name) {
  return reinterpret_cast<Fn>(dlsym(library, name));
}

// One test: the library keeps one process-wide state, and its values at load are seen only once.
// The library is not closed, as a host keeps it for the life of the process.
TEST(ExportsByName, HostLoadsTheLibraryCallsEveryExportAndRunsASweep) {
  void* const library = dlopen(FENNOW_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();

  const auto setParams = lookUp<SetParamsFn>(library, "setParams");
  const auto setParam = lookUp<SetParamFn>(library, "setParam");
  const auto getSeries = lookUp<GetSeriesFn>(library, "getSeries");
  const auto getStep = lookUp<GetStepFn>(library, "getStep");
  const auto getLength = lookUp<GetLengthFn>(library, "getLength");
  const auto getAgeMaturation = lookUp<IntOfIntFn>(library, "getAgeMaturation");
  const auto getMaxDensity = lookUp<IntOfIntFn>(library, "getMaxDensity");
  ASSERT_NE(setParams, nullptr);
  ASSERT_NE(setParam, nullptr);
  ASSERT_NE(getSeries, nullptr);
  ASSERT_NE(getStep, nullptr);
  ASSERT_NE(getLength, nullptr);
  ASSERT_NE(getAgeMaturation, nullptr);
  ASSERT_NE(getMaxDensity, nullptr);
  // The library's own functions stay hidden.
  EXPECT_EQ(dlsym(library, "_ZN6fennow16remapAnglerClassEii"), nullptr);

  // At load: counter 1, an empty store, species code 0 without a row.
  EXPECT_EQ(getStep(), 1);
  EXPECT_EQ(getSeries(0, 0, 0), 0.0);
  EXPECT_EQ(getSeries(9, 9, 20), 0.0);
  EXPECT_TRUE(std::isnan(getSeries(0, 0, 21)));
  EXPECT_TRUE(std::isnan(getSeries(-1, 0, 0)));
  EXPECT_EQ(getLength(0), -1.0);
  EXPECT_EQ(getLength(3), 0.0);
  EXPECT_EQ(getMaxDensity(0), -1);
  EXPECT_EQ(getMaxDensity(3), 0);

  // Pike.
  setParams(5, 5.0, 0, 0, 2, 2, 2, 3, 0, 0, 0, 0, 0, 1, 1, 4, 0, 0, 0, 0, 0);
  EXPECT_EQ(getLength(0), 120.0);
  EXPECT_EQ(getLength(7), 120.0);
  EXPECT_EQ(getLength(1), 2.0);
  EXPECT_EQ(getLength(2), 20.0);
  EXPECT_EQ(getMaxDensity(0), 3173);
  EXPECT_EQ(getMaxDensity(1), 58);
  EXPECT_EQ(getMaxDensity(2), 20);
  EXPECT_EQ(getMaxDensity(3), 0);
  // The argument, not the stored Pike, selects the species.
  EXPECT_EQ(getAgeMaturation(1), 7);
  EXPECT_EQ(getAgeMaturation(11), 7);
  EXPECT_EQ(getAgeMaturation(10), -1);

  // setParam changes neither the species nor anything the getters answer.
  setParam(6, 2);
  EXPECT_EQ(getLength(0), 120.0);
  EXPECT_EQ(getMaxDensity(0), 3173);
  EXPECT_EQ(getStep(), 1);

  // Carp without reproduction: 23.5 adults per ha truncate to 23.
  setParams(12, 2.5, 1, 0, 2, 2, 2, 3, 1, 20, 30, 50, -1, 1, 1, 4, 0, 0, 0, 0, 0);
  EXPECT_EQ(getLength(0), 110.0);
  EXPECT_EQ(getMaxDensity(2), 23);

  // No row for code 10.
  setParams(10, 5.0, 0, 0, 2, 2, 2, 3, 0, 0, 0, 0, 0, 1, 1, 4, 0, 0, 0, 0, 0);
  EXPECT_EQ(getLength(1), -1.0);
  EXPECT_EQ(getMaxDensity(1), -1);
  EXPECT_EQ(getMaxDensity(7), 0);

  // A host's run: the sweep on a worker thread, the counter polled from this one, in a working
  // directory with the output directory the library expects; then a second read-back of another
  // table of the same sweep, as after setParam.
  const auto runModelFile = lookUp<RunModelFileFn>(library, "runModelFile");
  ASSERT_NE(runModelFile, nullptr);
  fennow::testing::TempOutputDirectory directory;
  std::filesystem::create_directory(directory.path() / "output");
  const std::filesystem::path workingDirectory = std::filesystem::current_path();
  std::filesystem::current_path(directory.path());
  // Pike, type 0, one Generic group; six series of fish density with the minimum size limit as a
  // fraction (column 3) as x.
  setParams(5, 5.0, 0, 0, 2, 2, 2, 3, 0, 0, 0, 0, 0, 1, 6, 3, 3, 3, 3, 3, 3);
  std::ostringstream console;
  std::streambuf* const standardOutput = std::cout.rdbuf(console.rdbuf());
  std::atomic<bool> done{false};
  // The second call waits until the poller has seen the first one end, so no value goes unseen
  // between the two calls.
  std::atomic<bool> firstEndSeen{false};
  std::vector<int32_t> results;
  std::thread worker([&] {
    results.push_back(runModelFile(true));
    while (!firstEndSeen.load()) std::this_thread::yield();
    setParam(10, 0);
    results.push_back(runModelFile(false));
    done.store(true);
  });
  std::vector<int32_t> seen{getStep()};
  while (!done.load()) {
    const int32_t value = getStep();
    if (value != seen.back()) seen.push_back(value);
    if (value == -1) firstEndSeen.store(true);
  }
  worker.join();
  std::cout.rdbuf(standardOutput);
  std::filesystem::current_path(workingDirectory);
  if (getStep() != seen.back()) seen.push_back(getStep());

  ASSERT_EQ(results, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(seen.back(), -1);
  // The 200 ms pause at the start leaves the first value in view.
  EXPECT_EQ(seen.front(), 1);
  // Within each call the counter only rises until it drops to -1; the second call starts again at 1.
  bool withSweep = true;
  for (std::size_t n = 1; n < seen.size(); ++n) {
    SCOPED_TRACE(::testing::Message() << seen[n - 1] << " -> " << seen[n]);
    EXPECT_TRUE(inRunSequence(seen[n], withSweep));
    if (seen[n - 1] == -1) {
      EXPECT_EQ(seen[n], 1);  // the reset at the start of the next call
      withSweep = false;
    } else if (seen[n] != -1) {
      EXPECT_GT(seen[n], seen[n - 1]);
    }
  }
  EXPECT_GT(seen.size(), 3u) << "the poller saw too little of the run";

  // The console: one line per level, then the two tables read.
  const std::vector<std::string> lines = fennow::testing::splitLines(console.str());
  ASSERT_EQ(lines.size(), 68u);
  for (int n = 0; n < 66; ++n) EXPECT_EQ(lines[static_cast<std::size_t>(n)], "Sim # " + std::to_string(n));
  EXPECT_EQ(lines[66], "reading file: output/Pike_final_output_Nd_lake_Harv_regsvar0lic5.txt");
  EXPECT_EQ(lines[67], "reading file: output/Pike_final_output_trophy_catchGeneric_Harv_regsvar0lic5.txt");

  // Type 0 with one group: 24 + 12 tables and the four detail files of the one repetition.
  const std::filesystem::path output = directory.path() / "output";
  int written = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(output)) ++written;
  EXPECT_EQ(written, 40);

  // Every table and age summary equals, byte for byte, the files of an independent computation of the
  // same sweep from the model's equations (the size-class files are left out for their size).
  const std::filesystem::path expected = std::filesystem::path(__FILE__).parent_path() / "data" / "pike_type0";
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(expected)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    EXPECT_TRUE(fennow::testing::readFile(output / name) == fennow::testing::readFile(entry.path()));
    ++compared;
  }
  EXPECT_EQ(compared, 38);

  // The second read-back loaded the trophy table; its x values are the same settings column.
  // Series 1 is the minimum-size-limit scenario: its x values are the fractions 0, 0.1, .., 1, and
  // only the one repetition has y values.
  for (int level = 0; level <= 10; ++level) {
    EXPECT_EQ(getSeries(1, 0, level), level / 10.0);
    EXPECT_FALSE(std::isnan(getSeries(1, 1, level)));
    for (int b = 2; b <= 4; ++b) EXPECT_TRUE(std::isnan(getSeries(1, b, level)));
  }
  // The mean length of stocked fish: line 60 (level 3 of the adult-stocking scenario), field 12 of
  // the mean-length table.
  const std::vector<std::string> meanLengths = fennow::testing::splitLines(
      fennow::testing::readFile(output / "Pike_final_output_aveL_stk_Harv_regsvar0lic5.txt"));
  ASSERT_GE(meanLengths.size(), 60u);
  const double meanLength = std::stod(fennow::testing::splitFields(meanLengths[59], true)[11]);
  EXPECT_GT(getLength(3), 0.0);
  EXPECT_NEAR(getLength(3), meanLength, std::fabs(meanLength) * 1e-12);
}


// Host threads at once: a second runModelFile while a sweep runs returns -1 at once with a line on
// standard error, and the counter, polled from a third thread, shows the one run's values only;
// settings stored during the run leave its files as they are and take effect at the next call.
TEST(ExportsByName, ACallWhileASweepRunsDoesNothingAndSettingsWaitForTheNextCall) {
  void* const library = dlopen(FENNOW_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto setParams = lookUp<SetParamsFn>(library, "setParams");
  const auto getStep = lookUp<GetStepFn>(library, "getStep");
  const auto runModelFile = lookUp<RunModelFileFn>(library, "runModelFile");
  ASSERT_NE(setParams, nullptr);
  ASSERT_NE(getStep, nullptr);
  ASSERT_NE(runModelFile, nullptr);

  fennow::testing::TempOutputDirectory directory;
  const std::filesystem::path output = directory.path() / "output";
  std::filesystem::create_directory(output);
  const std::filesystem::path workingDirectory = std::filesystem::current_path();
  std::filesystem::current_path(directory.path());
  std::ostringstream console;
  std::ostringstream errors;
  std::streambuf* const standardOutput = std::cout.rdbuf(console.rdbuf());
  std::streambuf* const standardError = std::cerr.rdbuf(errors.rdbuf());

  // Pike, type 0, licence density 5, as the reference sweep.
  setParams(5, 5.0, 0, 0, 2, 2, 2, 3, 0, 0, 0, 0, 0, 1, 6, 3, 3, 3, 3, 3, 3);
  std::atomic<bool> done{false};
  int32_t first = 0;
  std::thread sweep([&] {
    first = runModelFile(true);
    done.store(true);
  });
  std::vector<int32_t> seen;
  std::thread poller([&] {
    seen.push_back(getStep());
    while (!done.load()) {
      const int32_t value = getStep();
      if (value != seen.back()) seen.push_back(value);
    }
  });
  // Once the sweep is under way: another density, and a call of its own.
  while (!done.load() && (getStep() < 2 || getStep() > 67)) std::this_thread::yield();
  setParams(5, 7.0, 0, 0, 2, 2, 2, 3, 0, 0, 0, 0, 0, 1, 6, 3, 3, 3, 3, 3, 3);
  const int32_t second = runModelFile(false);
  const bool stillRunning = !done.load();
  sweep.join();
  poller.join();
  if (getStep() != seen.back()) seen.push_back(getStep());
  const std::string errorsDuringTheRun = errors.str();
  const std::string consoleOfTheRun = console.str();
  // The next call uses the density stored during the run: a table this sweep did not write.
  const int32_t next = runModelFile(false);
  std::cout.rdbuf(standardOutput);
  std::cerr.rdbuf(standardError);
  std::filesystem::current_path(workingDirectory);

  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, -1);
  EXPECT_TRUE(stillRunning);
  EXPECT_EQ(errorsDuringTheRun, "runModelFile: another runModelFile call is still running; this call did nothing\n");
  for (std::size_t n = 1; n < seen.size(); ++n) {
    SCOPED_TRACE(::testing::Message() << seen[n - 1] << " -> " << seen[n]);
    EXPECT_TRUE(inRunSequence(seen[n], true));
    if (seen[n] != -1) {
      EXPECT_GT(seen[n], seen[n - 1]);
    }
  }
  EXPECT_EQ(seen.back(), -1);
  const std::vector<std::string> lines = fennow::testing::splitLines(consoleOfTheRun);
  ASSERT_EQ(lines.size(), 67u);
  EXPECT_EQ(lines[66], "reading file: output/Pike_final_output_Nd_lake_Harv_regsvar0lic5.txt");
  const std::filesystem::path expected = std::filesystem::path(__FILE__).parent_path() / "data" / "pike_type0";
  for (const auto& entry : std::filesystem::directory_iterator(expected)) {
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_TRUE(fennow::testing::readFile(output / entry.path().filename()) ==
                fennow::testing::readFile(entry.path()));
  }
  int written = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(output)) ++written;
  EXPECT_EQ(written, 40);

  EXPECT_EQ(next, -1);
  EXPECT_NE(console.str().find("reading file: output/Pike_final_output_Nd_lake_Harv_regsvar0lic7.txt"),
            std::string::npos);
}

#if defined(__GLIBC__)
// A host thread that rounds upward and traps on every floating-point exception: the run computes as
// on any other thread (the very files of the reference sweep), raises no trap, and gives the thread
// its state back, also when it rejects the settings.
TEST(ExportsByName, TheHostThreadsFloatingPointStateChangesNothingAndIsGivenBack) {
  void* const library = dlopen(FENNOW_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto setParams = lookUp<SetParamsFn>(library, "setParams");
  const auto runModelFile = lookUp<RunModelFileFn>(library, "runModelFile");
  ASSERT_NE(setParams, nullptr);
  ASSERT_NE(runModelFile, nullptr);

  fennow::testing::TempOutputDirectory directory;
  std::filesystem::create_directory(directory.path() / "output");
  const std::filesystem::path workingDirectory = std::filesystem::current_path();
  std::filesystem::current_path(directory.path());
  std::ostringstream console;
  std::streambuf* const standardOutput = std::cout.rdbuf(console.rdbuf());
  std::streambuf* const standardError = std::cerr.rdbuf(console.rdbuf());

  struct Call {
    int32_t result;
    int rounding;    // fegetround() after the call
    int trapping;    // fegetexcept() after the call
    int flagsRaised; // fetestexcept() after the call, with the flags cleared before it
  };
  Call calls[2]{};
  std::thread host([&] {
    // Nothing but integer work on this thread while the exceptions trap.
    std::fesetround(FE_UPWARD);
    feenableexcept(FE_ALL_EXCEPT);
    for (int n = 0; n < 2; ++n) {
      // Scenario type 8 is rejected; then Pike, type 0, as the reference sweep.
      setParams(5, 5.0, n == 0 ? 8 : 0, 0, 2, 2, 2, 3, 0, 0, 0, 0, 0, 1, 6, 3, 3, 3, 3, 3, 3);
      std::feclearexcept(FE_ALL_EXCEPT);
      calls[n].result = runModelFile(true);
      calls[n].flagsRaised = std::fetestexcept(FE_ALL_EXCEPT);
      calls[n].trapping = fegetexcept();
      calls[n].rounding = std::fegetround();
    }
    std::fesetenv(FE_DFL_ENV);
  });
  host.join();
  std::cout.rdbuf(standardOutput);
  std::cerr.rdbuf(standardError);
  std::filesystem::current_path(workingDirectory);

  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(calls[n].result, n == 0 ? -1 : 0);
    EXPECT_EQ(calls[n].rounding, FE_UPWARD);
    EXPECT_EQ(calls[n].trapping, FE_ALL_EXCEPT);
    EXPECT_EQ(calls[n].flagsRaised, 0);
  }
  const std::filesystem::path expected = std::filesystem::path(__FILE__).parent_path() / "data" / "pike_type0";
  for (const auto& entry : std::filesystem::directory_iterator(expected)) {
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_TRUE(fennow::testing::readFile(directory.path() / "output" / entry.path().filename()) ==
                fennow::testing::readFile(entry.path()));
  }
}
#endif  // defined(__GLIBC__)

}  // namespace

#endif  // !defined(_WIN32)
