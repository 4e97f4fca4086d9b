// Ensembles of a scenario type's sweep through the engine interface: without spread a draw is the
// sweep itself, bit for bit; a draw's parameters and recruitment deviations reach every simulation of
// the sweep; thread counts change no bit; progress counts level simulations and a cancel leaves nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fennow/engine.h"

namespace {

// Drives ensemble sweeps through the C interface and compares their tables, trajectories, progress
// calls and refusals with what a plain sweep or simple counting predicts. A test fills settings
// and an ensemble with the init functions, changes a few fields, runs on an engine it owns and
// reads the tables through small lookup helpers. The central table has one row per level
// simulation, and the draws table repeats that block once per draw; the index arithmetic rests on
// this layout. Where a plain run is the yardstick, it comes first on the same engine.
struct EngineFree {
  void operator()(fennow_engine* engine) const { fennow_engine_free(engine); }
};
using Engine = std::unique_ptr<fennow_engine, EngineFree>;

// Compares bytes because == would call a NaN unequal to itself and 0.0 equal to -0.0. NaNs match
// only if their bits do, so some callers also accept any pair of NaNs.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

int column(const fennow_table& table, const std::string& label) {
  for (int32_t c = 0; c < table.columns; ++c) {
    if (label == table.column_labels[c]) return c;
  }
  return -1;
}

// Values lie row after row, so row 2 of a 10-column table starts at index 20. A missing label
// fails the test and gives NaN instead of a read outside the row; an ASSERT would need a void
// function. The row is not checked, so the caller keeps it below table.rows.
double at(const fennow_table& table, int32_t row, const std::string& label) {
  const int c = column(table, label);
  EXPECT_GE(c, 0) << "no column " << label;
  return c < 0 ? std::nan("") : table.values[row * table.columns + c];
}

// Copies the values, so they can be compared after a later run on the same engine. The cast comes
// before the multiplication, which makes the product a std::size_t.
std::vector<double> valuesOf(const fennow_table& table) {
  return {table.values, table.values + static_cast<std::size_t>(table.rows) * table.columns};
}

// Names uncertain quantities but gives them zero spread, so a draw has nothing to set it apart
// from the plain sweep. The autocorrelation stays at 0.5 and has to be without effect when sd is
// 0.
constexpr const char* kNoSpread =
    R"({"biology.growthIncrement": {"dist": "lognormal", "cv": 0}, "recruitment": {"sd": 0, "autocorrelation": 0.5}})";
constexpr const char* kSpread =
    R"({"biology.growthIncrement": {"dist": "lognormal", "cv": 0.1},
        "angling.catchability": {"dist": "uniform", "lower": 0.0005, "upper": 0.002},
        "recruitment": {"sd": 0.3, "autocorrelation": 0.5}})";

