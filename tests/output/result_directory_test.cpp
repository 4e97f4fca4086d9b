// The repair of a result directory that sweeps left early: a commit record carried out forwards or
// backwards, the files of ended sets removed, those of a live set and every other file kept.
#include "output/result_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "output/output_test_support.h"
#include "output/result_file.h"

namespace fennow {
namespace {

// Sixteen lower-case hexadecimal digits, the form a set's token must have for the repair to
// recognise its files.
constexpr const char* kToken = "0123456789abcdef";

// Places a file directly, outside any set, to build the state a stopped sweep leaves.
// `withSeparator` already ends with the separator, so the name can simply be added.
void put(const testing::TempOutputDirectory& directory, const std::string& name, const std::string& text) {
  writeResultFile(directory.withSeparator() + name, text, FileMode::Replace);
}

// Builds a commit record by hand: a title line, the direction, the number of moves, three lines
// per move and a closing "end". An empty backup still takes its own line, so two moves give 3 + 6
// + 1 = 10 lines.
std::string record(const char* mode, const std::vector<CommitMove>& moves) {
  std::string text = std::string("fennow result set commit\n") + mode + "\n" + std::to_string(moves.size()) + "\n";
  for (const CommitMove& move : moves) text += move.temporary + "\n" + move.target + "\n" + move.backup + "\n";
  return text + "end\n";
}

struct Notices {
  std::vector<std::string> lines;
  // The returned function keeps a pointer to this object, so the object must outlive the repair
  // call and stay where it is.
  DirectoryNotice sink() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
};

// A crash at each step of a two-file commit (a replaced file and a new one): the record is carried
// out forwards; with "undo" (a move that failed) backwards.
TEST(RepairResultDirectory, CarriesOutACommitRecordFromAnyStepInEitherDirection) {
  const std::string t1 = setFileName(kToken, "-1.tmp");
  const std::string t2 = setFileName(kToken, "-2.tmp");
  // The second move has no backup name because b.txt did not exist before. That is how undoing
  // knows to remove b.txt, while a.txt gets its old text back.
  const std::vector<CommitMove> moves{{t1, "a.txt", t1 + ".old"}, {t2, "b.txt", ""}};
  struct Step {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name, text
  };
  // Each step lists exactly the files on disk at that moment. From "a moved aside", going forwards
  // puts both temporaries in place and drops the backup; going backwards renames the backup to
  // a.txt and discards the new texts.
  const Step steps[] = {
      {"before the first move", {{"a.txt", "old a"}, {t1, "new a"}, {t2, "new b"}}},
      {"a moved aside", {{t1 + ".old", "old a"}, {t1, "new a"}, {t2, "new b"}}},
      {"a in place", {{t1 + ".old", "old a"}, {"a.txt", "new a"}, {t2, "new b"}}},
      {"both in place", {{t1 + ".old", "old a"}, {"a.txt", "new a"}, {"b.txt", "new b"}}},
      {"the backup removed", {{"a.txt", "new a"}, {"b.txt", "new b"}}},
  };
  for (const bool forward : {true, false}) {
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(forward ? "forward, " : "undo, ") + step.what);
      testing::TempOutputDirectory directory;
      for (const auto& [name, text] : step.files) put(directory, name, text);
      put(directory, setFileName(kToken, ".commit"), record(forward ? "forward" : "undo", moves));
      put(directory, setFileName(kToken, ".lock"), "");  // left by the killed process, not held
      Notices notices;
      EXPECT_EQ(repairResultDirectory(directory.withSeparator(), notices.sink()), std::nullopt);
      if (forward) {
        // The exact list also shows that the record, the lock file, the temporaries and the backup
        // are gone.
        EXPECT_EQ(directory.fileNames(), (std::vector<std::string>{"a.txt", "b.txt"}));
        EXPECT_EQ(testing::readFile(directory.path() / "a.txt"), "new a");
        // Without the backup the old text of a.txt exists nowhere, so there is no result to
        // compare for this step; the notice below is still checked.
        EXPECT_EQ(testing::readFile(directory.path() / "b.txt"), "new b");
      } else if (std::string(step.what) != "the backup removed") {  // an undo record never gets there
        EXPECT_EQ(directory.fileNames(), std::vector<std::string>{"a.txt"});
        EXPECT_EQ(testing::readFile(directory.path() / "a.txt"), "old a");
      }
      ASSERT_FALSE(notices.lines.empty());
      EXPECT_NE(notices.lines[0].find(forward ? "put its 2 result files in place" : "took back its 2 result files"),
                std::string::npos)
          << notices.lines[0];
    }
  }
}

