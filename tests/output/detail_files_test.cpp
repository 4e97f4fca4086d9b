/*
 * Checks the text of the two kinds of detail file, the age summary and the size classes, by
 * writing them from a hand-filled lake state and reading them back. The fixture gives each cohort
 * numbers derived from its origin, age and length group, so expected fields can be worked out by
 * hand. Its write helpers pass scenario, level and repetition on to the writers, and lines() finds
 * the file by the repetition in its name. Scenario and level decide whether a write starts the
 * file or appends, so the order of calls within a test matters.
 */
#include "output/detail_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "output_test_support.h"
#include "written_in_place.h"

namespace fennow {
namespace {

using testing::readFile;
using testing::splitFields;
using testing::splitLines;
using testing::TempOutputDirectory;

// Formats expected numbers with six significant digits, as the files do: 1e6 appears as 1e+06 but
// 2e5 as 200000.
std::string printfG(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

// A Pike lake (maxAge 15) whose records of ages 0..15 hold fish and whose older records keep the
// not-set values, as after a simulation.
class DetailFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    management.lakeLicenceDensity = 5.0;
    management.licenceCost = 12.5;
    LakeHeader& h = state->header;
    h.bagInForce = 10.0;
    h.mslLength = 48.0;
    h.uslLength = 108.0;
    h.aveLStocked = 22.5;
    h.densityStocked = 0.65;
    h.nTotal = 1234.5;
    h.effEggsWild = 1e6;
    h.effEggsStocked = 2e5;
    // Stops at maxAge, which leaves the records of ages 16 to 21 at their defaults of -1; the age
    // summary test depends on them.
    for (int a = 0; a <= species.maxAge; ++a) {
      for (int g = 0; g < kLengthGroups; ++g) {
        fill(state->wild[cohortIndex(a, g)], 0, a, g);
        fill(state->stocked[cohortIndex(a, g)], 1, a, g);
      }
    }
  }

  // Age 3, group 4, wild: N = 5, length 44 and weight 88 give B = 5 * 88 / 1000 = 0.44, L2 = 5 *
  // 44 * 44 = 9680 and fecSize = 5 * 1.5 * 0.5 = 3.75. The stocked twin has one fish more, so
  // swapped records show up in the rows.
  static void fill(Cohort& c, int32_t origin, int a, int g) {
    c.origin = origin;
    c.age = a;
    c.sizeGroup = g;
    c.maturity = a >= 2 ? 1 : 0;
    c.N = 1.0 + g + origin;
    c.length = 10.0 * (a + 1) + g;
    c.weight = 2.0 * c.length;
    c.B = c.N * c.weight / 1000.0;
    c.L2 = c.N * c.length * c.length;
    c.fecIndiv = 0.5 * a;
    c.fecSize = c.N * c.fecIndiv * 0.5;
    c.hMax = 3.0 + 0.1 * g;
  }

  // Built anew for each write, so a test can change directoryText beforehand, as the missing
  // directory test does.
  DetailContext context() const {
    return DetailContext{management, species, "_Harv_regsvar0lic5", directoryText};
  }
  // Returns the error message when the write fails; the missing directory test reads it.
  std::optional<std::string> writeAgeSummary(int32_t origin, int32_t scenario, int32_t level,
                                             int32_t repetition = 0) {
    return testing::writtenInPlace(directoryText, [&](ResultFileSet& files) {
      return writeAgeSummaryFile(origin, 150, *state, scenario, level, repetition,
                                 origin == 0 ? "Wild_N_L_EndYr" : "Stocked_N_L_EndYr", context(), files);
    });
  }
  std::optional<std::string> writeSizeClasses(int32_t scenario, int32_t level, int32_t repetition = 0) {
    return testing::writtenInPlace(directoryText, [&](ResultFileSet& files) {
      return writeSizeClassFile(*state, 150, scenario, level, repetition, "Size_classes_EndYr", context(), files);
    });
  }
  std::vector<std::string> lines(const std::string& detailName, int32_t repetition = 0) const {
    return splitLines(readFile(directory.path() / ("Pike_final_output_" + detailName + "_Harv_regsvar0lic5_line" +
                                                   std::to_string(repetition) + ".txt")));
  }

