// The lines a result file that cannot be opened or written leaves on standard error.
#include "output/result_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "output/output_test_support.h"

namespace fennow {
namespace {

// Covers both stages of a write. A missing parent directory fails on opening, even in append mode,
// which creates files but not directories; /dev/full opens normally and refuses the data with
// ENOSPC.
TEST(WriteResultFile, NamesTheFileAndTheSystemsReason) {
  testing::TempOutputDirectory directory;
  struct Case {
    std::string path;
    std::string line;
  };
  const std::string missing = (directory.path() / "missing" / "Pike.txt").string();
  const Case cases[] = {
      {missing, "FennowModel: cannot open result file " + missing + ": " + std::strerror(ENOENT) + "\n"},
      // A full disk.
      {"/dev/full", std::string("FennowModel: cannot write result file /dev/full: ") + std::strerror(ENOSPC) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The device exists on Linux but not on every platform, so the case is skipped where it is
    // absent.
    if (c.path == "/dev/full" && !std::filesystem::exists(c.path)) continue;
    testing::CerrCapture cerr;
    const std::optional<std::string> problem = writeResultFile(c.path, "Lic_Nha,\n5,\n", FileMode::Append);
    ASSERT_TRUE(problem.has_value());
    // The desktop sweep prints it as one line; the writer itself prints nothing.
    EXPECT_EQ("FennowModel: " + *problem + "\n", c.line);
    EXPECT_EQ(cerr.text(), "");
  }
}

// The sets' temporary files (a live set also holds a lock file of its own).
std::vector<std::string> temporaryNames(const testing::TempOutputDirectory& directory) {
  std::vector<std::string> names;
  for (const std::string& name : directory.fileNames()) {
    // `rfind` with position 0 tests for a prefix. The ending leaves out the lock file, the commit
    // record and the ".old" backups.
    if (name.rfind(".fennow-", 0) == 0 && name.ends_with(".tmp")) names.push_back(name);
  }
  return names;
}

// A set replaces the files in place only when committed; until then, and after a discard, the files
// of the set before it stay as they were.
TEST(ResultFileSet, MovesItsFilesIntoPlaceOnlyWhenCommitted) {
  testing::TempOutputDirectory directory;
  const std::string a = directory.withSeparator() + "Pike_final_output_Nd_lake_Harv_regsvar0lic5.txt";
  const std::string b = directory.withSeparator() + "Pike_final_output_Effort_Harv_regsvar0lic5.txt";
  writeResultFile(a, "old a\n", FileMode::Replace);
  writeResultFile(b, "old b\n", FileMode::Replace);

  // Discarding comes first on purpose: it leaves the old texts in place, which the second pass
  // needs for its own "old a" and "old b" checks. After a commit those checks would fail.
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "discarded");
    ResultFileSet set;
    startResultFiles(set, directory.withSeparator(), {});
    writeResultFile(set, a, "new a\n", FileMode::Replace);
    writeResultFile(set, b, "new b\n", FileMode::Replace);
    // Appending to a file this set has already written goes to the same temporary file, so three
    // writes leave two temporaries and the commit yields "new a" followed by "more a".
    writeResultFile(set, a, "more a\n", FileMode::Append);
    EXPECT_EQ(testing::readFile(a), "old a\n");
    EXPECT_EQ(testing::readFile(b), "old b\n");
    EXPECT_EQ(temporaryNames(directory).size(), 2u);
    if (commit) {
      EXPECT_TRUE(commitResultFiles(set));
      EXPECT_EQ(testing::readFile(a), "new a\nmore a\n");
      EXPECT_EQ(testing::readFile(b), "new b\n");
    } else {
      discardResultFiles(set);
      EXPECT_EQ(testing::readFile(a), "old a\n");
    }
    EXPECT_TRUE(set.failure.empty()) << set.failure;
    EXPECT_TRUE(temporaryNames(directory).empty());
    // Only the two result files remain, so neither the set's lock file nor a commit record
    // outlives the commit or the discard.
    EXPECT_EQ(directory.fileNames().size(), 2u);
  }

