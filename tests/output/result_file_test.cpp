// The lines a result file that cannot be opened or written leaves on standard error.
#include "output/result_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "output/output_test_support.h"

namespace fennow {
namespace {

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
    if (!std::filesystem::exists(std::filesystem::path(c.path).parent_path())) continue;
    if (c.path == "/dev/full" && !std::filesystem::exists(c.path)) continue;
    testing::CerrCapture cerr;
    const std::optional<std::string> problem = writeResultFile(c.path, "Lic_Nha,\n5,\n", FileMode::Append);
    ASSERT_TRUE(problem.has_value());
    // The desktop sweep prints it as one line; the writer itself prints nothing.
    EXPECT_EQ("FennowModel: " + *problem + "\n", c.line);
    EXPECT_EQ(cerr.text(), "");
  }
}

}  // namespace
}  // namespace fennow
