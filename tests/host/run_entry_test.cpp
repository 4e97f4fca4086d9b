// The run entry without a sweep: the result suffix, the file names, the read-back of hand-written tables
// into the series, and the rejection of settings that cannot be used.
#include "host/run_entry.h"
#include "host/read_back.h"
#include "host/validation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine_run.h"
#include "engine/model.h"
#include "host/host_records.h"
#include "output/output_test_support.h"

namespace fennow {
namespace {

using testing::readFile;
using testing::TempOutputDirectory;

// Collects what a standard stream receives while alive.
class StreamCapture {
 public:
  explicit StreamCapture(std::ostream& stream) : stream_(stream), previous_(stream.rdbuf(buffer_.rdbuf())) {}
  ~StreamCapture() { stream_.rdbuf(previous_); }
  StreamCapture(const StreamCapture&) = delete;
  StreamCapture& operator=(const StreamCapture&) = delete;
  std::string text() const { return buffer_.str(); }

 private:
  std::ostringstream buffer_;
  std::ostream& stream_;
  std::streambuf* previous_;
};

// A final output table as the writer lays it out: header, then blocks of 11 rows with ten settings
// fields, the axis cell (values in the first rows, the axis name in later blocks) and one value per
// repetition, every field followed by a comma. Row r of block s holds value(s, r, field) in field 1..10
// and 12..; field 11 holds the axis cell.
std::string tableText(int blocks, int repetitions,
                      const std::function<double(int block, int row, int field)>& value) {
  std::ostringstream out;
  out << "Lic_Nha,Lic_cost,Bag_Limit,Prop_MSL,MSL_cm,USL_cm,YOY_stock_density_Nha,NonYOY_stock_density_Nha,"
         "Habitat_type,Exclude_stk,Bag,";
  for (int r = 0; r < repetitions; ++r) out << "Nd_lake_Bag" << r << ",";
  out << "\n";
  for (int s = 0; s < blocks; ++s) {
    for (int row = 0; row < 11; ++row) {
      for (int field = 1; field <= 10; ++field) out << value(s, row, field) << ",";
      if (s == 0 && row < repetitions) out << 10 - row;
      if (s > 0 && row == 0) out << "Bag";
      if (s > 0 && row >= 1 && row <= repetitions) out << 10 - (row - 1);
      out << ",";
      for (int r = 0; r < repetitions; ++r) out << value(s, row, 12 + r) << ",";
      out << "\n";
    }
  }
  return out.str();
}

// Distinct values: block, row and field can be read off each number.
// Multiples of 0.25 below 10000: exact in binary and in six significant digits.
double distinct(int block, int row, int field) { return 1000.0 * (block + 1) + 10.0 * row + field * 0.25; }

struct ReadBack : ::testing::Test {
  void SetUp() override {
    RunSettings& s = settings();
    s.speciesCode = 5;
    s.scenarioType = 4;
    s.outputVariable = 1;
    s.seriesCount = 1;
    s.seriesColumn = {3, 3, 3, 3, 3, 3};
  }
  RunSettings& settings() { return host->stored; }
  double series(int a, int b, int index) const {
    return host->series.values[static_cast<std::size_t>(seriesPosition(a, b, index))];
  }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(directory.path() / name, std::ios::binary) << text;
  }
  std::string tableName(const std::string& part) const {
    return "Pike_final_output_" + part + composeResultSuffix(host->stored) + ".txt";
  }
  // Runs the call without waiting; records the counter at every pause and what goes to the two streams.
  int32_t run(bool sweep = false) {
    pausesAt.clear();
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    const int32_t result =
        runModelFile(*engine, *host, sweep, [this](int32_t) { pausesAt.push_back(host->progress.load()); });
    console = out.text();
    errors = err.text();
    return result;
  }
  TempOutputDirectory directory;
  std::unique_ptr<fennow_engine> engine = makeEngine(directory.withSeparator());
  Model* model = engine->model.get();
  std::unique_ptr<HostRecords> host = std::make_unique<HostRecords>();
  std::vector<int32_t> pausesAt;
  std::string console;
  std::string errors;
};

TEST(ResultSuffix, WritesTheLicenceDensityAsAnIntegerOnlyWhenItIsOne) {
  struct Case {
    int32_t type;
    double density;
    const char* expected;
  };
  const Case cases[] = {
      {0, 5.0, "_Harv_regsvar0lic5"},
      {3, 2.5, "_Harv_regsvar3lic2.500000"},
      {7, -3.0, "_Harv_regsvar7lic-3"},
      {1, -0.0, "_Harv_regsvar1lic0"},
      {2, 2147483647.0, "_Harv_regsvar2lic2147483647"},
      {2, -2147483648.0, "_Harv_regsvar2lic-2147483648"},
      // Outside the int32 range the truncation would overflow: six decimals instead.
      {2, 2147483648.0, "_Harv_regsvar2lic2147483648.000000"},
      {2, -3e9, "_Harv_regsvar2lic-3000000000.000000"},
      {-4, 0.1234567, "_Harv_regsvar-4lic0.123457"},
  };
  for (const Case& c : cases) {
    RunSettings settings;
    settings.scenarioType = c.type;
    settings.licenceDensity = c.density;
    EXPECT_EQ(composeResultSuffix(settings), c.expected) << c.density;
  }
  RunSettings huge;
  huge.licenceDensity = 1e300;
  const std::string text = composeResultSuffix(huge);
  EXPECT_EQ(text.size(), std::string("_Harv_regsvar0lic").size() + 301 + 7);
  EXPECT_EQ(text.substr(text.size() - 7), ".000000");
}

TEST_F(ReadBack, OpensTheTableThatTheSettingsName) {
  struct Case {
    int32_t speciesCode;
    int32_t type;
    double density;
    int32_t outputVariable;
    int32_t anglerClass;
    std::string expected;  // below the output directory
  };
  const Case cases[] = {
      {5, 0, 5.0, 1, 0, "Pike_final_output_Nd_lake_Harv_regsvar0lic5.txt"},
      {12, 3, 2.5, 14, 0, "Carp_final_output_Net_Benefit_Harv_regsvar3lic2.500000.txt"},
      {9, 1, 1.0, 10, 3, "Zander_final_output_trophy_catchClass3_Harv_regsvar1lic1.txt"},
      {5, 1, 1.0, 9, 0, "Pike_final_output_CPUE_anglerGeneric_Harv_regsvar1lic1.txt"},
      {5, 1, 1.0, 11, 2, "Pike_final_output_WTPClass2_Harv_regsvar1lic1.txt"},
      {5, 1, 1.0, 13, 2, "Pike_final_output_Cost_Long_Surv_Ind_Harv_regsvar1lic1.txt"},
      // Output variables without a table, and angler tables of a class outside 0..3.
      {5, 0, 5.0, 5, 0, "Pike.txt"},
      {5, 0, 5.0, 8, 4, "Pike.txt"},
      // Code 10 (and a code without a row, accepted when nothing is run) has no species name.
      {10, 0, 5.0, 2, 0, "_final_output_Nd_interest_Harv_regsvar0lic5.txt"},
      {14, 0, 5.0, 3, 0, "_final_output_BiomassD_Harv_regsvar0lic5.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    settings().speciesCode = c.speciesCode;
    settings().scenarioType = c.type;
    settings().licenceDensity = c.density;
    settings().outputVariable = c.outputVariable;
    settings().anglerClass = c.anglerClass;
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(console, "reading file: " + directory.withSeparator() + c.expected + "\n");
    EXPECT_EQ(host->progress.load(), -100);
    EXPECT_EQ(pausesAt, std::vector<int32_t>{1});
  }
}

TEST_F(ReadBack, AFreshModelWithoutTablesLooksForTheEmptyName) {
  auto fresh = makeEngine(directory.withSeparator());
  auto freshHost = std::make_unique<HostRecords>();
  StreamCapture out(std::cout);
  std::vector<int32_t> seen;
  EXPECT_EQ(runModelFile(*fresh, *freshHost, false, [&](int32_t) { seen.push_back(freshHost->progress.load()); }), -1);
  EXPECT_EQ(out.text(), "reading file: " + directory.withSeparator() + ".txt\n");
  EXPECT_EQ(seen, std::vector<int32_t>{1});
  EXPECT_EQ(freshHost->progress.load(), -100);
  EXPECT_EQ(freshHost->series.values, SeriesStore{}.values);
}

TEST_F(ReadBack, TakesXFromTheChosenColumnAndYFromTheRepetitions) {
  write(tableName("Nd_lake"), tableText(3, 4, distinct));
  settings().seriesCount = 3;
  settings().seriesColumn = {3, 1, 10, 0, 0, 0};
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(console, "reading file: " + directory.withSeparator() + tableName("Nd_lake") + "\n");
  EXPECT_EQ(errors, "");
  for (int a = 1; a <= 3; ++a) {
    for (int r = 0; r < 11; ++r) {
      SCOPED_TRACE(::testing::Message() << "series " << a << " row " << r);
      const int block = a - 1;
      // Column 3 is field 4, column 1 field 2; column 10 is the axis cell, where the axis name reads
      // as 0 and an empty cell is filled with 0.
      const double x[] = {distinct(block, r, 4), distinct(block, r, 2),
                          r == 0 ? 0.0 : (r <= 4 ? 10.0 - (r - 1) : 0.0)};
      EXPECT_EQ(series(a, 0, r), x[a - 1]);
      for (int b = 1; b <= 4; ++b) EXPECT_EQ(series(a, b, r), distinct(block, r, 11 + b));
    }
  }
  // Untouched: series 0 and 4, roles 5.., levels 11...
  EXPECT_EQ(series(0, 1, 0), 0.0);
  EXPECT_EQ(series(4, 1, 0), 0.0);
  EXPECT_EQ(series(1, 5, 0), 0.0);
  EXPECT_EQ(series(1, 1, 11), 0.0);
  // 1, then the opened table and its 33 rows; the last pause comes just before the end.
  EXPECT_EQ(pausesAt, (std::vector<int32_t>{1, 1 + 1 + 33}));
  EXPECT_EQ(host->progress.load(), -1);
}

// A call while another runs (here from the running call's first pause, as a second host thread would)
// returns -1 at once with a line on standard error and touches neither the counter nor the series;
// settings stored meanwhile take effect at the next call.
TEST_F(ReadBack, ASecondCallWhileOneRunsDoesNothingAndStoredSettingsWaitForTheNextCall) {
  write(tableName("Nd_lake"), tableText(1, 4, distinct));
  int32_t second = 0;
  int32_t counterBefore = 0;
  int32_t counterAfter = 0;
  std::string secondErrors;
  int pauses = 0;
  const int32_t first = runModelFile(*engine, *host, false, [&](int32_t) {
    if (pauses++ > 0) return;
    settings().seriesColumn = {1, 1, 1, 1, 1, 1};
    counterBefore = host->progress.load();
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    second = runModelFile(*engine, *host, false, [](int32_t) {});
    secondErrors = err.text() + out.text();
    counterAfter = host->progress.load();
  });
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, -1);
  EXPECT_EQ(secondErrors, "runModelFile: another runModelFile call is still running; this call did nothing\n");
  EXPECT_EQ(counterBefore, 1);
  EXPECT_EQ(counterAfter, 1);
  EXPECT_EQ(host->progress.load(), -1);
  // The running call read column 3 (field 4), as stored when it started.
  EXPECT_EQ(series(1, 0, 5), distinct(0, 5, 4));

  ASSERT_EQ(run(), 0);
  EXPECT_EQ(series(1, 0, 5), distinct(0, 5, 2));
}

TEST_F(ReadBack, TripleTheYValuesOfTheCatchRateVariableNine) {
  settings().anglerClass = 1;
  write(tableName("CPUE_anglerClass1"), tableText(1, 4, distinct));
  for (const int32_t variable : {8, 9}) {
    settings().outputVariable = variable;
    ASSERT_EQ(run(), 0);
    const double factor = variable == 9 ? 3.0 : 1.0;
    for (int r = 0; r < 11; ++r) {
      EXPECT_EQ(series(1, 0, r), distinct(0, r, 4));
      for (int b = 1; b <= 4; ++b) EXPECT_EQ(series(1, b, r), distinct(0, r, 11 + b) * factor);
    }
  }
}

TEST_F(ReadBack, StockedOnlyLakesOfTypesZeroAndSevenGetNoYInTheFirstThreeSeries) {
  struct Case {
    int32_t speciesCode;
    int32_t type;
    bool firstThreeEmpty;
  };
  const Case cases[] = {{12, 0, true}, {11, 7, true}, {12, 4, false}, {6, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.speciesCode << " type " << c.type);
    host->series = SeriesStore{};
    settings().speciesCode = c.speciesCode;
    settings().scenarioType = c.type;
    settings().seriesCount = 6;
    const std::string name = std::string(c.speciesCode == 11 ? "Eel" : "Carp") + "_final_output_Nd_lake" +
                             composeResultSuffix(settings()) + ".txt";
    write(name, tableText(6, 1, distinct));
    ASSERT_EQ(run(), 0);
    for (int a = 1; a <= 6; ++a) {
      for (int r = 0; r < 11; ++r) {
        EXPECT_EQ(series(a, 0, r), distinct(a - 1, r, 4));
        if (c.firstThreeEmpty && a <= 3) {
          EXPECT_TRUE(std::isnan(series(a, 1, r))) << a;
        } else {
          EXPECT_EQ(series(a, 1, r), distinct(a - 1, r, 12)) << a;
        }
        EXPECT_TRUE(std::isnan(series(a, 2, r)));
      }
    }
  }
}

TEST_F(ReadBack, RepetitionsTheTableLacksReadAsTheHardwareNaN) {
  write(tableName("Nd_lake"), tableText(1, 3, distinct));
  ASSERT_EQ(run(), 0);
  for (int r = 0; r < 11; ++r) {
    for (int b = 1; b <= 3; ++b) EXPECT_EQ(series(1, b, r), distinct(0, r, 11 + b));
    // 0.0 / 0.0 as computed at run time: on x86-64 its sign bit is set (it prints as "-nan").
    const double missing = series(1, 4, r);
    EXPECT_TRUE(std::isnan(missing));
    volatile double zero = 0.0;
    EXPECT_EQ(std::signbit(missing), std::signbit(zero / zero));
  }
}

TEST_F(ReadBack, ASeriesCountOfZeroReadsOnlyTheHeader) {
  write(tableName("Nd_lake"), tableText(1, 4, distinct));
  host->series.values.fill(7.0);
  settings().seriesCount = 0;
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(pausesAt, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(host->progress.load(), -1);
  for (const double value : host->series.values) ASSERT_EQ(value, 7.0);
}

TEST_F(ReadBack, ARowThatIsNotANumberEndsItsSeries) {
  std::string text = tableText(2, 1, distinct);
  // Row 4 of the first block starts with text after a number.
  std::vector<std::string> lines = testing::splitLines(text);
  lines[5] = " 12abc," + lines[5].substr(lines[5].find(',') + 1);
  text.clear();
  for (const std::string& line : lines) text += line + "\n";
  write(tableName("Nd_lake"), text);
  host->series.values.fill(7.0);
  settings().seriesCount = 3;
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(console,
            "reading file: " + directory.withSeparator() + tableName("Nd_lake") + "\nerror ''abc'\n");
  for (int r = 0; r < 4; ++r) EXPECT_EQ(series(1, 0, r), distinct(0, r, 4));
  for (int r = 4; r < 11; ++r) {
    EXPECT_EQ(series(1, 0, r), 7.0);  // the broken row and the rest of its series are not written
    EXPECT_EQ(series(1, 1, r), 7.0);
  }
  // The next series start on the line after the broken one, so they are shifted by the six rows the
  // first one did not use, and the last one runs short by five.
  for (int a = 2; a <= 3; ++a) {
    for (int r = 0; r < 11; ++r) {
      const int line = 5 + 11 * (a - 2) + r;  // 0-based data line
      if (line < 22) {
        EXPECT_EQ(series(a, 0, r), distinct(line / 11, line % 11, 4)) << r;
        EXPECT_EQ(series(a, 1, r), distinct(line / 11, line % 11, 12)) << r;
      } else {
        EXPECT_TRUE(std::isnan(series(a, 0, r))) << r;
        EXPECT_TRUE(std::isnan(series(a, 1, r))) << r;
      }
    }
  }
  EXPECT_NE(errors.find("5 rows"), std::string::npos) << errors;
  EXPECT_EQ(host->progress.load(), -1);
}

TEST_F(ReadBack, AShortTableLeavesNaNInTheMissingRowsAndStillSucceeds) {
  // One block and four more rows, where three series are asked for.
  std::string text = tableText(2, 2, distinct);
  std::vector<std::string> lines = testing::splitLines(text);
  text.clear();
  for (std::size_t n = 0; n < 1 + 11 + 4; ++n) text += lines[n] + "\n";
  write(tableName("Nd_lake"), text);
  settings().seriesCount = 3;
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(series(2, 0, 3), distinct(1, 3, 4));
  EXPECT_EQ(series(2, 2, 3), distinct(1, 3, 13));
  for (int r = 4; r < 11; ++r) {
    for (int b = 0; b <= 4; ++b) EXPECT_TRUE(std::isnan(series(2, b, r))) << r << " " << b;
  }
  for (int r = 0; r < 11; ++r) {
    for (int b = 0; b <= 4; ++b) EXPECT_TRUE(std::isnan(series(3, b, r)));
  }
  // One line for people, naming the table.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1);
  EXPECT_NE(errors.find(tableName("Nd_lake")), std::string::npos) << errors;
  EXPECT_EQ(pausesAt, (std::vector<int32_t>{1, 1 + 1 + 15}));
  EXPECT_EQ(host->progress.load(), -1);
}

TEST_F(ReadBack, AShortRowLeavesNaNWhereItHasNoFieldAndThreeCommasKeepOneEmptyField) {
  std::vector<std::string> lines = testing::splitLines(tableText(1, 2, distinct));
  lines[2] = "1,2,";        // too short for the x column 3 (field 4) and for any y value
  lines[3] = "";            // an empty line reads like a row without fields
  lines[4] = "1,,,5,6,7,";  // ",,," becomes ",0,,": the fields are 1, 0, 5, 6, 7
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  write(tableName("Nd_lake"), text);
  ASSERT_EQ(run(), 0);
  for (int r = 1; r <= 2; ++r) {
    for (int b = 0; b <= 4; ++b) EXPECT_TRUE(std::isnan(series(1, b, r))) << r << " " << b;
  }
  EXPECT_EQ(series(1, 0, 3), 6.0);
  EXPECT_TRUE(std::isnan(series(1, 1, 3)));
  EXPECT_EQ(series(1, 0, 4), distinct(0, 4, 4));
  EXPECT_EQ(series(1, 2, 4), distinct(0, 4, 13));
  EXPECT_EQ(host->progress.load(), -1);
}

TEST_F(ReadBack, ReadsLinesOfAnyLengthWhole) {
  std::vector<std::string> lines = testing::splitLines(tableText(1, 4, distinct));
  // A header and a row far longer than any fixed buffer; the row's extra fields are ignored.
  lines[0] += std::string(5000, 'h') + ",";
  lines[3] += std::string(5000, '9') + ",";
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  write(tableName("Nd_lake"), text);
  ASSERT_EQ(run(), 0);
  for (int r = 0; r < 11; ++r) {
    EXPECT_EQ(series(1, 0, r), distinct(0, r, 4));
    EXPECT_EQ(series(1, 4, r), distinct(0, r, 15));
  }
}

// A table that opens but cannot be read fails the call: -1, counter -100, one line naming the file and
// the reason, and the series store as it was.
TEST_F(ReadBack, TablesThatOpenButCannotBeReadFailTheCall) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    const char* table;  // "Nd_lake" (the result table) or "aveL_stk" (the mean-length table)
    std::function<void(const fs::path&)> make;
    std::string reason;
  };
  const std::string tooLong = "a line is longer than 1048576 bytes";
  const auto endless = [](const fs::path& path) { fs::create_symlink("/dev/zero", path); };
  const auto folder = [](const fs::path& path) { fs::create_directory(path); };
  const auto longRow = [this](const fs::path& path) {
    std::vector<std::string> lines = testing::splitLines(tableText(1, 4, distinct));
    lines[2] += std::string(kMaxReadBackLine, '9');
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    std::ofstream(path, std::ios::binary) << text;
  };
  const Case cases[] = {
      {"endless line", "Nd_lake", endless, tooLong},
      {"endless line", "aveL_stk", endless, tooLong},
      {"directory", "Nd_lake", folder, std::strerror(EISDIR)},
      {"directory", "aveL_stk", folder, std::strerror(EISDIR)},
      {"row over the bound", "Nd_lake", longRow, tooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " as " + c.table);
    if (std::string_view(c.what) == "endless line" && !fs::exists("/dev/zero")) continue;
    for (const std::string& name : directory.fileNames()) fs::remove_all(directory.path() / name);
    write(tableName("Nd_lake"), tableText(1, 4, distinct));
    write(tableName("aveL_stk"), tableText(3, 4, distinct));
    fs::remove(directory.path() / tableName(c.table));
    c.make(directory.path() / tableName(c.table));
    host->series.values.fill(7.0);
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(host->progress.load(), -100);
    EXPECT_EQ(errors, "runModelFile: cannot read " + directory.withSeparator() + tableName(c.table) + ": " +
                          c.reason + "; the read-back failed\n");
    for (const double value : host->series.values) ASSERT_EQ(value, 7.0);
  }
}