// The plain sweep runs first and its tables, indicators and axes are read after the ensemble has
// run on the same engine, so the ensemble has to leave them in place.
TEST(SweepEnsembleApi, OneDrawWithoutSpreadIsTheSweepBitForBit) {
  struct Case {
    int32_t scenarioType;
    int32_t speciesCode;
    int32_t classMix;
  };
  // A sweep without repetitions, one with adult stocking as the axis (its axis values come from the
  // level simulations), a stocked-only lake (its unfished reference is simulated per stocking) and a
  // mix of angler classes.
  for (const Case c : {Case{0, 5, 0}, Case{1, 5, 0}, Case{7, 11, 0}, Case{3, 5, 1}}) {
    SCOPED_TRACE("scenario type " + std::to_string(c.scenarioType) + ", species " + std::to_string(c.speciesCode));
    fennow_settings settings;
    fennow_settings_init(&settings);
    settings.scenario_type = c.scenarioType;
    settings.species_code = c.speciesCode;
    if (c.classMix != 0) {
      settings.class_mix = 1;
      settings.class_percent[0] = 50;
      settings.class_percent[1] = 30;
      settings.class_percent[2] = 20;
    }
    settings.threads = 3;
    Engine engine(fennow_engine_new(nullptr));
    ASSERT_EQ(fennow_engine_run(engine.get(), &settings), FENNOW_OK) << fennow_engine_error(engine.get());
    fennow_plan_info plan;
    ASSERT_EQ(fennow_plan(c.scenarioType, &plan), FENNOW_OK);

    fennow_ensemble ensemble;
    fennow_ensemble_init(&ensemble);
    ensemble.draws = 1;
    ensemble.uncertainty = kNoSpread;
    ASSERT_EQ(fennow_engine_ensemble_sweep(engine.get(), &settings, &ensemble), FENNOW_OK)
        << fennow_engine_error(engine.get());
    EXPECT_EQ(fennow_engine_ensemble_scenario_type(engine.get()), c.scenarioType);
    ASSERT_EQ(fennow_engine_ensemble_count(engine.get()), plan.level_simulations);
    fennow_table central;
    fennow_table draws;
    fennow_table median;
    ASSERT_EQ(fennow_engine_ensemble_central(engine.get(), &central), FENNOW_OK);
    ASSERT_EQ(fennow_engine_ensemble_draws(engine.get(), &draws), FENNOW_OK);
    ASSERT_EQ(fennow_engine_ensemble_summary(engine.get(), &median), FENNOW_OK);
    ASSERT_EQ(central.rows, plan.level_simulations);
    ASSERT_EQ(draws.rows, plan.level_simulations);

    int32_t compared = 0;
    for (int32_t t = 0; t < fennow_engine_table_count(engine.get()); ++t) {
      fennow_table table;
      ASSERT_EQ(fennow_engine_table(engine.get(), t, &table), FENNOW_OK);
      for (int32_t row = 0; row < central.rows; ++row) {
        const auto scenario = static_cast<int32_t>(at(central, row, "scenario"));
        const auto repetition = static_cast<int32_t>(at(central, row, "repetition"));
        const auto level = static_cast<int32_t>(at(central, row, "level"));
        // Levels run fastest, then repetitions, then scenarios. With 11 levels and 3 repetitions,
        // scenario 1, repetition 2, level 4 is row (1 * 3 + 2) * 11 + 4 = 59.
        ASSERT_EQ(row, (scenario * plan.repetitions + repetition) * FENNOW_LEVELS + level);
        // An output table has one row per scenario and level, with the repetitions side by side
        // after the settings columns, whereas the ensemble gives each repetition rows of its own.
        const double expected =
            table.values[(scenario * FENNOW_LEVELS + level) * table.columns + fennow_settings_column_count() + repetition];
        ASSERT_TRUE(sameBits(at(central, row, table.label), expected)) << table.label << " row " << row;
        ASSERT_TRUE(sameBits(at(draws, row, table.label), expected)) << table.label << " row " << row;
        // A value that is not finite in every draw has no median.
        const double q50 = at(median, row * 8 + 4, table.label);
        // The summary has eight statistic rows per level simulation and the median is the fifth,
        // so that of row 2 is at 2 * 8 + 4 = 20. With a single draw the median is that draw's
        // value.
        ASSERT_TRUE(std::isfinite(expected) ? sameBits(q50, expected) : std::isnan(q50)) << table.label << " row " << row;
        ++compared;
      }
    }
    EXPECT_EQ(compared, fennow_engine_table_count(engine.get()) * plan.level_simulations);

    // The reference indicators and the settings columns of the last repetition are the sweep's too.
    const char* indicators[] = {"B0", "E0", "B", "E", "B_B0", "E_E0"};
    for (int32_t row = 0; row < central.rows; ++row) {
      const auto scenario = static_cast<int32_t>(at(central, row, "scenario"));
      const auto repetition = static_cast<int32_t>(at(central, row, "repetition"));
      const auto level = static_cast<int32_t>(at(central, row, "level"));
      fennow_indicators expected;
      ASSERT_EQ(fennow_engine_indicators(engine.get(), scenario, repetition, level, &expected), FENNOW_OK);
      // In the order of the labels in indicators, since the loop below pairs the two arrays by
      // position.
      const double values[] = {expected.unfished_biomass, expected.unfished_eggs, expected.biomass,
                               expected.eggs,             expected.biomass_ratio, expected.egg_ratio};
      for (int i = 0; i < 6; ++i) EXPECT_TRUE(sameBits(at(draws, row, indicators[i]), values[i])) << indicators[i];
      fennow_axis axis;
      ASSERT_EQ(fennow_engine_axis(engine.get(), scenario, &axis), FENNOW_OK);
      EXPECT_TRUE(sameBits(at(central, row, "axis"), axis.values[repetition])) << "row " << row;
      // The output table has a single set of settings columns for all repetitions of a scenario
      // and level, so the rows of earlier repetitions have nothing there to be compared with.
      if (repetition != plan.repetitions - 1) continue;
      fennow_table table;
      ASSERT_EQ(fennow_engine_table(engine.get(), 0, &table), FENNOW_OK);
      for (int32_t s = 0; s < fennow_settings_column_count(); ++s) {
        const double shown = table.values[(scenario * FENNOW_LEVELS + level) * table.columns + s];
        EXPECT_TRUE(sameBits(at(central, row, fennow_settings_column_label(s)), shown))
            << fennow_settings_column_label(s) << " row " << row;
      }
    }
  }
}

