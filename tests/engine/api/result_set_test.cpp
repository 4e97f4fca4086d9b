// A sweep's result files as one set: a sweep that is cancelled or cannot write a file leaves the files of
// the sweep before it, of the same names, exactly as they were, and no temporary file behind.
#include <gtest/gtest.h>

#include <cerrno>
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

using Files = std::map<std::string, std::string>;
Files filesIn(const fs::path& directory) {
  Files files;
  for (const auto& entry : fs::directory_iterator(directory)) files[entry.path().filename().string()] = readFile(entry.path());
  return files;
}

// What the progress callback does at one level: stop the run, or move the output directory away (and
// back at the next level), so that the files of that level cannot be written.
struct Interruption {
  int32_t atLevel;
  bool cancel;
  fs::path directory;
  fs::path away;
};

int interrupt(void* user, int32_t done, int32_t) {
  auto& i = *static_cast<Interruption*>(user);
  if (i.cancel) return done == i.atLevel ? 1 : 0;
  if (done == i.atLevel) fs::rename(i.directory, i.away);
  if (done == i.atLevel + 1) fs::rename(i.away, i.directory);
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
  const fs::path away = work.path() / "away";
  // The detail files of level 41 are written after its progress call, into the missing directory.
  const std::string firstUnwritten =
      (directory / "Pike_final_output_Wild_N_L_EndYr_Harv_regsvar0lic5_line0.txt").string();
  const Case cases[] = {
      {"cancelled", {40, true, directory, away}, FENNOW_E_CANCELLED,
       "the run was cancelled after 40 of 66 level simulations"},
      {"a file not written", {41, false, directory, away}, FENNOW_E_IO,
       "cannot open result file " + firstUnwritten + ": " + std::strerror(ENOENT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Interruption interruption = c.interruption;
    fennow_engine_set_progress(engine, interrupt, &interruption);
    EXPECT_EQ(fennow_engine_run(engine, &settings), c.code);
    EXPECT_EQ(fennow_engine_error(engine), c.error);
    const Files after = filesIn(directory);
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, text] : before) {
      ASSERT_EQ(after.count(name), 1u) << name;
      EXPECT_TRUE(after.at(name) == text) << name;
    }
  }

  // The same sweep uninterrupted replaces them.
  fennow_engine_set_progress(engine, nullptr, nullptr);
  ASSERT_EQ(fennow_engine_run(engine, &settings), FENNOW_OK);
  const Files replaced = filesIn(directory);
  ASSERT_EQ(replaced.size(), before.size());
  EXPECT_FALSE(replaced.begin()->second == before.begin()->second);
  fennow_engine_free(engine);
}

}  // namespace