// Tables a correct sweep does not write but that still read: their values are those of a plain twin.
TEST_F(ReadBack, AwkwardTablesReadAsTheirPlainTwins) {
  struct Case {
    const char* what;
    std::function<std::string(std::vector<std::string>& lines)> awkward;  // from the twin's lines
    std::function<void(std::vector<std::string>& lines)> twin;            // changes to the twin's lines
  };
  const std::string zeros(400, '0');
  const auto joined = [](const std::vector<std::string>& lines, const char* end) {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
  };
  const Case cases[] = {
      // A row with one repetition ends in ",\r": the '\r' is no further field.
      {"CR LF", [&](std::vector<std::string>& lines) { return joined(lines, "\r\n"); }, nullptr},
      {"long comma run",
       [&](std::vector<std::string>& lines) {
         lines[3] = "5" + std::string(kMaxReadBackLine - 1, ',');
         return joined(lines, "\n");
       },
       [](std::vector<std::string>& lines) {
         lines[3] = "5";
         for (int n = 0; n < 15; ++n) lines[3] += ",0";
       }},
      {"underflowing numbers",
       [&](std::vector<std::string>& lines) {
         lines[2] = "1,2,3,-1e-400,5,6,7,8,9,10,,0." + zeros + "1,";
         return joined(lines, "\n");
       },
       [](std::vector<std::string>& lines) { lines[2] = "1,2,3,-0,5,6,7,8,9,10,,0,"; }},
      // Cut inside row 5: the half row reads as a short row, the rows after it are missing.
      {"truncated file",
       [&](std::vector<std::string>& lines) {
         const std::string text = joined(lines, "\n");
         return text.substr(0, text.find(lines[6]) + 6);
       },
       [](std::vector<std::string>& lines) {
         lines[6] = lines[6].substr(0, 6);
         lines.resize(7);
       }},
  };
  settings().scenarioType = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = testing::splitLines(tableText(1, 1, distinct));
    std::vector<std::string> twinLines = lines;
    if (c.twin) c.twin(twinLines);
    write(tableName("Nd_lake"), joined(twinLines, "\n"));
    write(tableName("aveL_stk"), tableText(6, 1, distinct));
    host->series = SeriesStore{};
    ASSERT_EQ(run(), 0);
    const SeriesStore expected = host->series;
    const std::string expectedErrors = errors;
    const double expectedLength = host->meanLengthStocked;

    write(tableName("Nd_lake"), c.awkward(lines));
    std::vector<std::string> meanLines = testing::splitLines(tableText(6, 1, distinct));
    write(tableName("aveL_stk"), c.awkward(meanLines));
    host->series = SeriesStore{};
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(std::memcmp(host->series.values.data(), expected.values.data(), sizeof expected.values), 0);
    EXPECT_EQ(errors, expectedErrors);
    EXPECT_EQ(host->progress.load(), -1);
    if (std::string_view(c.what) == "CR LF") {
      EXPECT_EQ(host->meanLengthStocked, expectedLength);
    }
  }
}