// The seed and the uncertainty stay the same over three runs, so the thread setting is the one
// input that changes. The checks on B0 then read the draws of the last run.
TEST(SweepEnsembleApi, ADrawReachesEverySimulationOfTheSweepAndThreadsChangeNoBit) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  fennow_ensemble ensemble;
  fennow_ensemble_init(&ensemble);
  ensemble.draws = 5;
  ensemble.seed = 7;
  ensemble.uncertainty = kSpread;
  Engine engine(fennow_engine_new(nullptr));
  std::vector<std::vector<double>> tables;
  for (int32_t threads : {1, 4, 0}) {
    settings.threads = threads;
    ASSERT_EQ(fennow_engine_ensemble_sweep(engine.get(), &settings, &ensemble), FENNOW_OK)
        << fennow_engine_error(engine.get());
    fennow_table draws;
    fennow_table summary;
    ASSERT_EQ(fennow_engine_ensemble_draws(engine.get(), &draws), FENNOW_OK);
    ASSERT_EQ(fennow_engine_ensemble_summary(engine.get(), &summary), FENNOW_OK);
    // Copied before the next pass runs on the same engine; the summary is appended so that one
    // loop compares both tables.
    tables.push_back(valuesOf(draws));
    std::vector<double> s = valuesOf(summary);
    tables.back().insert(tables.back().end(), s.begin(), s.end());
  }
  for (std::size_t t = 1; t < tables.size(); ++t) {
    ASSERT_EQ(tables[t].size(), tables[0].size());
    for (std::size_t i = 0; i < tables[0].size(); ++i) {
      ASSERT_TRUE(sameBits(tables[t][i], tables[0][i]) || (std::isnan(tables[t][i]) && std::isnan(tables[0][i])))
          << "value " << i << " at thread setting " << t;
    }
  }

  fennow_table draws;
  fennow_table central;
  ASSERT_EQ(fennow_engine_ensemble_draws(engine.get(), &draws), FENNOW_OK);
  ASSERT_EQ(fennow_engine_ensemble_central(engine.get(), &central), FENNOW_OK);
  ASSERT_EQ(fennow_engine_ensemble_problem_count(engine.get()), 0);
  const int32_t rows = central.rows;
  for (int32_t d = 0; d < ensemble.draws; ++d) {
    SCOPED_TRACE("draw " + std::to_string(d + 1));
    // The drawn growth gives every level of the draw one unfished lake, another than the central one's.
    const double b0 = at(draws, d * rows, "B0");
    EXPECT_NE(b0, at(central, 0, "B0"));
    for (int32_t row = 1; row < rows; ++row) EXPECT_TRUE(sameBits(at(draws, d * rows + row, "B0"), b0));
    // Neighbouring draws have to differ as well: the check against the central run would also pass
    // if all draws shared one growth value.
    if (d > 0) {
      EXPECT_NE(b0, at(draws, (d - 1) * rows, "B0"));
    }
  }
}

