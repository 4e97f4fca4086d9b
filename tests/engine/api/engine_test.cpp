// Engines as hosts use them through the shared library: concurrent sweeps write the desktop's files,
// results in memory are the numbers the files hold, and failures say why and change nothing else.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fennow/FennowModel.h"
#include "fennow/engine.h"
#include "output/output_test_support.h"

namespace {

using fennow::testing::readFile;
using fennow::testing::splitFields;
using fennow::testing::splitLines;
using fennow::testing::TempOutputDirectory;
namespace fs = std::filesystem;

struct Sweep {
  int32_t species;
  int32_t type;
};
// A Pike sweep of every lever, and a stocked-only Carp lake whose stocking sweeps repeat over size limits.
constexpr Sweep kPike{5, 0};
constexpr Sweep kStockedCarp{12, 4};

fennow_settings settingsOf(Sweep sweep) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  settings.species_code = sweep.species;
  settings.scenario_type = sweep.type;
  return settings;
}

using fennow::testing::Files;
using fennow::testing::filesIn;

// Collects what std::cout receives while alive.
class CoutCapture {
 public:
  CoutCapture() : previous_(std::cout.rdbuf(buffer_.rdbuf())) {}
  ~CoutCapture() { std::cout.rdbuf(previous_); }
  CoutCapture(const CoutCapture&) = delete;
  CoutCapture& operator=(const CoutCapture&) = delete;
  std::string text() const { return buffer_.str(); }

 private:
  std::ostringstream buffer_;
  std::streambuf* previous_;
};

// The sweeps run one after the other through the desktop exports, in a working directory of their own.
const Files& desktopFiles() {
  static const Files files = [] {
    TempOutputDirectory work;
    fs::create_directory(work.path() / "output");
    const fs::path previous = fs::current_path();
    fs::current_path(work.path());
    Files all;
    CoutCapture quiet;
    for (const Sweep sweep : {kPike, kStockedCarp}) {
      setParams(sweep.species, 5.0, sweep.type, 0, 2, 2, 2, 3, 0, 0, 0, 0, 0, 1, 1, 4, 0, 0, 0, 0, 0);
      EXPECT_EQ(runModelFile(true), 0);
    }
    fs::current_path(previous);
    return filesIn(work.path() / "output");
  }();
  return files;
}

// The text a result file holds for a value: six significant digits.
std::string asWritten(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
  return std::string(text, end);
}

// A path as the engine takes it: UTF-8.
std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

TEST(Engines, TwoEnginesOnTwoThreadsWriteTheFilesOfTheDesktopExports) {
  TempOutputDirectory first;
  TempOutputDirectory second;
  // One output directory with a space and letters outside ASCII in its name.
  const fs::path pikeDirectory = first.path() / fs::path(u8"Hecht Läufe ø");
  fs::create_directory(pikeDirectory);
  fennow_engine* pike = fennow_engine_new(utf8(pikeDirectory).c_str());
  fennow_engine* carp = fennow_engine_new(second.path().string().c_str());
  ASSERT_NE(pike, nullptr);
  ASSERT_NE(carp, nullptr);
  int pikeResult = -100;
  int carpResult = -100;
  std::thread pikeThread([&] {
    const fennow_settings settings = settingsOf(kPike);
    pikeResult = fennow_engine_run(pike, &settings);
  });
  std::thread carpThread([&] {
    const fennow_settings settings = settingsOf(kStockedCarp);
    carpResult = fennow_engine_run(carp, &settings);
  });
  pikeThread.join();
  carpThread.join();
  ASSERT_EQ(pikeResult, FENNOW_OK) << fennow_engine_error(pike);
  ASSERT_EQ(carpResult, FENNOW_OK) << fennow_engine_error(carp);
  EXPECT_STREQ(fennow_engine_error(pike), "");

  Files engines = filesIn(pikeDirectory);
  for (auto& [name, text] : filesIn(second.path())) engines[name] = std::move(text);
  const Files& desktop = desktopFiles();
  ASSERT_EQ(engines.size(), desktop.size());
  for (const auto& [name, text] : desktop) {
    SCOPED_TRACE(name);
    ASSERT_EQ(engines.count(name), 1u);
    EXPECT_TRUE(engines[name] == text);
  }
  int32_t done = 0;
  int32_t total = 0;
  fennow_engine_progress(carp, &done, &total);
  EXPECT_EQ(done, 132);
  EXPECT_EQ(total, 132);
  fennow_engine_free(pike);
  fennow_engine_free(carp);
}

