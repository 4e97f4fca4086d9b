// Regulations as a manager states them: the checks that refuse one with a sentence naming the
// field, the lengths in force, and the lever values of a user sweep.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/species.h"
#include "sweep/regulation.h"

namespace fennow {
namespace {

Regulation regulation(std::initializer_list<std::pair<int, double>> fields) {
  Regulation r;
  r.name = "today";
  for (const auto& [field, value] : fields) r.values[static_cast<std::size_t>(field)] = value;
  return r;
}

TEST(Regulation, ABadRegulationIsRefusedWithASentenceNamingTheField) {
  struct Case {
    Regulation regulation;
    std::string words;  // part of the sentence
  };
  const std::vector<Case> cases{
      {regulation({{kFieldMinSize, 60.0}, {kFieldMaxSize, 50.0}}), "max_size_cm is 50, below min_size_cm 60"},
      {regulation({{kFieldBag, -1.0}}), "bag is -1, accepted 0 or more fish per angler and day"},
      {regulation({{kFieldFry, -5.0}}), "fry is -5"},
      {regulation({{kFieldAdults, INFINITY}}), "adults is inf"},
      {regulation({{kFieldLicenceDensity, -0.5}}), "licence_density is -0.5"},
      {regulation({{kFieldStockingInterval, 2.5}}), "stocking_interval_years is 2.5, accepted a whole number"},
      {regulation({{kFieldStockingInterval, 6.0}}), "from 1 to 5"},
      {regulation({{kFieldFry, 100.0}, {kFieldFingerlings, 10.0}}), "fry and fingerlings are both given"},
      {Regulation{}, "has no name"},
  };
  for (const Case& c : cases) {
    const auto problem = regulationProblem(c.regulation);
    ASSERT_TRUE(problem.has_value()) << c.words;
    EXPECT_NE(problem->find(c.words), std::string::npos) << *problem;
    EXPECT_EQ(problem->find('\n'), std::string::npos);
  }
  // A slot of equal ends, a bag of 0 and zero stocking are regulations a lake can have.
  EXPECT_EQ(regulationProblem(regulation({{kFieldMinSize, 50.0}, {kFieldMaxSize, 50.0}, {kFieldBag, 0.0},
                                          {kFieldFry, 0.0}, {kFieldStockingInterval, 5.0}})),
            std::nullopt);
}

TEST(Regulation, AListIsRefusedWhenItCannotRun) {
  std::vector<Regulation> two{regulation({}), regulation({})};
  EXPECT_NE(regulationListProblem(two, 0)->find("'today' is given twice"), std::string::npos);
  two[1].name = "proposal";
  EXPECT_EQ(regulationListProblem(two, 1), std::nullopt);
  EXPECT_NE(regulationListProblem(two, 2)->find("status quo"), std::string::npos);
  EXPECT_NE(regulationListProblem({}, 0)->find("no regulation"), std::string::npos);
  const std::vector<double> many(51, 1.0);
  std::vector<double> values(51);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i);
  const auto cells = gridRegulations(Regulation{}, kFieldMinSize, values, kFieldBag, values);
  EXPECT_EQ(cells.size(), 51u * 51u);
  EXPECT_NE(regulationListProblem(cells, 0)->find("accepted at most 2500"), std::string::npos);
  EXPECT_EQ(cells[52].name, "min_size_cm=1, bag=1");
}

// A length in force is its fraction of the maximum length times that length: for every level length
// of a minimum-size sweep it is exactly the length given.
TEST(Regulation, LengthsInForceAreTheLengthsGiven) {
  for (const SpeciesBiology& species : kSpeciesTable) {
    const double L = species.lengthMax;
    for (int k = 0; k <= 10; ++k) {
      const double levelFraction = ((L / L - 0.0 / L) * k) / 10 + 0.0 / L;
      const double cm = levelFraction * L;
      EXPECT_EQ(L * lengthFraction(cm, L), L * levelFraction) << species.name << " level " << k;
    }
    // Not every length is a product of L with a double; the nearest one is then in force.
    for (double cm : {0.0, 12.5, 45.0, 50.4, 80.0, 2 * L}) EXPECT_DOUBLE_EQ(L * lengthFraction(cm, L), cm) << cm;
  }
}

TEST(Regulation, LeverValuesFromARangeOrAList) {
  struct Case {
    std::string text;
    std::vector<double> values;
  };
  for (const Case& c : {Case{"30:70:5", {30, 35, 40, 45, 50, 55, 60, 65, 70}}, Case{"0:5:1", {0, 1, 2, 3, 4, 5}},
                        Case{"10:0:-2.5", {10, 7.5, 5, 2.5, 0}}, Case{"0:0.3:0.1", {0, 0.1, 0.2, 0.30000000000000004}},
                        Case{"45", {45}}, Case{"30, 45,60", {30, 45, 60}}, Case{"1:2:5", {1}}}) {
    std::string problem;
    const auto values = parseLeverValues(c.text, problem);
    ASSERT_TRUE(values.has_value()) << c.text << ": " << problem;
    EXPECT_EQ(*values, c.values) << c.text;
  }
  for (const std::string text : {"30:70", "30:70:0", "70:30:5", "a,b", "30,,40", "", "0:100000:1"}) {
    std::string problem;
    EXPECT_FALSE(parseLeverValues(text, problem).has_value()) << text;
    EXPECT_FALSE(problem.empty()) << text;
  }
}

}  // namespace
}  // namespace fennow