// Takes the rows whose WTPGeneric is exactly 0 in the central table and expects exactly 0 in the
// same rows of each draw. If the baseline lacked the draw's deviations, it would no longer match
// those levels and the difference would show.
TEST(SweepEnsembleApi, TheBaselineHasTheDrawsRecruitmentDeviationsToo) {
  // With recruitment deviations alone, the level of the sweep that is the baseline's management is
  // worth nothing more or less to the anglers than the baseline, as in the run without uncertainty.
  fennow_settings settings;
  fennow_settings_init(&settings);
  settings.threads = 2;
  fennow_ensemble ensemble;
  fennow_ensemble_init(&ensemble);
  ensemble.draws = 3;
  ensemble.uncertainty = R"({"recruitment": {"sd": 0.5, "autocorrelation": 0.3}})";
  Engine engine(fennow_engine_new(nullptr));
  ASSERT_EQ(fennow_engine_ensemble_sweep(engine.get(), &settings, &ensemble), FENNOW_OK)
      << fennow_engine_error(engine.get());
  fennow_table central;
  fennow_table draws;
  ASSERT_EQ(fennow_engine_ensemble_central(engine.get(), &central), FENNOW_OK);
  ASSERT_EQ(fennow_engine_ensemble_draws(engine.get(), &draws), FENNOW_OK);
  int32_t baselineLevels = 0;
  for (int32_t row = 0; row < central.rows; ++row) {
    if (at(central, row, "WTPGeneric") != 0.0) continue;
    ++baselineLevels;
    for (int32_t d = 0; d < ensemble.draws; ++d) {
      EXPECT_EQ(at(draws, d * central.rows + row, "WTPGeneric"), 0.0) << "row " << row << ", draw " << d + 1;
      // The zero above would also hold if the deviations reached neither simulation; a changed
      // biomass rules that out.
      EXPECT_NE(at(draws, d * central.rows + row, "BiomassD"), at(central, row, "BiomassD"));
    }
  }
  // With no such row the loop would check nothing and still pass.
  EXPECT_GT(baselineLevels, 0);
}

TEST(SweepEnsembleApi, ProgressCountsLevelSimulationsAndACancelLeavesNoEnsemble) {
  struct Calls {
    std::vector<int32_t> done;
    int32_t total = 0;
    int32_t cancelAt = -1;
  } calls;
  // Captures nothing, so it converts to a plain function pointer, and its state comes in through
  // user. It appends without a lock and so relies on the engine making these calls one at a time.
  // Returning 1 asks for the cancel; a negative cancelAt never does.
  const auto progress = [](void* user, int32_t done, int32_t total) {
    auto& c = *static_cast<Calls*>(user);
    c.done.push_back(done);
    c.total = total;
    return c.cancelAt >= 0 && done >= c.cancelAt ? 1 : 0;
  };
  fennow_settings settings;
  fennow_settings_init(&settings);
  settings.threads = 3;
  fennow_ensemble ensemble;
  fennow_ensemble_init(&ensemble);
  ensemble.draws = 4;
  ensemble.uncertainty = kSpread;
  Engine engine(fennow_engine_new(nullptr));
  fennow_engine_set_progress(engine.get(), progress, &calls);
  ASSERT_EQ(fennow_engine_ensemble_sweep(engine.get(), &settings, &ensemble), FENNOW_OK);
  // The run without uncertainty counts as one pass beside the 4 draws: 5 * 66 = 330.
  EXPECT_EQ(calls.total, 5 * 66);
  ASSERT_FALSE(calls.done.empty());
  EXPECT_EQ(calls.done.front(), 0);
  EXPECT_EQ(calls.done.back(), calls.total);
  // From 0 to 330 in steps of one makes 331 calls, with none missing, repeated or out of order
  // although the sweep has three threads.
  for (std::size_t i = 1; i < calls.done.size(); ++i) EXPECT_EQ(calls.done[i], calls.done[i - 1] + 1);

  // Cancelled within the draws, and within the run without uncertainty.
  for (int32_t cancelAt : {100, 10}) {
    // Assigning in place keeps the address the engine was given. The run without uncertainty takes
    // the first 66 simulations, so a cancel at 100 falls in the draws and one at 10 comes before
    // them.
    calls = Calls{};
    calls.cancelAt = cancelAt;
    EXPECT_EQ(fennow_engine_ensemble_sweep(engine.get(), &settings, &ensemble), FENNOW_E_CANCELLED);
    EXPECT_EQ(calls.done.back(), cancelAt);
    // On the first pass the engine still held the finished ensemble from above, so a cancelled
    // sweep has to drop the earlier result too.
    EXPECT_EQ(fennow_engine_ensemble_count(engine.get()), 0);
    fennow_table table;
    EXPECT_EQ(fennow_engine_ensemble_draws(engine.get(), &table), FENNOW_E_NO_RESULT);
    EXPECT_NE(std::string(fennow_engine_error(engine.get())).find("level simulations"), std::string::npos);
  }
}

