// The sweep's file writer: on its own thread or on the caller's, the files get their texts in the
// order handed over and every problem comes back once, in that order.
#include "engine/background_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/output_test_support.h"

namespace fennow {
namespace {

using testing::readFile;
using testing::TempOutputDirectory;

TEST(BackgroundWriter, WritesInTheOrderHandedOverAndReportsEachProblemOnce) {
  WorkerThreads workers;
  for (const bool threaded : {false, true}) {
    SCOPED_TRACE(threaded ? "on its own thread" : "on the caller's thread");
    TempOutputDirectory directory;
    const std::string a = (directory.path() / "a.txt").string();
    const std::string missing = (directory.path() / "no such folder" / "b.txt").string();
    ResultFileSet files;
    startResultFiles(files, directory.withSeparator(), {});
    std::vector<std::string> problems;
    {
      BackgroundWriter writer(files, threaded ? &workers : nullptr);
      writer.write(a, "one\n", FileMode::Replace);
      writer.write(missing, "lost\n", FileMode::Replace);
      for (int n = 0; n < 200; ++n) writer.write(a, std::to_string(n) + "\n", FileMode::Append);
      writer.write(missing, "lost again\n", FileMode::Append);
      for (std::string& p : writer.takeProblems()) problems.push_back(std::move(p));
      for (std::string& p : writer.finish()) problems.push_back(std::move(p));
      EXPECT_TRUE(writer.takeProblems().empty());
      // After finish the caller may write into the set itself.
      writeResultFile(files, a, "last\n", FileMode::Append);
    }
    ASSERT_EQ(problems.size(), 2u);
    for (const std::string& p : problems) EXPECT_NE(p.find("b.txt"), std::string::npos) << p;
    EXPECT_FALSE(commitResultFiles(files)) << "a set with a failed write is not put in place";

    startResultFiles(files, directory.withSeparator(), {});
    {
      BackgroundWriter writer(files, threaded ? &workers : nullptr);
      writer.write(a, "one\n", FileMode::Replace);
      for (int n = 0; n < 200; ++n) writer.write(a, std::to_string(n) + "\n", FileMode::Append);
      EXPECT_TRUE(writer.finish().empty());
    }
    ASSERT_TRUE(commitResultFiles(files));
    std::string expected = "one\n";
    for (int n = 0; n < 200; ++n) expected += std::to_string(n) + "\n";
    EXPECT_EQ(readFile(a), expected);
  }
}

TEST(BackgroundWriter, DropsWritesNotDoneWhenItEnds) {
  TempOutputDirectory directory;
  ResultFileSet files;
  startResultFiles(files, directory.withSeparator(), {});
  WorkerThreads workers;
  {
    BackgroundWriter writer(files, &workers);
    for (int n = 0; n < 50; ++n) {
      writer.write((directory.path() / "c.txt").string(), std::string(100000, 'x'), FileMode::Append);
    }
  }
  // Whatever was written stays in the temporary copy; nothing is in place before a commit.
  discardResultFiles(files);
  EXPECT_TRUE(directory.fileNames().empty());
}

}  // namespace
}  // namespace fennow
