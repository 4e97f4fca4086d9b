// Batches of sweeps through the shared library: each member gives what the same sweep gives alone,
// one progress covers all members, and a failing or cancelled member leaves the others' results.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "fennow/engine.h"
#include "output/output_test_support.h"

namespace {

using fennow::testing::Files;
using fennow::testing::filesIn;
using fennow::testing::TempOutputDirectory;
namespace fs = std::filesystem;

// Holds only the settings in which the batch members differ; the rest keep the values
// fennow_settings_init gives them.
struct Member {
  int32_t species;
  int32_t type;
  double licences;
};

// The init call has to come first: it fills the whole record, struct_size included, so it would
// overwrite a species, type or density set before it.
fennow_settings settingsOf(const Member& member) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  settings.species_code = member.species;
  settings.scenario_type = member.type;
  settings.licence_density = member.licences;
  return settings;
}

// Every value of every final output table and detail table, with the labels.
std::string resultsOf(const fennow_engine* engine) {
  // The results are gathered into one string that is only compared for equality and not meant to
  // be read.
  std::string all;
  const auto add = [&](const fennow_table& table) {
    all += table.label;
    for (int32_t c = 0; c < table.columns; ++c) all += std::string(",") + table.column_labels[c];
    // The raw bytes of the doubles go in, not printed digits, so two results match only when they
    // agree in every bit. A difference past the sixth significant digit, which the result files
    // would hide, still shows here.
    all.append(reinterpret_cast<const char*>(table.values),
               sizeof(double) * static_cast<std::size_t>(table.rows) * static_cast<std::size_t>(table.columns));
  };
  for (int32_t t = 0; t < fennow_engine_table_count(engine); ++t) {
    fennow_table table;
    EXPECT_EQ(fennow_engine_table(engine, t, &table), FENNOW_OK);
    add(table);
  }
  for (int32_t kind = 0; kind < 4; ++kind) {
    fennow_table table;
    // The number of repetitions is not asked for: the loop counts up until the engine refuses an
    // index, and a kind that is refused at 0 adds nothing.
    for (int32_t r = 0; fennow_engine_detail(engine, kind, r, &table) == FENNOW_OK; ++r) add(table);
  }
  return all;
}

// The reference for one member: its results in memory as resultsOf strings them together, and the
// files its sweep left behind.
struct Alone {
  std::string results;
  Files files;
};

// Runs one sweep on an engine and in a directory of its own. Results and files are both read into
// the returned value before the engine is freed and before the temporary directory goes out of
// scope at the return.
Alone runAlone(const Member& member) {
  TempOutputDirectory directory;
  fennow_engine* engine = fennow_engine_new(directory.path().string().c_str());
  const fennow_settings settings = settingsOf(member);
  EXPECT_EQ(fennow_engine_run(engine, &settings), FENNOW_OK) << fennow_engine_error(engine);
  Alone alone{resultsOf(engine), filesIn(directory.path())};
  fennow_engine_free(engine);
  return alone;
}

// Keeps the (done, total) pairs in the order they were reported. The done counts start at 0, so
// the default cancelAt of -1 matches none of them and the run is only recorded; 0 cancels at the
// very first report.
struct Progress {
  std::vector<std::pair<int32_t, int32_t>> calls;
  int32_t cancelAt = -1;
};

// A return value other than 0 asks the batch to cancel. The pair is stored before the comparison,
// so the cancelling report is recorded too. The vector has no lock, so this relies on the batch
// not calling it from two threads at once.
int recordProgress(void* user, int32_t done, int32_t total) {
  auto& progress = *static_cast<Progress*>(user);
  progress.calls.emplace_back(done, total);
  return done == progress.cancelAt ? 1 : 0;
}

// A short sweep, a long one with repetitions, a stocked-only lake and a mix of settings.
const std::vector<Member> kMembers{{5, 0, 5.0}, {5, 4, 5.0}, {12, 2, 2.5}, {3, 0, 7.25}};