TEST(RepairResultDirectory, RemovesOnlyTheFilesOfSetsWhoseSweepHasEnded) {
  testing::TempOutputDirectory directory;
  const std::string live = "fedcba9876543210";
  // Names that come close to a set's pattern but must survive, plus one proper temporary file
  // whose set is protected by a held lock.
  const std::vector<std::string> kept{
      "Pike_final_output_Nd_lake_Harv_regsvar0lic5.txt",
      ".fennow-notes.txt",                    // not a set's name
      ".fennow-0123456789abcdef-1.tmp.bak",   // nor this
      ".fennow-0123456789ABCDEF-1.tmp",       // tokens are lower-case hexadecimal
      ".fennow-0123456789abcde-1.tmp",        // of 16 digits
      setFileName(live, "-1.tmp"),            // a set whose sweep still runs
  };
  for (const std::string& name : kept) put(directory, name, "kept");
  // Five files are left behind, but the notice below counts four: the lock file is removed without
  // being counted as temporary.
  for (const char* ending : {"-1.tmp", "-2.tmp", "-2.tmp.old", ".commit.tmp", ".lock"}) {
    put(directory, setFileName(kToken, ending), "stale");
  }
  // Holding this lock marks the second set as running. Taking it also creates the lock file, which
  // is why that name joins the expected list.
  FileLock running;
  ASSERT_EQ(running.acquire(directory.withSeparator() + setFileName(live, ".lock"), false), FileLock::Result::Locked);

  Notices notices;
  EXPECT_EQ(repairResultDirectory(directory.withSeparator(), notices.sink()), std::nullopt);
  std::vector<std::string> expected = kept;
  expected.push_back(setFileName(live, ".lock"));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(directory.fileNames(), expected);
  ASSERT_EQ(notices.lines.size(), 1u);
  EXPECT_NE(notices.lines[0].find("removed 4 temporary files"), std::string::npos) << notices.lines[0];

  // Once the lock is released its file goes and the set counts as ended, so the next repair
  // removes that set's temporary file too. The other five names remain.
  running.release();
  EXPECT_EQ(repairResultDirectory(directory.withSeparator(), {}), std::nullopt);
  EXPECT_EQ(directory.fileNames().size(), kept.size() - 1);
}

TEST(RepairResultDirectory, LeavesEverythingAsItIsWhenTheRecordIsDamaged) {
  const std::string t1 = setFileName(kToken, "-1.tmp");
  const std::string whole = record("forward", {{t1, "a.txt", t1 + ".old"}});
  // Three kinds of damage: the closing "end" line cut off, a cut after 30 characters, which falls
  // inside the word "forward" (the title line takes 25), and a closing line with nothing before
  // it.
  for (const std::string& text : {whole.substr(0, whole.size() - 4), whole.substr(0, 30), std::string("end\n")}) {
    testing::TempOutputDirectory directory;
    put(directory, t1 + ".old", "old a");
    put(directory, t1, "new a");
    put(directory, setFileName(kToken, ".commit"), text);
    // Taken after the record is placed, so the comparison also requires the damaged record itself
    // to stay for the user to remove.
    const std::vector<std::string> before = directory.fileNames();
    const std::optional<std::string> problem = repairResultDirectory(directory.withSeparator(), {});
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find("is damaged; the result files in " + directory.withSeparator() +
                            " may be a mix of two sweeps: check them, then remove the record"),
              std::string::npos)
        << *problem;
    EXPECT_EQ(directory.fileNames(), before);
  }
}

// The lock is between holders, in this process as between processes, and leaves no file behind.
TEST(FileLock, IsHeldByOneHolderAtATimeAndRemovesItsFile) {
  testing::TempOutputDirectory directory;
  const std::string path = directory.withSeparator() + ".fennow.lock";
  FileLock first;
  FileLock second;
  EXPECT_EQ(first.acquire(path, false), FileLock::Result::Locked);
  // A second lock object in the same process is refused just like another process would be, and
  // the answer is Busy, not Failed.
  EXPECT_EQ(second.acquire(path, false), FileLock::Result::Busy);
  first.release();
  EXPECT_TRUE(directory.fileNames().empty());
  EXPECT_EQ(second.acquire(path, false), FileLock::Result::Locked);
  // A lock file that cannot be created, here because its directory is missing, is reported as
  // Failed, so a caller can tell it from a lock someone else holds.
  EXPECT_EQ(FileLock().acquire(directory.withSeparator() + "missing/.fennow.lock", true), FileLock::Result::Failed);
}

}  // namespace
}  // namespace fennow
