// Ensembles through the engine interface: a description without spread gives the evaluation's values
// in every draw, the summaries and targets read the draws, and a bad description or target is
// refused with a sentence naming it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fennow/engine.h"

namespace {

// Runs ensembles through the engine's C interface and compares their tables with a plain
// evaluation of the same two regulations. Each test builds its own engine, and the unique_ptr
// frees it at the end of the scope, so tables are read while it lives. Results are located by
// column label and compared bit for bit. Refusals are checked through the return code and the
// sentence that comes with it.
struct EngineFree {
  void operator()(fennow_engine* engine) const { fennow_engine_free(engine); }
};
using Engine = std::unique_ptr<fennow_engine, EngineFree>;

// Comparing bytes is stricter than ==: 0.0 and -0.0 differ, while a NaN equals a NaN with the same
// bits.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

int column(const fennow_table& table, const std::string& label) {
  for (int32_t c = 0; c < table.columns; ++c) {
    if (label == table.column_labels[c]) return c;
  }
  ADD_FAILURE() << "no column " << label;
  return 0;
}

// Positions in the list are the regulation numbers used below: 0 is "today" and 1 is "slot", the
// one with both a lower and an upper size limit.
struct Regulations {
  std::vector<fennow_regulation> list;
  Regulations() {
    for (const char* name : {"today", "slot"}) {
      fennow_regulation r;
      fennow_regulation_init(&r, name);
      list.push_back(r);
    }
    list[0].min_size_cm = 45.0;
    list[0].bag = 3.0;
    list[1].min_size_cm = 50.0;
    list[1].max_size_cm = 80.0;
  }
};

TEST(EnsembleApi, DrawsWithoutSpreadHoldTheEvaluationsValuesAndTheSummariesReadThem) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  settings.threads = 2;
  Regulations regulations;
  Engine engine(fennow_engine_new(nullptr));
  ASSERT_EQ(fennow_engine_evaluate(engine.get(), &settings, regulations.list.data(), 2, 0), FENNOW_OK);
  fennow_table evaluation;
  ASSERT_EQ(fennow_engine_evaluation_table(engine.get(), &evaluation), FENNOW_OK);
  // Copied so that the comparison does not depend on the table's memory after the ensemble has run
  // on the same engine.
  const std::vector<double> evaluated(evaluation.values, evaluation.values + evaluation.rows * evaluation.columns);
  const int evaluatedColumns = evaluation.columns;

  fennow_ensemble ensemble;
  fennow_ensemble_init(&ensemble);
  EXPECT_EQ(ensemble.draws, 48);
  ensemble.draws = 3;
  // A cv of 0 gives the distribution no width, so each draw has the central catchability and must
  // reproduce the evaluation.
  ensemble.uncertainty = R"({"angling.catchability": {"dist": "normal", "cv": 0}})";
  ASSERT_EQ(fennow_engine_ensemble(engine.get(), &settings, &ensemble, regulations.list.data(), 2, 0), FENNOW_OK)
      << fennow_engine_error(engine.get());
  EXPECT_EQ(fennow_engine_ensemble_count(engine.get()), 2);
  EXPECT_STREQ(fennow_engine_ensemble_name(engine.get(), 1), "slot");
  EXPECT_EQ(fennow_engine_ensemble_problem_count(engine.get()), 0);

  fennow_table draws;
  ASSERT_EQ(fennow_engine_ensemble_draws(engine.get(), &draws), FENNOW_OK);
  ASSERT_EQ(draws.rows, 6);
  // The values follow the drawn field, in the evaluation table's order of output variables.
  const int value = column(draws, "angling.catchability") + 1;
  const int first = column(evaluation, draws.column_labels[value]);
  // Both tables must have equally many columns from here to their end; otherwise the offset c -
  // value below would pair different variables or leave the row.
  EXPECT_EQ(evaluation.columns - first, draws.columns - value);
  for (int32_t row = 0; row < draws.rows; ++row) {
    const double* line = draws.values + row * draws.columns;
    // The regulations alternate within a draw: row 3 gives 3 / 2 + 1 = draw 2 and 3 % 2 =
    // regulation 1.
    EXPECT_EQ(line[0], row / 2 + 1);  // draw
    EXPECT_EQ(line[1], row % 2);      // regulation
    for (int32_t c = value; c < draws.columns; ++c) {
      const double expected = evaluated[static_cast<std::size_t>((row % 2) * evaluatedColumns + first + (c - value))];
      ASSERT_TRUE(sameBits(line[c], expected)) << draws.column_labels[c];
    }
  }

  fennow_table summary;
  ASSERT_EQ(fennow_engine_ensemble_summary(engine.get(), &summary), FENNOW_OK);
  EXPECT_EQ(summary.rows, 2 * fennow_ensemble_statistic_count());
  EXPECT_STREQ(fennow_ensemble_statistic(4), "q50");
  const int ratio = column(summary, "B_B0");
  // Row 4 is read as the q50 of regulation 0, which relies on a regulation's statistics lying in
  // adjacent rows. The three draws are identical, so their median is the value in the first row of
  // the draws.
  const double median = summary.values[4 * summary.columns + ratio];
  EXPECT_TRUE(sameBits(median, draws.values[column(draws, "B_B0")]));