// The sweeps run alone once, up front, and serve as the reference for all three thread counts, so
// a result that depended on how the work was shared out would differ from it.
TEST(Batch, EveryMemberEqualsItsSweepAloneAtAnyThreadCountWithOneProgress) {
  std::vector<Alone> alone;
  int32_t levels = 0;
  for (const Member& member : kMembers) {
    alone.push_back(runAlone(member));
    fennow_plan_info plan;
    ASSERT_EQ(fennow_plan(member.type, &plan), FENNOW_OK);
    // The batch's progress counts level simulations over all members. For types 0, 4, 2 and 0 this
    // adds up to 66 + 132 + 99 + 66 = 363.
    levels += plan.level_simulations;
  }
  // One thread, fewer threads than members, and more (each sweep then spreads over several).
  for (const int32_t threads : {1, 3, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    // A new root for each thread count keeps files of the previous round from passing as files of
    // this one.
    TempOutputDirectory root;
    fennow_batch* batch = fennow_batch_new();
    for (std::size_t i = 0; i < kMembers.size(); ++i) {
      // Every other member keeps its results in memory only.
      const fs::path directory = root.path() / std::to_string(i);
      // The directory is made for the members without output as well, so that it can be listed
      // below and shown to have stayed empty.
      fs::create_directory(directory);
      const fennow_settings settings = settingsOf(kMembers[i]);
      // The returned number is the member's index, which the status and engine calls below take.
      // The settings and the path string are gone before the batch runs, so the batch has to work
      // from copies of its own.
      EXPECT_EQ(fennow_batch_add_sweep(batch, &settings, i % 2 == 0 ? directory.string().c_str() : nullptr),
                static_cast<int32_t>(i));
    }
    Progress progress;
    fennow_batch_set_progress(batch, recordProgress, &progress);
    ASSERT_EQ(fennow_batch_run(batch, threads), FENNOW_OK) << fennow_batch_error(batch);
    EXPECT_STREQ(fennow_batch_error(batch), "");
    for (std::size_t i = 0; i < kMembers.size(); ++i) {
      const auto member = static_cast<int32_t>(i);
      EXPECT_EQ(fennow_batch_status(batch, member), FENNOW_OK);
      EXPECT_EQ(resultsOf(fennow_batch_engine(batch, member)), alone[i].results) << "member " << i;
      const Files files = filesIn(root.path() / std::to_string(i));
      if (i % 2 == 0) {
        EXPECT_EQ(files, alone[i].files) << "member " << i;
      } else {
        EXPECT_TRUE(files.empty()) << "member " << i;
      }
    }
    ASSERT_FALSE(progress.calls.empty());
    // The first report comes before any level is done and already carries the total of all
    // members, here (0, 363); the last one is (363, 363).
    EXPECT_EQ(progress.calls.front(), std::make_pair(0, levels));
    EXPECT_EQ(progress.calls.back(), std::make_pair(levels, levels));
    for (std::size_t c = 1; c < progress.calls.size(); ++c) {
      // Strictly greater: even with 8 threads no count may be reported twice or after a higher
      // one.
      EXPECT_GT(progress.calls[c].first, progress.calls[c - 1].first);
    }
    fennow_batch_free(batch);
  }
}

// Member 0 is valid in every case and only member 1 is at fault, so the checks on member 0 show
// that the batch examines all members before it starts the first.
TEST(Batch, RejectedMembersRunNothing) {
  TempOutputDirectory root;
  const fs::path shared = root.path() / "shared";
  fs::create_directory(shared);
  // The cases hold bare pointers into these two strings, so both must outlive the loop.
  const std::string sharedPath = shared.string();
  const std::string missing = (root.path() / "missing").string();
  fennow_settings good = settingsOf(kMembers[0]);
  fennow_settings badType = good;
  // There are eight scenario types, 0 to 7, so 9 is outside the range.
  badType.scenario_type = 9;
  struct Case {
    const char* name;
    fennow_settings second;
    const char* secondDirectory;
    int code;
    const char* words;
  };
  for (const Case& c : {Case{"a setting", badType, nullptr, FENNOW_E_SETTING, "member 1: "},
                        Case{"a missing directory", good, missing.c_str(), FENNOW_E_IO, "does not exist"},
                        Case{"one directory twice", good, sharedPath.c_str(), FENNOW_E_ARGUMENT,
                             "members 0 and 1 both write into"}}) {
    SCOPED_TRACE(c.name);
    fennow_batch* batch = fennow_batch_new();
    // What the add calls return is not looked at: the refusal is expected from the run, with a
    // code and message for each case.
    fennow_batch_add_sweep(batch, &good, sharedPath.c_str());
    fennow_batch_add_sweep(batch, &c.second, c.secondDirectory);
    EXPECT_EQ(fennow_batch_run(batch, 2), c.code);
    EXPECT_NE(std::string(fennow_batch_error(batch)).find(c.words), std::string::npos) << fennow_batch_error(batch);
    EXPECT_NE(std::string(fennow_batch_error(batch)).find("nothing was run"), std::string::npos);
    // Member 0 has no fault of its own, so it reports that it has no result rather than an error.
    EXPECT_EQ(fennow_batch_status(batch, 0), FENNOW_E_NO_RESULT);
    // All three cases use this directory, so it must be empty after each of them.
    EXPECT_TRUE(filesIn(shared).empty());
    fennow_batch_free(batch);
  }
}

// Three equal sweeps write into three directories, and only the one of member 1 is obstructed. The
// obstacle shows up when files are moved into place, not in the checks before the run, so the
// other members do run.
TEST(Batch, AFailingMemberIsNamedAndTheOthersKeepTheirResults) {
  TempOutputDirectory root;
  std::vector<fs::path> directories;
  fennow_batch* batch = fennow_batch_new();
  for (int i = 0; i < 3; ++i) {
    directories.push_back(root.path() / std::to_string(i));
    fs::create_directory(directories.back());
    const fennow_settings settings = settingsOf(kMembers[0]);
    fennow_batch_add_sweep(batch, &settings, directories.back().string().c_str());
  }
  // A directory where member 1's first table goes: its files cannot be moved into place.
  char name[256];
  const fennow_settings settings = settingsOf(kMembers[0]);
  // The name comes from the library, so the obstacle sits exactly where the sweep wants its file;
  // -1 asks for a final output table rather than a repetition's detail file.
  ASSERT_GT(fennow_result_file_name(&settings, "Nd_lake", -1, name, sizeof name), 0);
  fs::create_directory(directories[1] / name);
  // With something inside it, the directory cannot be cleared away by a plain remove, which only
  // takes empty directories.
  fs::create_directory(directories[1] / name / "keep");

  EXPECT_EQ(fennow_batch_run(batch, 3), FENNOW_E_IO);
  // rfind from position 0 can only match at the start, so this checks that the message begins with
  // the member.
  EXPECT_EQ(std::string(fennow_batch_error(batch)).rfind("member 1: ", 0), 0u) << fennow_batch_error(batch);
  EXPECT_EQ(fennow_batch_status(batch, 1), FENNOW_E_IO);
  // A null engine turns into -1 and fails the check instead of being passed on. The expected 0
  // means that a member whose files could not be written offers no tables in memory either.
  EXPECT_EQ(fennow_batch_engine(batch, 1) != nullptr ? fennow_engine_table_count(fennow_batch_engine(batch, 1)) : -1, 0);
  const std::string expected = runAlone(kMembers[0]).results;
  for (const int32_t member : {0, 2}) {
    EXPECT_EQ(fennow_batch_status(batch, member), FENNOW_OK);
    EXPECT_EQ(resultsOf(fennow_batch_engine(batch, member)), expected);
    EXPECT_EQ(filesIn(directories[static_cast<std::size_t>(member)]).size(), filesIn(directories[0]).size());
  }
  // Only the directory in the way, and no file of the failed member.
  EXPECT_EQ(std::distance(fs::directory_iterator(directories[1]), fs::directory_iterator()), 1);
  fennow_batch_free(batch);
}

// The line is copied into a string, so nothing depends on how long the caller's text lives.
void recordNotice(void* user, const char* line) { static_cast<std::vector<std::string>*>(user)->push_back(line); }

// A member that clears up what an ended sweep left in its directory says so, led by its number.
TEST(Batch, AMemberTellsItsNoticesByItsNumber) {
  TempOutputDirectory root;
  fennow_batch* batch = fennow_batch_new();
  std::vector<fs::path> directories;
  for (int i = 0; i < 2; ++i) {
    directories.push_back(root.path() / std::to_string(i));
    fs::create_directory(directories.back());
    const fennow_settings settings = settingsOf(kMembers[0]);
    fennow_batch_add_sweep(batch, &settings, directories.back().string().c_str());
  }
  const fs::path stale = directories[1] / ".fennow-0123456789abcdef-1.tmp";
  // The leftover must exist before the run. Only member 1's directory gets one, which is why
  // exactly one notice is expected below.
  std::FILE* file = std::fopen(stale.string().c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  std::vector<std::string> notices;
  fennow_batch_set_notice(batch, recordNotice, &notices);

  // Clearing up is only told as a notice: the run still ends with FENNOW_OK.
  EXPECT_EQ(fennow_batch_run(batch, 2), FENNOW_OK) << fennow_batch_error(batch);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].rfind("member 1: removed 1 temporary file", 0), 0u) << notices[0];
  EXPECT_FALSE(fs::exists(stale));
  fennow_batch_free(batch);
}