TEST(SweepEnsembleApi, KeepsOneLevelsTrajectoryWithBandsPerYear) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  settings.threads = 2;
  settings.trajectories = 1;
  Engine engine(fennow_engine_new(nullptr));
  ASSERT_EQ(fennow_engine_run(engine.get(), &settings), FENNOW_OK);
  fennow_table deterministic;
  ASSERT_EQ(fennow_engine_trajectory(engine.get(), 1, 0, 4, &deterministic), FENNOW_OK);
  // Scenario 1, level 4 is row 1 * 11 + 4 = 15. The formula leaves out the repetition, so it holds
  // only for a plan with one repetition per scenario.
  const int32_t row = 1 * FENNOW_LEVELS + 4;

  fennow_table trajectory;
  EXPECT_EQ(fennow_engine_ensemble_trajectory(engine.get(), -1, &trajectory), FENNOW_E_NO_RESULT);
  // Has to come before the sweep that records the row. The choice stays in force, so the second
  // sweep below keeps the same row without another call.
  ASSERT_EQ(fennow_engine_ensemble_keep_trajectory(engine.get(), row), FENNOW_OK);
  fennow_ensemble ensemble;
  fennow_ensemble_init(&ensemble);
  ensemble.draws = 1;
  ensemble.uncertainty = kNoSpread;
  ASSERT_EQ(fennow_engine_ensemble_sweep(engine.get(), &settings, &ensemble), FENNOW_OK);
  for (int32_t statistic : {-1, 0, 4, 7}) {
    SCOPED_TRACE("statistic " + std::to_string(statistic));
    ASSERT_EQ(fennow_engine_ensemble_trajectory(engine.get(), statistic, &trajectory), FENNOW_OK);
    ASSERT_EQ(trajectory.rows, deterministic.rows);
    ASSERT_EQ(trajectory.columns, deterministic.columns);
    for (int32_t c = 0; c < trajectory.columns; ++c) {
      EXPECT_STREQ(trajectory.column_labels[c], deterministic.column_labels[c]);
    }
    for (int32_t i = 0; i < trajectory.rows * trajectory.columns; ++i) {
      const double a = trajectory.values[i];
      const double b = deterministic.values[i];
      ASSERT_TRUE(sameBits(a, b) || (std::isnan(a) && std::isnan(b))) << "value " << i;
    }
  }
  EXPECT_EQ(fennow_engine_ensemble_trajectory(engine.get(), 8, &trajectory), FENNOW_E_ARGUMENT);

  // With spread, the quantiles of each year are ordered around the median.
  ensemble.draws = 9;
  ensemble.uncertainty = kSpread;
  ASSERT_EQ(fennow_engine_ensemble_sweep(engine.get(), &settings, &ensemble), FENNOW_OK);
  fennow_table q05;
  fennow_table q95;
  ASSERT_EQ(fennow_engine_ensemble_trajectory(engine.get(), 1, &q05), FENNOW_OK);
  ASSERT_EQ(fennow_engine_ensemble_trajectory(engine.get(), 7, &q95), FENNOW_OK);
  const int biomass = column(q05, "BiomassD");
  // The check of low against high accepts bands of zero width, so the years with a real gap are
  // counted and have to be all of them.
  int32_t wider = 0;
  for (int32_t year = 0; year < q05.rows; ++year) {
    const double low = q05.values[year * q05.columns + biomass];
    const double high = q95.values[year * q95.columns + biomass];
    EXPECT_LE(low, high);
    wider += low < high ? 1 : 0;
  }
  EXPECT_EQ(wider, q05.rows);

  // A row past the sweep's is refused before anything runs.
  ASSERT_EQ(fennow_engine_ensemble_keep_trajectory(engine.get(), 66), FENNOW_OK);
  // The keep call took 66 because the number of rows depends on the settings, which only the sweep
  // receives. A value such as -2 fits no sweep and is refused at once.
  EXPECT_EQ(fennow_engine_ensemble_sweep(engine.get(), &settings, &ensemble), FENNOW_E_SETTING);
  EXPECT_NE(std::string(fennow_engine_error(engine.get())).find("-1 (none) to 65"), std::string::npos)
      << fennow_engine_error(engine.get());
  EXPECT_EQ(fennow_engine_ensemble_keep_trajectory(engine.get(), -2), FENNOW_E_ARGUMENT);
}

