/*
 * Checks the text of the result tables written per scenario against exact lines, fields and file
 * names. A test sets the repetition count, axis name or axis values, calls a write helper and
 * reads the files back from a temporary directory. The helpers build the plan at the moment of the
 * call and run the writer through `writtenInPlace`, so settings must be changed before writing.
 * Scenario 0 goes first, because it starts the file with the header and later scenarios append
 * rows to it. The second fixture builds on the first to check the whole group of tables belonging
 * to one scenario.
 */
#include "output/final_tables.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/model.h"
#include "output/catalogue.h"
#include "output_test_support.h"
#include "written_in_place.h"

namespace fennow {
namespace {

using testing::CerrCapture;
using testing::readFile;
using testing::splitFields;
using testing::splitLines;
using testing::TempOutputDirectory;

// GoogleTest makes a new fixture object for each test, so the directory, the model and the plan
// settings changed in one test do not reach the next.
class FinalTableTest : public ::testing::Test {
 protected:
  // Fills the levels with values that can be recognised in a printed row. Level 3, for example,
  // gets the bag limit 10 - 3 = 7, the share 0.1 * 3 = 0.3 and the length 0.3 * 120 = 36, which
  // the first test expects as "5,12.5,7,0.3,36,0,130,0".
  void SetUp() override {
    model->output.outputDirectory = directory.withSeparator();

    LevelSettings& l = model->output.levels;
    for (int k = 0; k < kLevels; ++k) {
      l.levelLicNha[k] = 5.0;
      l.levelLicCost[k] = 12.5;
      l.levelBagLimit[k] = 10.0 - k;
      l.levelPropMsl[k] = 0.1 * k;
      l.levelMslCm[k] = 0.1 * k * 120.0;
      l.levelUslCm[k] = 0.0;
      l.levelYoyStockDensity[k] = 130.0;
      l.levelNonYoyStockDensity[k] = 0.0;
      // A cell tells its own position: level 3, repetition 2 holds 3002.25, so a swapped row or
      // column shows up in the text. Six significant digits print this in full, but level 10 would
      // lose its last decimal (10002.25 has seven).
      for (int r = 0; r < kMaxRepetitions; ++r) grid[k][r] = 1000.0 * k + r + 0.25;
    }
    // These two print as "2,1" in fields 9 and 10 of a row, the flag as an integer.
    management.habitatType = 2;
    management.excludeStocked = true;
  }

  // The plan the tables are written from: three scenarios of `repetitions`, every level under
  // `management`, the repetitions varying `axisName`.
  SimulationPlan tablePlan() const {
    SimulationPlan plan;
    plan.repetitionCount = repetitions;
    plan.resultSuffix = "_Harv_regsvar1lic5";
    for (int32_t i = 0; i < 3; ++i) {
      plan.scenarios.emplace_back().axisName = axisName;
      for (int32_t j = 0; j < repetitions; ++j) {
        // Entries are ordered by scenario, repetition and level, with k starting at -1. With four
        // repetitions and eleven levels that makes 3 * 4 * 12 = 144 entries, one more per
        // repetition than the table has rows.
        for (int32_t k = -1; k < kLevels; ++k) plan.simulations.push_back({i, j, k, 0, 0, management, {}, {}});
      }
    }
    return plan;
  }

  // Writes the block of one scenario to the Nd_lake table. When the file cannot be written, the
  // result holds the writer's message.
  std::optional<std::string> write(int32_t scenario) {
    return testing::writtenInPlace(model->output.outputDirectory, [&](ResultFileSet& files) {
      const SimulationPlan plan = tablePlan();
      return writeFinalOutputTable(grid, scenario, "Nd_lake", plan.resultSuffix, model->output, plan, "Pike", files);
    });
  }
  // A missing file reads as empty text and so gives no lines; tests check the size or use `at`
  // before they rely on a line.
  std::vector<std::string> lines() const {
    return splitLines(readFile(directory.path() / "Pike_final_output_Nd_lake_Harv_regsvar1lic5.txt"));
  }