  // Appending to a file the set has not written continues the file in place.
  ResultFileSet set;
  startResultFiles(set, directory.withSeparator(), {});
  // The file still holds "new b" from the committed pass. The set must carry that text over,
  // otherwise the commit would leave only "appended".
  writeResultFile(set, b, "appended\n", FileMode::Append);
  EXPECT_TRUE(commitResultFiles(set));
  EXPECT_EQ(testing::readFile(b), "new b\nappended\n");
}

TEST(ResultFileSet, AFailedWriteKeepsTheFilesInPlaceAndSaysWhichAndWhy) {
  testing::TempOutputDirectory directory;
  const std::string kept = directory.withSeparator() + "Pike_final_output_Nd_lake_Harv_regsvar0lic5.txt";
  writeResultFile(kept, "old\n", FileMode::Replace);
  const std::string missing = (directory.path() / "missing" / "Pike.txt").string();

  ResultFileSet set;
  startResultFiles(set, directory.withSeparator(), {});
  testing::CerrCapture cerr;
  // This write succeeds, so the later refusal to commit comes from the other file alone.
  EXPECT_EQ(writeResultFile(set, kept, "new\n", FileMode::Replace), std::nullopt);
  const std::string problem = "cannot open result file " + missing + ": " + std::strerror(ENOENT);
  EXPECT_EQ(writeResultFile(set, missing, "x\n", FileMode::Replace), problem);
  // The second write to the same file returns the same text, and `failure` below holds it once
  // instead of collecting both.
  EXPECT_EQ(writeResultFile(set, missing, "y\n", FileMode::Append), problem);
  EXPECT_EQ(set.failure, problem);
  EXPECT_EQ(cerr.text(), "");
  // One failed write blocks the whole set: the good new version of the other file is not moved
  // into place either, and its temporary file is removed without a separate call to discard.
  EXPECT_FALSE(commitResultFiles(set));
  EXPECT_EQ(testing::readFile(kept), "old\n");
  EXPECT_TRUE(temporaryNames(directory).empty());
}

// A file that cannot be replaced (here a directory of its name) puts back the files moved before it.
TEST(ResultFileSet, AMoveThatFailsPutsBackTheFilesMovedBeforeIt) {
  testing::TempOutputDirectory directory;
  const std::string kept = directory.withSeparator() + "Pike_final_output_Nd_lake_Harv_regsvar0lic5.txt";
  const std::string added = directory.withSeparator() + "Pike_final_output_Effort_Harv_regsvar0lic5.txt";
  const std::string blocked = directory.withSeparator() + "Pike_final_output_Welfare_Harv_regsvar0lic5.txt";
  writeResultFile(kept, "old\n", FileMode::Replace);
  // A file cannot be renamed over a directory, so this name makes the move fail while writing the
  // temporary file still works.
  std::filesystem::create_directory(blocked);

  ResultFileSet set;
  startResultFiles(set, directory.withSeparator(), {});
  writeResultFile(set, kept, "new\n", FileMode::Replace);
  writeResultFile(set, added, "new\n", FileMode::Replace);
  writeResultFile(set, blocked, "new\n", FileMode::Replace);
  EXPECT_FALSE(commitResultFiles(set));
  // Only the beginning is compared, because the system's reason after the colon can differ. The
  // words "cannot replace" show that the failure came from the move, not from opening or writing.
  EXPECT_EQ(set.failure.rfind("cannot replace result file " + blocked + ": ", 0), 0u) << set.failure;
  EXPECT_EQ(testing::readFile(kept), "old\n");
  // This file was new, so putting things back means removing it, whereas the replaced file above
  // returns to its old text.
  EXPECT_FALSE(std::filesystem::exists(added));
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
  // `fileNames` returns sorted names, and "Nd_lake" sorts before "Welfare". The exact list also
  // rules out leftover temporaries, backups, records and locks.
  EXPECT_EQ(directory.fileNames(), (std::vector<std::string>{std::filesystem::path(kept).filename().string(),
                                                              std::filesystem::path(blocked).filename().string()}));
}

TEST(ResultFileSet, TwoSetsInOneDirectoryUseDifferentTemporaryNames) {
  testing::TempOutputDirectory directory;
  const std::string path = directory.withSeparator() + "Pike.txt";
  ResultFileSet first;
  ResultFileSet second;
  startResultFiles(first, directory.withSeparator(), {});
  startResultFiles(second, directory.withSeparator(), {});
  // The token is part of the temporary names, so two sets writing the same target do not overwrite
  // each other's data before a commit.
  EXPECT_NE(first.token, second.token);
  writeResultFile(first, path, "first\n", FileMode::Replace);
  writeResultFile(second, path, "second\n", FileMode::Replace);
  EXPECT_EQ(temporaryNames(directory).size(), 2u);
  // The second set commits while the first is still open, and the first must keep working
  // afterwards.
  EXPECT_TRUE(commitResultFiles(second));
  // Discarding removes the first set's own temporary file and leaves Pike.txt as the second set
  // committed it.
  discardResultFiles(first);
  EXPECT_EQ(testing::readFile(path), "second\n");
  EXPECT_EQ(directory.fileNames(), std::vector<std::string>{"Pike.txt"});
}

}  // namespace
}  // namespace fennow