TEST(Batch, CancelledBeforeTheFirstLevelRunsNoMember) {
  TempOutputDirectory root;
  fennow_batch* batch = fennow_batch_new();
  for (const Member& member : kMembers) {
    const fennow_settings settings = settingsOf(member);
    fennow_batch_add_sweep(batch, &settings, nullptr);
  }
  Progress progress;
  // The first report has done equal to 0, so recordProgress returns 1 before a level has been
  // simulated.
  progress.cancelAt = 0;
  fennow_batch_set_progress(batch, recordProgress, &progress);
  EXPECT_EQ(fennow_batch_run(batch, 2), FENNOW_E_CANCELLED);
  EXPECT_NE(std::string(fennow_batch_error(batch)).find("cancelled"), std::string::npos);
  for (int32_t member = 0; member < fennow_batch_count(batch); ++member) {
    EXPECT_EQ(fennow_batch_status(batch, member), FENNOW_E_CANCELLED);
    // Each member still has an engine to ask after the cancel, but one without tables.
    EXPECT_EQ(fennow_engine_table_count(fennow_batch_engine(batch, member)), 0);
  }
  fennow_batch_free(batch);
}

// The evaluation as one string for comparison: the row names, the column labels, then the bytes of
// the values. The names are fetched one by one because the table itself only labels its columns.
std::string evaluationOf(const fennow_engine* engine) {
  fennow_table table;
  EXPECT_EQ(fennow_engine_evaluation_table(engine, &table), FENNOW_OK);
  std::string all;
  for (int32_t row = 0; row < fennow_engine_evaluation_count(engine); ++row) {
    all += fennow_engine_evaluation_name(engine, row);
    all += ";";
  }
  for (int32_t c = 0; c < table.columns; ++c) all += std::string(",") + table.column_labels[c];
  all.append(reinterpret_cast<const char*>(table.values),
             sizeof(double) * static_cast<std::size_t>(table.rows) * static_cast<std::size_t>(table.columns));
  return all;
}