TEST_F(ReadBack, TakesTheMeanLengthOfStockedFishFromItsTable) {
  struct Case {
    int32_t type;
    int blocks;
    int repetitions;
    double expected;
  };
  // Type 0: line 60, level 3 of the sixth block, first repetition; otherwise line 30, level 6 of the
  // third block, second repetition.
  const Case cases[] = {{0, 6, 1, distinct(5, 3, 12)}, {4, 3, 4, distinct(2, 6, 13)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    settings().scenarioType = c.type;
    write(tableName("Nd_lake"), tableText(1, 1, distinct));
    write(tableName("aveL_stk"), tableText(c.blocks, c.repetitions, distinct));
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(host->meanLengthStocked, c.expected);
  }
  // A later call whose mean-length table does not open resets the value.
  settings().scenarioType = 5;
  write(tableName("Nd_lake"), tableText(1, 1, distinct));
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(host->meanLengthStocked, 0.0);
}

// Tables written on Windows end their lines with CR LF: they read back exactly as with LF, also the
// repetitions a row does not have (NaN, not a last field "\r" read as 0) and the mean length.
TEST_F(ReadBack, ReadsTablesWithCrLfLineEndsAsWithLf) {
  settings().scenarioType = 0;
  settings().seriesCount = 6;
  const auto withCrLf = [](const std::string& text) {
    std::string out;
    for (const std::string& line : testing::splitLines(text)) out += line + "\r\n";
    return out;
  };
  const std::string table = tableText(6, 2, distinct);
  const std::string meanLengths = tableText(6, 1, distinct);
  std::vector<double> expected;
  double expectedMeanLength = 0.0;
  for (const bool crlf : {false, true}) {
    SCOPED_TRACE(crlf ? "CR LF" : "LF");
    host->series = SeriesStore{};
    write(tableName("Nd_lake"), crlf ? withCrLf(table) : table);
    write(tableName("aveL_stk"), crlf ? withCrLf(meanLengths) : meanLengths);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(console, "reading file: " + directory.withSeparator() + tableName("Nd_lake") + "\n");
    EXPECT_EQ(errors, "");
    EXPECT_EQ(pausesAt, (std::vector<int32_t>{1, 1 + 1 + 66}));
    std::vector<double> values;
    for (int a = 1; a <= 6; ++a) {
      for (int b = 0; b <= 4; ++b) {
        for (int r = 0; r < 11; ++r) values.push_back(series(a, b, r));
      }
    }
    if (!crlf) {
      expected = values;
      expectedMeanLength = host->meanLengthStocked;
      EXPECT_EQ(expectedMeanLength, distinct(5, 3, 12));
      EXPECT_TRUE(std::isnan(series(6, 3, 10)));
      continue;
    }
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t n = 0; n < values.size(); ++n) {
      if (std::isnan(expected[n])) {
        EXPECT_TRUE(std::isnan(values[n])) << n;
      } else {
        EXPECT_EQ(values[n], expected[n]) << n;
      }
    }
    EXPECT_EQ(host->meanLengthStocked, expectedMeanLength);
  }
}