  TempOutputDirectory directory;
  std::unique_ptr<Model> model = std::make_unique<Model>();
  ResultGrid grid{};
  Management management;
  int32_t repetitions = 4;
  std::string axisName = "Stk_fry";
};

// 34 lines are one header plus three blocks of eleven levels; 15 fields are ten settings, the axis
// cell and four repetitions.
TEST_F(FinalTableTest, ThreeScenariosOfFourRepetitionsGiveThirtyFourLinesOfFifteenFields) {
  repetitions = 4;
  model->output.axisValues = {0.0, 0.05, 0.5, 1.0};
  for (int32_t s = 0; s < 3; ++s) write(s);

  const std::string text = readFile(directory.path() / "Pike_final_output_Nd_lake_Harv_regsvar1lic5.txt");
  // The file is read in binary mode, so a carriage return from text-mode output would still be
  // visible here.
  EXPECT_EQ(text.find('\r'), std::string::npos);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const std::vector<std::string> all = splitLines(text);
  ASSERT_EQ(all.size(), 34u);
  for (const std::string& line : all) {
    SCOPED_TRACE(line);
    ASSERT_FALSE(line.empty());
    // Checked on its own because `splitFields` with `true` drops whatever follows the last comma.
    EXPECT_EQ(line.back(), ',');
    EXPECT_EQ(splitFields(line, true).size(), 15u);
  }
  EXPECT_EQ(all[0],
            "Lic_Nha,Lic_cost,Bag_Limit,Prop_MSL,MSL_cm,USL_cm,YOY_stock_density_Nha,NonYOY_stock_density_Nha,"
            "Habitat_type,Exclude_stk,Stk_fry,Nd_lake_Stk_fry0,Nd_lake_Stk_fry1,Nd_lake_Stk_fry2,Nd_lake_Stk_fry3,");
  // Level 3 of the first block: reals in %g form, integers plain, the fourth axis value.
  EXPECT_EQ(all[4], "5,12.5,7,0.3,36,0,130,0,2,1,1,3000.25,3001.25,3002.25,3003.25,");
  // First row of an appended block: the axis name in the axis cell; then the values shifted by one.
  EXPECT_EQ(all[12], "5,12.5,10,0,0,0,130,0,2,1,Stk_fry,0.25,1.25,2.25,3.25,");
  EXPECT_EQ(splitFields(all[13], true)[10], "0");
  EXPECT_EQ(splitFields(all[16], true)[10], "1");
  EXPECT_EQ(splitFields(all[17], true)[10], "");
}

// With one repetition the driver stores -1 as the axis value; only the axis cell may be empty, so a
// row with an empty axis cell has exactly one pair of adjacent commas, right after field 10.
TEST_F(FinalTableTest, SingleRepetitionLayout) {
  repetitions = 1;
  // The three zeros must not appear: with one repetition only the first axis value is printed, and
  // level 1 of the first block has an empty cell although a second value is stored.
  model->output.axisValues = {-1.0, 0.0, 0.0, 0.0};
  write(0);
  write(1);
  const std::vector<std::string> all = lines();
  ASSERT_EQ(all.size(), 23u);
  EXPECT_TRUE(all[0].ends_with(",Exclude_stk,Stk_fry,Nd_lake_Stk_fry0,")) << all[0];

  struct Expect {
    int line;
    std::string axisCell;
  };
  std::vector<Expect> expected{{1, "-1"}, {12, "Stk_fry"}, {13, "-1"}};
  for (int k = 1; k < kLevels; ++k) expected.push_back({1 + k, ""});
  for (int k = 2; k < kLevels; ++k) expected.push_back({12 + k, ""});
  for (const Expect& e : expected) {
    const std::string& line = all[e.line];
    SCOPED_TRACE(line);
    const std::vector<std::string> fields = splitFields(line, true);
    ASSERT_EQ(fields.size(), 12u);
    EXPECT_EQ(fields[10], e.axisCell);
    const std::string::size_type pair = line.find(",,");
    if (e.axisCell.empty()) {
      // Adding 1 to `npos` wraps to 0, so the first search starts at the beginning of the line.
      // After ten rounds this is the comma that closes the tenth field, where an empty axis cell
      // makes the pair begin.
      std::string::size_type tenthComma = std::string::npos;
      for (int n = 0; n < 10; ++n) tenthComma = line.find(',', tenthComma + 1);
      EXPECT_EQ(pair, tenthComma);
      EXPECT_EQ(line.find(",,", pair + 1), std::string::npos);
    } else {
      EXPECT_EQ(pair, std::string::npos);
    }
  }
}

// Column names are the variable, an underscore, the axis name and the repetition number, so an
// empty axis name leaves "Nd_lake_0" and "Nd_lake_1".
TEST_F(FinalTableTest, EmptyAxisNameLeavesTheHeaderCellEmpty) {
  repetitions = 2;
  axisName.clear();
  write(0);
  const std::string header = lines().at(0);
  EXPECT_TRUE(header.ends_with(",Exclude_stk,,Nd_lake_0,Nd_lake_1,")) << header;
}

TEST_F(FinalTableTest, ScenarioZeroReplacesAndLaterScenariosAppend) {
  repetitions = 2;
  write(0);
  write(1);
  ASSERT_EQ(lines().size(), 23u);
  // A second run starts the file again.
  write(0);
  // One header and eleven rows: the 22 rows of the first run are gone.
  EXPECT_EQ(lines().size(), 12u);
  // An appending block creates a missing file, without a header.
  std::filesystem::remove(directory.path() / "Pike_final_output_Nd_lake_Harv_regsvar1lic5.txt");
  write(2);
  const std::vector<std::string> appended = lines();
  ASSERT_EQ(appended.size(), 11u);
  EXPECT_EQ(splitFields(appended[0], true)[10], "Stk_fry");
}

TEST_F(FinalTableTest, MissingOutputDirectoryWritesNothingAndNamesTheFile) {
  // Joining with an empty last part ends the path with the separator, as the writer expects of an
  // output directory.
  model->output.outputDirectory = (directory.path() / "missing" / "").string();
  CerrCapture cerr;
  // Elements of a braced list are evaluated from left to right, so the replacing write runs before
  // the appending one; both have to report the failure.
  const std::optional<std::string> messages[] = {write(0), write(1)};
  // The directory is not created either, and the writer itself prints nothing.
  EXPECT_TRUE(directory.fileNames().empty());
  EXPECT_EQ(cerr.text(), "");
  for (const std::optional<std::string>& message : messages) {
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find("Pike_final_output_Nd_lake_Harv_regsvar1lic5.txt"), std::string::npos);
  }
}

// Adds the angler groups to the fixture; the single-table settings and the plan are reused
// unchanged.
class ScenarioTablesTest : public FinalTableTest {
 protected:
  // With `mixed` equal to 1 the three groups get names of their own and `single` is ignored;
  // otherwise they share `single`. The names go into the end-of-year snapshot, which is the one
  // `writeAll` hands to the writer.
  void setClasses(int32_t mixed, std::string_view single) {
    management.mixedClasses = mixed;
    std::array<AnglerGroup, kAnglerGroups>& groups = model->population.snapshots[kEndOfYear].groups;
    groups[0].params.className = mixed == 1 ? "Class1" : single;
    groups[1].params.className = mixed == 1 ? "Class2" : single;
    groups[2].params.className = mixed == 1 ? "Class3" : single;
  }
  // Returns the messages of the tables that could not be written, one per file.
  std::vector<std::string> writeAll(int32_t scenario) {
    return testing::writtenInPlace(model->output.outputDirectory, [&](ResultFileSet& files) {
      return writeScenarioTables(scenario, model->output, tablePlan(), "Pike",
                                 model->population.snapshots[kEndOfYear].groups, files);
    });
  }
  // Lake tables pass an empty class name; an angler table has its class directly behind the
  // variable, as in "Pike_final_output_crowdClass1_Harv_regsvar1lic5.txt".
  static std::string fileName(std::string_view variable, std::string_view className) {
    return "Pike_final_output_" + std::string(variable) + std::string(className) + "_Harv_regsvar1lic5.txt";
  }
};

TEST_F(ScenarioTablesTest, WritesTheCatalogueForTheGroupsInUse) {
  // There are 24 lake names and 12 angler names, so one shared class gives 36 files and three
  // classes give 60. Order does not matter here, since both lists are compared sorted.
  const std::vector<std::string> lakeNames{
      "aveL_stk",    "Bd_stocked", "Density_stocked", "Effort",   "TUtility",  "Welfare",
      "Stk_cost",    "Cost_indiv", "Cost_Long_Surv_Ind", "Net_Benefit", "Nd_lake", "Nd_interest",
      "BiomassD",    "Bd_interest", "L2_density",    "Catch_D",  "Harvest_D", "Hook_D",
      "efficiencyN", "Catch_Bd",   "Harvest_Bd",      "Hook_Bd",  "efficiencyB", "Ave_day_catch"};
  const std::vector<std::string> anglerNames{"crowd",      "ave_sz",        "max_sz",      "trophy_catch",
                                             "%wild_catch", "Indiv_util",   "WTP",         "Prob_fish",
                                             "effort_angler", "CPUE_angler", "HPUE_angler", "hookPUE_angler"};
  struct Case {
    int32_t mixed;
    std::vector<std::string> classes;
  };
  for (const Case& c : {Case{0, {"Class2"}}, Case{1, {"Class1", "Class2", "Class3"}}}) {
    SCOPED_TRACE(c.mixed);
    // A new directory per case matters: the 36 files of the first case are also expected in the
    // second, so leftovers would hide a table that was not written.
    TempOutputDirectory fresh;
    model->output.outputDirectory = fresh.withSeparator();
    setClasses(c.mixed, "Class2");
    writeAll(0);
    std::vector<std::string> expected;
    for (const std::string& name : lakeNames) expected.push_back(fileName(name, ""));
    for (const std::string& className : c.classes) {
      for (const std::string& name : anglerNames) expected.push_back(fileName(name, className));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fresh.fileNames(), expected);
  }
}

// Each table prints its own grid: the lake grid of its position and the angler grid of its group.
TEST_F(ScenarioTablesTest, EachTablePrintsItsOwnGrid) {
  repetitions = 1;
  setClasses(1, "");
  // Each grid gets a different number in level 0, repetition 0. Lake grids hold their position,
  // and angler grids hold 100 * (g + 1) + v, so position 9 of the second group is 209.
  for (int v = 0; v < kLakeVariableCount; ++v) model->output.lakeGrids[v][0][0] = v;
  for (int g = 0; g < kAnglerGroups; ++g) {
    for (int v = 0; v < kAnglerVariableCount; ++v) model->output.anglerGrids[g][v][0][0] = 100 * (g + 1) + v;
  }
  writeAll(0);
  auto firstValue = [&](const std::string& name) {
    const std::vector<std::string> rows = splitLines(readFile(directory.path() / name));
    // Row 1 is level 0, just below the header, and field 11 is the only repetition, after ten
    // settings and the axis cell. A file that is absent or has no rows gives "missing" and so a
    // readable failure.
    return rows.size() < 2 ? std::string("missing") : splitFields(rows[1], true).at(11);
  };
  EXPECT_EQ(firstValue(fileName("aveL_stk", "")), "0");
  EXPECT_EQ(firstValue(fileName("efficiencyN", "")), "18");
  EXPECT_EQ(firstValue(fileName("Ave_day_catch", "")), "23");
  EXPECT_EQ(firstValue(fileName("crowd", "Class1")), "100");
  EXPECT_EQ(firstValue(fileName("CPUE_angler", "Class2")), "209");
  EXPECT_EQ(firstValue(fileName("hookPUE_angler", "Class3")), "311");
}

TEST_F(ScenarioTablesTest, MissingOutputDirectoryReportsEveryFileOnceAndGoesOn) {
  setClasses(1, "");
  model->output.outputDirectory = (directory.path() / "missing" / "").string();
  // 24 lake tables plus 3 * 12 angler tables: the first failure does not stop the rest.
  EXPECT_EQ(writeAll(0).size(), 60u);
  EXPECT_TRUE(directory.fileNames().empty());
}

}  // namespace
}  // namespace fennow