// A sweep, a list of regulations and a grid of levers run as members 0, 1 and 2 of one batch, and
// each must equal what an engine of its own gives for the same input.
TEST(Batch, RegulationSetsAndGridsBesideASweepEqualTheirEvaluationsAlone) {
  // The names live in buffers the batch must not keep pointing into.
  std::vector<std::string> names{"today", "slot", "stocked"};
  std::vector<fennow_regulation> regulations(3);
  // Init comes before the fields below are set, so that each regulation differs from the initial
  // one only in those fields.
  for (std::size_t i = 0; i < names.size(); ++i) fennow_regulation_init(&regulations[i], names[i].c_str());
  regulations[0].min_size_cm = 45;
  regulations[1].min_size_cm = 45;
  regulations[1].max_size_cm = 80;
  regulations[2].fingerlings = 20;
  regulations[2].bag = 2;
  const fennow_settings settings = settingsOf({5, 0, 5.0});

  fennow_engine* alone = fennow_engine_new(nullptr);
  ASSERT_EQ(fennow_engine_evaluate(alone, &settings, regulations.data(), 3, 0), FENNOW_OK) << fennow_engine_error(alone);
  const std::string expected = evaluationOf(alone);
  fennow_engine_free(alone);

  // A grid of two levers over the first regulation.
  std::vector<double> sizes{30, 50, 70};
  std::vector<double> bags{1, 4};
  std::vector<std::string> fields{"min_size_cm", "bag"};
  // Each size is combined with each bag, which makes 3 * 2 = 6 regulations.
  const fennow_lever_values levers[2] = {{fields[0].c_str(), sizes.data(), 3}, {fields[1].c_str(), bags.data(), 2}};
  alone = fennow_engine_new(nullptr);
  ASSERT_EQ(fennow_engine_evaluate_levers(alone, &settings, &regulations[0], levers, 2), FENNOW_OK)
      << fennow_engine_error(alone);
  const std::string expectedGrid = evaluationOf(alone);
  fennow_engine_free(alone);

  fennow_batch* batch = fennow_batch_new();
  // All three kinds of member share one numbering, in the order they are added.
  EXPECT_EQ(fennow_batch_add_sweep(batch, &settings, nullptr), 0);
  EXPECT_EQ(fennow_batch_add_regulations(batch, &settings, regulations.data(), 3, 0), 1);
  EXPECT_EQ(fennow_batch_add_levers(batch, &settings, &regulations[0], levers, 2), 2);
  // Overwriting with the same length reuses the storage, so a pointer the batch had kept would
  // read question marks, or -1 for a size, and the comparisons below would fail.
  for (std::string& name : names) name.assign(name.size(), '?');
  for (std::string& field : fields) field.assign(field.size(), '?');
  sizes.assign(sizes.size(), -1.0);
  Progress progress;
  fennow_batch_set_progress(batch, recordProgress, &progress);
  ASSERT_EQ(fennow_batch_run(batch, 4), FENNOW_OK) << fennow_batch_error(batch);
  EXPECT_EQ(evaluationOf(fennow_batch_engine(batch, 1)), expected);
  EXPECT_EQ(evaluationOf(fennow_batch_engine(batch, 2)), expectedGrid);
  EXPECT_EQ(resultsOf(fennow_batch_engine(batch, 0)), runAlone({5, 0, 5.0}).results);
  // One step per level simulation of the type-0 sweep, per regulation and per grid combination: 66
  // + 3 + 6 = 75.
  EXPECT_EQ(progress.calls.back(), std::make_pair(66 + 3 + 6, 66 + 3 + 6));
  fennow_batch_free(batch);

  // Regulations or levers the evaluation refuses stop the whole batch before it runs, naming the member.
  const std::vector<double> negative{-5.0};
  const fennow_lever_values unknownField{"min_size", sizes.data(), 3};
  const fennow_lever_values negativeDensity{"fry", negative.data(), 1};
  std::vector<fennow_regulation> badSlot = regulations;
  // The buffers behind the first names now hold question marks, so the copies are given names from
  // literals.
  badSlot[0].name = "today";
  badSlot[1].name = "slot";
  badSlot[2].name = "stocked";
  // The minimum size of this regulation is 45, so a maximum of 30 leaves no length in the slot.
  badSlot[1].max_size_cm = 30;
  const auto addRegulations = [&](fennow_batch* b) { fennow_batch_add_regulations(b, &settings, badSlot.data(), 3, 0); };
  const auto addUnknown = [&](fennow_batch* b) { fennow_batch_add_levers(b, &settings, nullptr, &unknownField, 1); };
  const auto addNegative = [&](fennow_batch* b) { fennow_batch_add_levers(b, &settings, nullptr, &negativeDensity, 1); };
  for (const auto& add : std::vector<std::function<void(fennow_batch*)>>{addRegulations, addUnknown, addNegative}) {
    fennow_batch* refused = fennow_batch_new();
    // The valid sweep goes in first, so the faulty member has number 1 and member 0 can show that
    // nothing was run.
    fennow_batch_add_sweep(refused, &settings, nullptr);
    add(refused);
    EXPECT_EQ(fennow_batch_run(refused, 2), FENNOW_E_SETTING);
    EXPECT_EQ(std::string(fennow_batch_error(refused)).rfind("member 1: ", 0), 0u) << fennow_batch_error(refused);
    EXPECT_EQ(fennow_batch_status(refused, 0), FENNOW_E_NO_RESULT);
    fennow_batch_free(refused);
  }
}

}  // namespace