// Every rejected call: -1, counter -100, one line on standard error, and nothing else touched.
TEST_F(ReadBack, RejectsSettingsThatCannotBeUsedAndTouchesNothing) {
  struct Case {
    bool sweep;
    std::function<void(RunSettings&)> change;
    std::string named;  // the setting, its value and its range, as the line shows them
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases = {
      {true, [](RunSettings& s) { s.speciesCode = 0; }, "speciesCode is 0, accepted 1..13"},
      {true, [](RunSettings& s) { s.speciesCode = 14; }, "speciesCode is 14, accepted 1..13"},
      {true, [](RunSettings& s) { s.scenarioType = 8; }, "scenarioType is 8, accepted 0..7"},
      {true, [](RunSettings& s) { s.scenarioType = -1; }, "scenarioType is -1, accepted 0..7"},
      {true, [](RunSettings& s) { s.stockingIntervalIndex = 5; },
       "stockingIntervalIndex is 5, accepted 0..4"},
      {true, [](RunSettings& s) { s.habitatDdSameIndex = 4; }, "habitatDdSameIndex is 4, accepted 0..3"},
      {true, [](RunSettings& s) { s.habitatSlopeSameIndex = -1; },
       "habitatSlopeSameIndex is -1, accepted 0..3"},
      {true, [](RunSettings& s) { s.growthIndex = 4; }, "growthIndex is 4, accepted 0..3"},
      {true, [](RunSettings& s) { s.survivalIndex = -2; }, "survivalIndex is -2, accepted 0..3"},
      {true,
       [](RunSettings& s) {
         s.classMix = 1;
         s.class2Percent = 101;
       },
       "class2Percent is 101, accepted 0..100"},
      {true,
       [](RunSettings& s) {
         s.classMix = 1;
         s.class3Percent = -1;
       },
       "class3Percent is -1, accepted 0..100"},
      {true,
       [](RunSettings& s) {
         s.classMix = 0;
         s.anglerClass = 4;
       },
       "anglerClass is 4, accepted 0..3"},
      {true,
       [](RunSettings& s) {
         s.classMix = 0;
         s.anglerClass = -1;
       },
       "anglerClass is -1, accepted 0..3"},
      {true, [nan](RunSettings& s) { s.licenceDensity = nan; },
       "licenceDensity is nan, accepted any finite number"},
      {true, [inf](RunSettings& s) { s.licenceDensity = -inf; }, "licenceDensity is -inf"},
      // The density is part of every file name, as a decimal integer with six decimals.
      {true, [](RunSettings& s) { s.licenceDensity = 1e300; },
       "licenceDensity is 1e+300, accepted a number whose result file names fit in 255 bytes"},
      {true, [](RunSettings& s) { s.licenceDensity = -1e183; }, "licenceDensity is -1e+183"},
      {true, [](RunSettings& s) { s.seriesCount = 7; }, "seriesCount is 7, accepted 0..6"},
      {false, [](RunSettings& s) { s.seriesCount = -1; }, "seriesCount is -1, accepted 0..6"},
      {false,
       [](RunSettings& s) {
         s.seriesCount = 6;
         s.seriesColumn[5] = 12;
       },
       "seriesColumn5 is 12, accepted 1..11"},
      {true,
       [](RunSettings& s) {
         s.seriesCount = 2;
         s.seriesColumn[1] = 0;
       },
       "seriesColumn1 is 0, accepted 1..11"},
  };
  // Tables that a sweep or the read-back of these settings would write or read.
  write(tableName("Nd_lake"), tableText(3, 4, distinct));
  write(tableName("aveL_stk"), tableText(3, 4, distinct));
  write("Pike_final_output_Wild_N_L_EndYr" + composeResultSuffix(settings()) + "_line0.txt",
        "T,Lic\n150,5\n");
  std::map<std::string, std::string> before;
  for (const std::string& name : directory.fileNames()) before[name] = readFile(directory.path() / name);
  const RunSettings valid = settings();
  host->series.values.fill(7.0);
  host->meanLengthStocked = 3.5;
  model->sweep.resultSuffix = "_earlier";

  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    settings() = valid;
    c.change(settings());
    EXPECT_EQ(run(c.sweep), -1);
    EXPECT_EQ(host->progress.load(), -100);
    EXPECT_EQ(pausesAt, std::vector<int32_t>{1});
    EXPECT_EQ(console, "");  // no sweep line, no file opened for reading
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1);
    EXPECT_NE(errors.find(c.named), std::string::npos) << errors;
    std::map<std::string, std::string> after;
    for (const std::string& name : directory.fileNames()) after[name] = readFile(directory.path() / name);
    EXPECT_EQ(after, before);
    for (const double value : host->series.values) ASSERT_EQ(value, 7.0);
    EXPECT_EQ(host->meanLengthStocked, 3.5);
    EXPECT_EQ(model->sweep.resultSuffix, "_earlier");
  }

  // Without a sweep only the read-back settings count: an invalid species code or class is read as is.
  settings() = valid;
  settings().scenarioType = 9;
  settings().classMix = 0;
  settings().anglerClass = 9;
  settings().growthIndex = 9;
  settings().licenceDensity = nan;
  EXPECT_EQ(run(false), -1);
  EXPECT_EQ(console.rfind("reading file: ", 0), 0u);
  EXPECT_EQ(errors, "");
}