TEST(SweepEnsembleApi, AHostsConvergenceOfTheDrawsIsTheEnginesBitForBit) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  settings.threads = 2;
  fennow_ensemble ensemble;
  fennow_ensemble_init(&ensemble);
  ensemble.draws = 7;
  ensemble.uncertainty = kSpread;
  Engine engine(fennow_engine_new(nullptr));
  ASSERT_EQ(fennow_engine_ensemble_sweep(engine.get(), &settings, &ensemble), FENNOW_OK);
  fennow_table draws;
  ASSERT_EQ(fennow_engine_ensemble_draws(engine.get(), &draws), FENNOW_OK);
  // The count is the rows of one draw, so the values of row 40 lie at rows 40, 106, 172 and so on,
  // collected in draw order.
  const int32_t rows = fennow_engine_ensemble_count(engine.get());
  const int32_t row = 40;
  std::vector<double> values;
  for (int32_t d = 0; d < ensemble.draws; ++d) values.push_back(at(draws, d * rows + row, "Harvest_D"));
  // Five results per value, so 7 draws need room for 35. The function is told the number of values
  // but not the size of this buffer, so the caller has to get it right.
  std::vector<double> hosts(values.size() * 5);
  ASSERT_EQ(fennow_ensemble_convergence_of(values.data(), static_cast<int32_t>(values.size()), hosts.data()),
            ensemble.draws);
  fennow_table view;
  ASSERT_EQ(fennow_engine_ensemble_convergence(engine.get(), row, "Harvest_D", &view), FENNOW_OK);
  ASSERT_EQ(view.rows * view.columns, static_cast<int32_t>(hosts.size()));
  for (std::size_t i = 0; i < hosts.size(); ++i) EXPECT_TRUE(sameBits(hosts[i], view.values[i])) << i;
  EXPECT_EQ(fennow_ensemble_convergence_of(nullptr, 1, hosts.data()), FENNOW_E_ARGUMENT);
}

TEST(SweepEnsembleApi, RefusesMoreLevelSimulationsThanItKeeps) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  settings.scenario_type = 4;  // 132 level simulations
  fennow_ensemble ensemble;
  fennow_ensemble_init(&ensemble);
  // 10000 draws of 132 level simulations would make 1,320,000 rows. The 7575 in the message fits a
  // limit of one million: 7575 * 132 = 999,900, and one more draw gives 1,000,032.
  ensemble.draws = 10000;
  Engine engine(fennow_engine_new(nullptr));
  EXPECT_EQ(fennow_engine_ensemble_sweep(engine.get(), &settings, &ensemble), FENNOW_E_SETTING);
  EXPECT_NE(std::string(fennow_engine_error(engine.get())).find("use at most 7575 draws"), std::string::npos)
      << fennow_engine_error(engine.get());
}

}  // namespace