  TempOutputDirectory directory;
  std::string directoryText = directory.withSeparator();
  Management management;
  SpeciesBiology species = kSpeciesTable[0];
  std::unique_ptr<LakeState> state = std::make_unique<LakeState>();
};

TEST_F(DetailFileTest, HeadersNameEveryColumnWithoutATrailingComma) {
  // The file names and expected rows contain Pike, so the test stops here if the first entry of
  // the species table is another one.
  ASSERT_EQ(species.name, "Pike");
  writeAgeSummary(0, 0, 0);
  writeSizeClasses(0, 0);
  const std::string common =
      "T,Lic (#/ha),Lic cost,Bag_limit (cm),MSL (cm),USL (cm),ave_L_stocked (cm),density_stocked (#/ha),"
      "Nd_lake,species,";
  std::string ageHeader = common + "stock_ID,fec_adjusted";
  for (int a = 0; a < kAges; ++a) ageHeader += ",N_age" + std::to_string(a);
  for (int a = 0; a < kAges; ++a) ageHeader += ",aveL_age" + std::to_string(a);
  const std::string sizeHeader =
      common +
      "age,size,stock_ID,N wild (#),B wild (kg),L2 wild (cm2),h_max (cm),fec_size wild (eggs),length wild (cm),"
      "weight wild (g),maturity wild,fec_indiv wild (eggs),stock_ID,N stocked (#),B stocked (kg),"
      "L2 stocked (cm2),h_max (cm),fec_size stocked (eggs),length stocked (cm),weight stocked (g),"
      "maturity stocked,fec_indiv stocked (eggs)";

  const std::vector<std::string> age = lines("Wild_N_L_EndYr");
  ASSERT_EQ(age.size(), 2u);
  EXPECT_EQ(age[0], ageHeader);
  // 10 common columns, stock_ID and fec_adjusted, then 22 ages twice: N from field 12 and mean
  // length from field 34.
  EXPECT_EQ(splitFields(age[0], false).size(), 56u);
  EXPECT_EQ(splitFields(age[1], false).size(), 56u);

  const std::vector<std::string> size = lines("Size_classes_EndYr");
  ASSERT_FALSE(size.empty());
  EXPECT_EQ(size[0], sizeHeader);
  // 10 common columns, age and size, then ten columns for the wild record from field 12 and ten
  // for the stocked one from field 22.
  EXPECT_EQ(splitFields(size[0], false).size(), 32u);
}

TEST_F(DetailFileTest, SizeClassRowsCoverAgesUpToMaxAgeAgeMajor) {
  writeSizeClasses(0, 0);
  const std::vector<std::string> all = lines("Size_classes_EndYr");
  // One header, then 16 ages (0 to 15) times 11 length groups.
  ASSERT_EQ(all.size(), 1u + 176u);
  for (std::size_t row = 0; row < 176; ++row) {
    const std::vector<std::string> fields = splitFields(all[row + 1], false);
    ASSERT_EQ(fields.size(), 32u) << all[row + 1];
    // The group runs fastest: row 37 is age 37 / 11 = 3 and group 37 % 11 = 4.
    EXPECT_EQ(fields[10], std::to_string(row / 11));
    EXPECT_EQ(fields[11], std::to_string(row % 11));
    EXPECT_EQ(fields[12], "0");  // origin of the wild record
    EXPECT_EQ(fields[22], "1");  // origin of the stocked record
  }
  // Age 3, group 4: the lake values, then both records' columns in their fixed order.
  EXPECT_EQ(all[1 + 3 * 11 + 4],
            "150,5,12.5,10,48,108,22.5,0.65,1234.5,Pike,3,4,"
            "0,5,0.44,9680,3.4,3.75,44,88,1,1.5,"
            "1,6,0.528,11616,3.4,4.5,44,88,1,1.5");
}

TEST_F(DetailFileTest, CohortColumnsAreTenCommaSeparatedValues) {
  Cohort c;
  c.origin = 1;
  c.N = 0.5;
  c.B = 1e-05;
  c.L2 = 2e+06;
  c.hMax = 3.25;
  c.fecSize = 100000.0;
  c.length = 44.0;
  c.weight = 123456789.0;
  c.maturity = 0;
  c.fecIndiv = -1.0;
  // The initial x shows that the columns are appended to the string and that no comma comes before
  // the first.
  std::string out = "x";
  writeCohortColumns(out, c);
  EXPECT_EQ(out, "x1,0.5,1e-05,2e+06,3.25,100000,44,1.23457e+08,0,-1");
}

TEST_F(DetailFileTest, AgeSummarySumsEveryStoredAge) {
  // Age 0 of the wild fish is empty: 0 fish and a mean length of 0/0.
  for (int g = 0; g < kLengthGroups; ++g) state->wild[cohortIndex(0, g)].N = 0.0;
  // Age 1 shows the summation order g = 0..10: 1 + 1e16 rounds back to 1e16, so the sum is 0 (in any
  // other order the 1 would survive).
  for (int g = 0; g < kLengthGroups; ++g) state->wild[cohortIndex(1, g)].N = 0.0;
  state->wild[cohortIndex(1, 0)].N = 1.0;
  state->wild[cohortIndex(1, 1)].N = 1e16;
  state->wild[cohortIndex(1, 2)].N = -1e16;
  writeAgeSummary(0, 0, 0);
  // Level 1 instead of 0, so this write appends although no file exists yet.
  writeAgeSummary(1, 0, 1);

  const std::vector<std::string> all = lines("Wild_N_L_EndYr");
  ASSERT_EQ(all.size(), 2u);
  const std::vector<std::string> wild = splitFields(all[1], false);
  ASSERT_EQ(wild.size(), 56u);
  EXPECT_EQ(std::vector<std::string>(wild.begin(), wild.begin() + 12),
            (std::vector<std::string>{"150", "5", "12.5", "10", "48", "108", "22.5", "0.65", "1234.5", "Pike",
                                      "wild", "1e+06"}));
  // volatile keeps the compiler from folding 0/0, so the expected text comes from a division at
  // run time, including the sign some C libraries print for NaN.
  volatile double zero = 0.0;
  EXPECT_EQ(wild[12], "0");
  EXPECT_EQ(wild[34], printfG(zero / zero));
  EXPECT_EQ(wild[13], "0");
  // Age 2: N = 1..11 with lengths 30..40; the mean weighs each length by its number.
  double n = 0.0;
  double nLength = 0.0;
  for (int g = 0; g < kLengthGroups; ++g) {
    n += 1.0 + g;
    nLength += (1.0 + g) * (30.0 + g);
  }
  // The numbers add up to 66 and the weighted lengths to 2420, a mean of 36.6667; an unweighted
  // mean would be 35.
  EXPECT_EQ(wild[14], printfG(n));
  EXPECT_EQ(wild[36], printfG(nLength / n));
  // Ages 16..21 are not maintained: eleven records of N = -1 and length = -1.
  for (int a = 16; a < kAges; ++a) {
    SCOPED_TRACE(a);
    // The mean is a quotient of sums: eleven products (-1)(-1) give 11, and 11 / -11 = -1.
    EXPECT_EQ(wild[12 + a], "-11");
    EXPECT_EQ(wild[34 + a], "-1");
  }

  const std::vector<std::string> stocked = splitFields(lines("Stocked_N_L_EndYr").at(0), false);
  ASSERT_EQ(stocked.size(), 56u);  // level 1 appends to a missing file: no header
  EXPECT_EQ(stocked[10], "stocked");
  EXPECT_EQ(stocked[11], "200000");
  // Stocked age 0 holds 2 to 12 fish in its eleven groups, together 77.
  EXPECT_EQ(stocked[12], "77");
}

TEST_F(DetailFileTest, FileStartsAtTheFirstLevelOfTheFirstScenarioOnly) {
  writeSizeClasses(0, 0, 2);
  writeSizeClasses(0, 1, 2);
  writeSizeClasses(1, 0, 2);  // a later scenario's first level appends
  // One header and three blocks of 176 rows, 529 lines: a later level and a later scenario both
  // append without repeating the header.
  EXPECT_EQ(lines("Size_classes_EndYr", 2).size(), 1u + 3u * 176u);
  writeAgeSummary(0, 0, 0, 2);
  writeAgeSummary(0, 1, 0, 2);
  EXPECT_EQ(lines("Wild_N_L_EndYr", 2).size(), 3u);

  // The next run replaces the files.
  writeSizeClasses(0, 0, 2);
  writeAgeSummary(0, 0, 0, 2);
  // Back to one header and one block, so scenario 0 at level 0 discards what the file held before.
  EXPECT_EQ(lines("Size_classes_EndYr", 2).size(), 177u);
  EXPECT_EQ(lines("Wild_N_L_EndYr", 2).size(), 2u);
  EXPECT_EQ(directory.fileNames(),
            (std::vector<std::string>{"Pike_final_output_Size_classes_EndYr_Harv_regsvar0lic5_line2.txt",
                                      "Pike_final_output_Wild_N_L_EndYr_Harv_regsvar0lic5_line2.txt"}));
  const std::string text = readFile(directory.path() / directory.fileNames()[0]);
  // Lines end in a bare newline, and the last line has one too.
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
}

TEST_F(DetailFileTest, MissingOutputDirectoryWritesNothingAndNamesTheFile) {
  directoryText = (directory.path() / "missing" / "").string();
  // One write would start a file and the other, at level 3, would append, so both ways of opening
  // are tried on the missing directory.
  const std::optional<std::string> messages[] = {writeAgeSummary(0, 0, 0), writeSizeClasses(0, 3)};
  EXPECT_TRUE(directory.fileNames().empty());
  ASSERT_TRUE(messages[0].has_value() && messages[1].has_value());
  EXPECT_NE(messages[0]->find("Pike_final_output_Wild_N_L_EndYr_Harv_regsvar0lic5_line0.txt"), std::string::npos);
  EXPECT_NE(messages[1]->find("Pike_final_output_Size_classes_EndYr_Harv_regsvar0lic5_line0.txt"),
            std::string::npos);
}

}  // namespace
}  // namespace fennow