// A desktop sweep runs any finite licence density, as it always has, but says on stderr when the
// density lies where the angling arithmetic turns results infinite.
TEST_F(ReadBack, ASweepSaysWhenItsLicenceDensityLiesBeyondTheArithmetic) {
  struct Case {
    double density;
    bool said;
  };
  const Case cases[] = {{1e15, true}, {5e-324, true}, {-2.0, true}, {1000.0, false}, {1e-9, false}, {0.0, false}};
  settings().scenarioType = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.density);
    settings().licenceDensity = c.density;
    EXPECT_EQ(run(true), 0) << errors;
    EXPECT_EQ(errors.find("may hold infinite values") != std::string::npos, c.said) << errors;
  }
  settings().licenceDensity = 1e15;
  run(true);
  EXPECT_NE(errors.find("FennowModel: licenceDensity is 1e+15, outside 0, or 1e-09 to 1000, where the angling "
                        "arithmetic stays finite: the sweep runs, but its results may hold infinite values\n"),
            std::string::npos)
      << errors;
}

TEST(ResultFileNames, TheLongestNameOfADensityAtTheBoundFitsIn255Bytes) {
  RunSettings settings;
  settings.speciesCode = 5;
  settings.scenarioType = 4;
  settings.licenceDensity = 1e182;
  // "Pike_final_output_Size_classes_StartYr_Harv_regsvar4lic" + 183 digits + ".000000_line0.txt"
  EXPECT_EQ(longestResultFileName(settings), 255u);
  EXPECT_EQ(sweepSettingsProblem(settings), std::nullopt);
  settings.licenceDensity = 1.5e183;
  EXPECT_EQ(longestResultFileName(settings), 256u);
  EXPECT_NE(sweepSettingsProblem(settings), std::nullopt);
}

// The desktop calls take what they always took; the engine API refuses what a person could not mean.
TEST(DesktopSettings, TakeWhatTheEngineRefuses) {
  struct Case {
    const char* what;
    void (*change)(RunSettings&);
    const char* engineSays;
  };
  const Case cases[] = {
      {"a negative licence density", [](RunSettings& s) { s.licenceDensity = -1.0; },
       "licence_density is -1, accepted 0, or 1e-09 to 1000"},
      {"two habitat changes", [](RunSettings& s) { s.habitatDdSameIndex = 0; s.habitatSlopeSameIndex = 0; },
       "habitat_slope_index is 0, accepted 2 (no change) while habitat_dd_index is not 2 (one habitat change at a time)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSettings settings;
    settings.speciesCode = 5;
    c.change(settings);
    EXPECT_EQ(sweepSettingsProblem(settings, SettingNames::Desktop), std::nullopt);
    EXPECT_EQ(sweepSettingsProblem(settings, SettingNames::Engine), c.engineSays);
  }
}

}  // namespace
}  // namespace fennow
