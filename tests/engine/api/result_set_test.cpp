// A sweep's result files as one set: a sweep that is cancelled or cannot write a file leaves the files of
// the sweep before it, of the same names, exactly as they were, and no temporary file behind.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "fennow/engine.h"
#include "output/output_test_support.h"

namespace {

using fennow::testing::readFile;
using fennow::testing::TempOutputDirectory;
namespace fs = std::filesystem;

using fennow::testing::Files;
using fennow::testing::filesIn;

// What the progress callback does at one level: stop the run, or let no file grow any more, as on a
// full disk (a file size limit of one byte), so that the files of that level cannot be written.
struct Interruption {
  int32_t atLevel;
  bool cancel;
};

rlimit fileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  return limit;
}

int interrupt(void* user, int32_t done, int32_t) {
  const auto& i = *static_cast<const Interruption*>(user);
  if (done != i.atLevel) return 0;
  if (i.cancel) return 1;
  rlimit full = fileSizeLimit();
  full.rlim_cur = 1;
  setrlimit(RLIMIT_FSIZE, &full);
  return 0;
}

TEST(ResultSet, ACancelledOrFailedSweepLeavesTheFilesBeforeItWhole) {
  TempOutputDirectory work;
  const fs::path directory = work.path() / "output";
  fs::create_directory(directory);
  fennow_engine* engine = fennow_engine_new(directory.string().c_str());
  ASSERT_NE(engine, nullptr);
  fennow_settings settings;
  fennow_settings_init(&settings);
  // On one thread the files are written by the sweep's own thread in plan order, so the file that the
  // full disk stops is the same in every run.
  settings.threads = 1;
  ASSERT_EQ(fennow_engine_run(engine, &settings), FENNOW_OK) << fennow_engine_error(engine);
  const Files before = filesIn(directory);
  ASSERT_EQ(before.size(), 40u);

  // Slower growth: the same file names, other numbers.
  settings.growth_index = 1;
  struct Case {
    const char* what;
    Interruption interruption;
    int code;
    std::string error;
  };
  // The detail files of level 41 are written after its progress call.
  const std::string firstUnwritten =
      (directory / "Pike_final_output_Wild_N_L_EndYr_Harv_regsvar0lic5_line0.txt").string();
  const Case cases[] = {
      {"cancelled", {40, true}, FENNOW_E_CANCELLED, "the run was cancelled after 40 of 66 level simulations"},
      {"a file not written", {41, false}, FENNOW_E_IO,
       "cannot write result file " + firstUnwritten + ": " + std::strerror(EFBIG)},
  };
  // A write over the limit fails with EFBIG instead of ending the process.
  const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
  const rlimit unlimited = fileSizeLimit();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Interruption interruption = c.interruption;
    fennow_engine_set_progress(engine, interrupt, &interruption);
    EXPECT_EQ(fennow_engine_run(engine, &settings), c.code);
    setrlimit(RLIMIT_FSIZE, &unlimited);
    EXPECT_EQ(fennow_engine_error(engine), c.error);
    const Files after = filesIn(directory);
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, text] : before) {
      ASSERT_EQ(after.count(name), 1u) << name;
      EXPECT_TRUE(after.at(name) == text) << name;
    }
  }

  std::signal(SIGXFSZ, previousSignal);

  // The same sweep uninterrupted replaces them.
  fennow_engine_set_progress(engine, nullptr, nullptr);
  ASSERT_EQ(fennow_engine_run(engine, &settings), FENNOW_OK);
  const Files replaced = filesIn(directory);
  ASSERT_EQ(replaced.size(), before.size());
  EXPECT_FALSE(replaced.begin()->second == before.begin()->second);
  fennow_engine_free(engine);
}

}  // namespace