  // -1 cannot be a probability, so the check of the first entry fails if the call leaves it
  // unwritten.
  double probabilities[2] = {-1.0, -1.0};
  char message[300] = "";
  ASSERT_EQ(fennow_engine_ensemble_target(engine.get(), "B_B0 >= 0", probabilities, 2, message, sizeof message),
            FENNOW_OK) << message;
  EXPECT_EQ(probabilities[0], 1.0);
  // The name ends in the letter O instead of a zero, so it matches no result and the message has
  // to quote it.
  EXPECT_EQ(fennow_engine_ensemble_target(engine.get(), "B_BO >= 0.4", probabilities, 2, message, sizeof message),
            FENNOW_E_SETTING);
  EXPECT_NE(std::string(message).find("'B_BO', which is not a result"), std::string::npos) << message;

  fennow_table convergence;
  ASSERT_EQ(fennow_engine_ensemble_convergence(engine.get(), 0, "B_B0", &convergence), FENNOW_OK);
  EXPECT_EQ(convergence.rows, 3);
}

TEST(EnsembleApi, KeepsARegulationsTrajectoryWhoseCentralRunIsTheEvaluations) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  settings.threads = 2;
  settings.trajectories = 1;
  Regulations regulations;
  Engine engine(fennow_engine_new(nullptr));
  ASSERT_EQ(fennow_engine_evaluate(engine.get(), &settings, regulations.list.data(), 2, 0), FENNOW_OK);
  fennow_table evaluated;
  ASSERT_EQ(fennow_engine_evaluation_trajectory(engine.get(), 1, &evaluated), FENNOW_OK);

  // Has to come before the ensemble run that is to keep the trajectory; 1 is the regulation whose
  // evaluation trajectory was read above.
  ASSERT_EQ(fennow_engine_ensemble_keep_trajectory(engine.get(), 1), FENNOW_OK);
  fennow_ensemble ensemble;
  fennow_ensemble_init(&ensemble);
  ensemble.draws = 4;
  ensemble.uncertainty = R"({"recruitment": {"sd": 0.4, "autocorrelation": 0}})";
  ASSERT_EQ(fennow_engine_ensemble(engine.get(), &settings, &ensemble, regulations.list.data(), 2, 0), FENNOW_OK)
      << fennow_engine_error(engine.get());
  fennow_table central;
  fennow_table median;
  ASSERT_EQ(fennow_engine_ensemble_trajectory(engine.get(), -1, &central), FENNOW_OK);
  ASSERT_EQ(fennow_engine_ensemble_trajectory(engine.get(), 4, &median), FENNOW_OK);
  ASSERT_EQ(central.rows * central.columns, evaluated.rows * evaluated.columns);
  for (int32_t i = 0; i < central.rows * central.columns; ++i) {
    // Two NaN values count as equal even if their sign or payload differs, which sameBits alone
    // would reject.
    ASSERT_TRUE(sameBits(central.values[i], evaluated.values[i]) ||
                (std::isnan(central.values[i]) && std::isnan(evaluated.values[i])))
        << "value " << i;
  }
  // The deviations start in the first angling year: the burn-in is every draw's own.
  const int biomass = column(central, "BiomassD");
  // With year 1 in row 0, year y lies in row y - 1, so this is the row of the year before angling
  // starts.
  EXPECT_TRUE(sameBits(median.values[(FENNOW_FIRST_ANGLING_YEAR - 2) * median.columns + biomass],
                       central.values[(FENNOW_FIRST_ANGLING_YEAR - 2) * central.columns + biomass]));
  EXPECT_NE(median.values[(FENNOW_SIMULATION_YEARS - 1) * median.columns + biomass],
            central.values[(FENNOW_SIMULATION_YEARS - 1) * central.columns + biomass]);

  // The number 2 is accepted here and refused by the run, whose two regulations are numbered 0 and
  // 1.
  ASSERT_EQ(fennow_engine_ensemble_keep_trajectory(engine.get(), 2), FENNOW_OK);
  EXPECT_EQ(fennow_engine_ensemble(engine.get(), &settings, &ensemble, regulations.list.data(), 2, 0), FENNOW_E_SETTING);
}

TEST(EnsembleApi, RefusesABadDescriptionWithASentenceNamingTheField) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  Regulations regulations;
  Engine engine(fennow_engine_new(nullptr));
  struct Case {
    const char* uncertainty;
    int32_t draws;
    const char* expected;
  };
  // The third case has no uncertainty text at all, yet the sentence expected is about draws: a
  // null description is not what gets refused.
  for (const Case& c : {Case{R"({"biology.growthIncrement": {"dist": "lognormal"}})", 5, "growthIncrement needs cv"},
                        Case{R"({"angling.catchabilty": {"dist": "normal", "cv": 0.1}})", 5, "did you mean 'angling.catchability'"},
                        Case{nullptr, 0, "draws is 0, accepted 1 to 10000"}}) {
    SCOPED_TRACE(c.expected);
    fennow_ensemble ensemble;
    fennow_ensemble_init(&ensemble);
    ensemble.uncertainty = c.uncertainty;
    ensemble.draws = c.draws;
    char message[300] = "";
    EXPECT_EQ(fennow_ensemble_check(&settings, &ensemble, message, sizeof message), FENNOW_E_SETTING);
    EXPECT_NE(std::string(message).find(c.expected), std::string::npos) << message;
    EXPECT_EQ(fennow_engine_ensemble(engine.get(), &settings, &ensemble, regulations.list.data(), 2, 0), FENNOW_E_SETTING);
    EXPECT_NE(std::string(fennow_engine_error(engine.get())).find(c.expected), std::string::npos);
  }
}

}  // namespace