// Every final output table and detail row in memory prints as the file of the same sweep does.
TEST(Engines, WithoutOutputDirectoryNothingIsWrittenAndTheTablesInMemoryAreTheFiles) {
  TempOutputDirectory work;
  const fs::path previous = fs::current_path();
  fs::current_path(work.path());
  fennow_engine* engine = fennow_engine_new(nullptr);
  const fennow_settings settings = settingsOf(kStockedCarp);
  CoutCapture console;
  ASSERT_EQ(fennow_engine_run(engine, &settings), FENNOW_OK) << fennow_engine_error(engine);
  fs::current_path(previous);
  EXPECT_TRUE(work.fileNames().empty());
  EXPECT_EQ(console.text(), "");

  const Files& files = desktopFiles();
  ASSERT_EQ(fennow_engine_table_count(engine), 36);
  for (int32_t t = 0; t < fennow_engine_table_count(engine); ++t) {
    fennow_table table{};
    ASSERT_EQ(fennow_engine_table(engine, t, &table), FENNOW_OK);
    SCOPED_TRACE(table.label);
    char name[256];
    ASSERT_GT(fennow_result_file_name(&settings, table.label, -1, name, sizeof name), 0);
    ASSERT_EQ(files.count(name), 1u);
    const std::vector<std::string> lines = splitLines(files.at(name));
    ASSERT_EQ(static_cast<int32_t>(lines.size()), 1 + table.rows);
    ASSERT_EQ(table.rows, 33);
    ASSERT_EQ(table.columns, 14);
    const std::vector<std::string> header = splitFields(lines[0], true);
    for (int32_t c = 0; c < table.columns; ++c) {
      // The file's header has the axis cell between the settings and the repetitions.
      EXPECT_EQ(header[static_cast<std::size_t>(c < 10 ? c : c + 1)], table.column_labels[c]);
    }
    for (int32_t row = 0; row < table.rows; ++row) {
      const std::vector<std::string> fields = splitFields(lines[static_cast<std::size_t>(row + 1)], true);
      for (int32_t c = 0; c < table.columns; ++c) {
        EXPECT_EQ(fields[static_cast<std::size_t>(c < 10 ? c : c + 1)],
                  asWritten(table.values[row * table.columns + c]))
            << "row " << row << " column " << c;
      }
      // The axis cell of the second scenario's block: the name, then the values.
      if (row == 11) {
        fennow_axis axis{};
        ASSERT_EQ(fennow_engine_axis(engine, 1, &axis), FENNOW_OK);
        EXPECT_EQ(fields[10], axis.name);
        EXPECT_EQ(axis.repetitions, 4);
        EXPECT_EQ(splitFields(lines[14], true)[10], asWritten(axis.values[1]));
      }
    }
  }
  fennow_table found{};
  ASSERT_EQ(fennow_engine_find_table(engine, "WTPGeneric", &found), FENNOW_OK);
  EXPECT_STREQ(found.variable, "WTP");
  EXPECT_EQ(found.angler_class, 0);
  EXPECT_EQ(fennow_engine_find_table(engine, "WTP", &found), FENNOW_E_ARGUMENT);

  // The age summaries: every number of every row, the species column left out and the stock
  // column as the origin.
  for (int32_t kind : {0, 1}) {
    for (int32_t repetition = 0; repetition < 4; ++repetition) {
      fennow_table detail{};
      ASSERT_EQ(fennow_engine_detail(engine, kind, repetition, &detail), FENNOW_OK);
      char name[256];
      fennow_result_file_name(&settings, fennow_detail_name(kind), repetition, name, sizeof name);
      SCOPED_TRACE(name);
      const std::vector<std::string> lines = splitLines(files.at(name));
      ASSERT_EQ(static_cast<int32_t>(lines.size()), 1 + detail.rows);
      for (int32_t row = 0; row < detail.rows; ++row) {
        std::vector<std::string> fields = splitFields(lines[static_cast<std::size_t>(row + 1)], false);
        fields.erase(fields.begin() + 9);
        fields[9] = fields[9] == "stocked" ? "1" : "0";
        ASSERT_EQ(static_cast<int32_t>(fields.size()), detail.columns);
        for (int32_t c = 0; c < detail.columns; ++c) {
          EXPECT_EQ(fields[static_cast<std::size_t>(c)], asWritten(detail.values[row * detail.columns + c]));
        }
      }
    }
  }
  fennow_table detail{};
  EXPECT_EQ(fennow_engine_detail(engine, 3, 4, &detail), FENNOW_E_ARGUMENT);
  ASSERT_EQ(fennow_engine_detail(engine, 3, 0, &detail), FENNOW_OK);
  EXPECT_EQ(detail.rows, 33 * 21 * 11);  // Carp ages 0..20, 11 length groups, per level
  fennow_engine_free(engine);
}

// "" is the working directory: the files go there and nowhere else (not to the root directory).
TEST(Engines, AnEmptyOutputDirectoryIsTheWorkingDirectory) {
  TempOutputDirectory work;
  const fs::path previous = fs::current_path();
  fs::current_path(work.path());
  fennow_engine* engine = fennow_engine_new("");
  const fennow_settings settings = settingsOf(kPike);
  const int result = fennow_engine_run(engine, &settings);
  fs::current_path(previous);
  ASSERT_EQ(result, FENNOW_OK) << fennow_engine_error(engine);
  const Files written = filesIn(work.path());
  EXPECT_EQ(written.size(), 40u);
  for (const auto& [name, text] : written) {
    SCOPED_TRACE(name);
    ASSERT_EQ(desktopFiles().count(name), 1u);
    EXPECT_TRUE(desktopFiles().at(name) == text);
  }
  fennow_engine_free(engine);
}

// A rejected setting, a missing directory and a cancel: each its code and message, and nothing else.
TEST(Engines, RejectionsMissingDirectoriesAndCancelsSayWhyAndChangeNothingElse) {
  TempOutputDirectory directory;
  fennow_engine* engine = fennow_engine_new(directory.path().string().c_str());
  fennow_settings settings = settingsOf(kPike);
  std::vector<std::string> log;
  fennow_engine_set_log(engine, [](void* user, const char* line) {
    static_cast<std::vector<std::string>*>(user)->push_back(line);
  }, &log);
  ASSERT_EQ(fennow_engine_run(engine, &settings), FENNOW_OK);
  ASSERT_EQ(log.size(), 66u);
  EXPECT_EQ(log.front(), "Sim # 0");
  EXPECT_EQ(log.back(), "Sim # 65");
  const Files before = filesIn(directory.path());
  EXPECT_EQ(before.size(), 40u);
  EXPECT_EQ(fennow_settings_check(&settings, nullptr, 0), FENNOW_OK);
  EXPECT_EQ(fennow_settings_check(nullptr, nullptr, 0), FENNOW_E_ARGUMENT);

  struct Case {
    const char* what;
    void (*change)(fennow_settings&);
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"species", [](fennow_settings& s) { s.species_code = 14; }, FENNOW_E_SETTING,
       "species_code is 14, accepted 1..9 or 11..13; nothing was run"},
      {"class share", [](fennow_settings& s) { s.class_mix = 1; s.class_percent[1] = 101; }, FENNOW_E_SETTING,
       "class_percent[1] is 101, accepted 0..100; nothing was run"},
      {"threads", [](fennow_settings& s) { s.threads = -2; }, FENNOW_E_SETTING,
       "threads is -2, accepted 0 (all cores) or more; nothing was run"},
      {"record", [](fennow_settings& s) { s.struct_size = 0; }, FENNOW_E_SETTING,
       "settings->struct_size is 0; fill the record with fennow_settings_init first"},
      {"licence density the arithmetic cannot carry", [](fennow_settings& s) { s.licence_density = 1e300; },
       FENNOW_E_SETTING, "licence_density is 1e+300, accepted 0, or 1e-09 to 1000; nothing was run"},
      {"tiny licence density", [](fennow_settings& s) { s.licence_density = 5e-324; }, FENNOW_E_SETTING,
       "licence_density is 5e-324, accepted 0, or 1e-09 to 1000; nothing was run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fennow_settings bad = settings;
    c.change(bad);
    log.clear();
    EXPECT_EQ(fennow_engine_run(engine, &bad), c.code);
    EXPECT_STREQ(fennow_engine_error(engine), c.message);
    // The check without a run gives the same reason, and a short buffer its beginning.
    char reason[256];
    EXPECT_EQ(fennow_settings_check(&bad, reason, sizeof reason), FENNOW_E_SETTING);
    EXPECT_EQ(std::string(c.message).rfind(reason, 0), 0u) << reason;
    EXPECT_GT(std::string_view(reason).size(), 20u);
    char start[8];
    EXPECT_EQ(fennow_settings_check(&bad, start, sizeof start), FENNOW_E_SETTING);
    EXPECT_EQ(std::string(reason).substr(0, 7), start);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(fennow_engine_table_count(engine), 36);  // the previous run's results stay
  }

  const fs::path missing = directory.path() / "no such dir";
  fennow_engine* lost = fennow_engine_new(missing.string().c_str());
  EXPECT_EQ(fennow_engine_run(lost, &settings), FENNOW_E_IO);
  EXPECT_NE(std::string(fennow_engine_error(lost)).find("no such dir"), std::string::npos);
  EXPECT_FALSE(fs::exists(missing));
  fennow_engine_free(lost);

  // Cancelled after three levels by the progress callback; a second run from inside is busy.
  struct Watch {
    fennow_engine* engine;
    int busy = 0;
    int32_t calls = 0;
  } watch{engine};
  fennow_engine_set_progress(engine, [](void* user, int32_t done, int32_t total) {
    auto& w = *static_cast<Watch*>(user);
    ++w.calls;
    fennow_settings again;
    fennow_settings_init(&again);
    w.busy = fennow_engine_run(w.engine, &again);
    return done == 3 && total == 99 ? 1 : 0;
  }, &watch);
  settings.scenario_type = 1;
  log.clear();
  EXPECT_EQ(fennow_engine_run(engine, &settings), FENNOW_E_CANCELLED);
  EXPECT_STREQ(fennow_engine_error(engine), "the run was cancelled after 3 of 99 level simulations");
  EXPECT_EQ(watch.busy, FENNOW_E_BUSY);
  EXPECT_EQ(watch.calls, 4);
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(fennow_engine_table_count(engine), 0);
  fennow_table table{};
  EXPECT_EQ(fennow_engine_find_table(engine, "Nd_lake", &table), FENNOW_E_NO_RESULT);
  // The directory holds the type-0 files as the first run left them, and nothing else.
  EXPECT_TRUE(filesIn(directory.path()) == before);
  fennow_engine_free(engine);
}

}  // namespace
