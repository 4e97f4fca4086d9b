// Regulations, lever values and grids through the engine interface: today's regulation against two
// proposals, a user sweep that gives a specified sweep's tables, a grid's cells, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fennow/engine.h"

namespace {

// Evaluates fishing regulations through the C interface and checks the resulting table against
// independent routes to the same numbers. Regulations come either from parsed text or from lever
// values that the engine combines, and each gives one row, read by column label. A user sweep is
// held against the engine's own sweep, a grid cell against the same regulation evaluated alone,
// and a status quo row against itself. Most comparisons are of bits, not of rounded values. The
// refusal test relies on an earlier evaluation still being held by the engine.
struct EngineFree {
  void operator()(fennow_engine* engine) const { fennow_engine_free(engine); }
};
using Engine = std::unique_ptr<fennow_engine, EngineFree>;

// Compares the stored bytes because a limit that is not set appears as NaN, and NaN == NaN is
// false. It also tells 0.0 from -0.0.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

fennow_settings pike() {
  fennow_settings settings;
  fennow_settings_init(&settings);
  return settings;
}

// Finds a column by its exact label, so the tests do not depend on column order. A missing label
// is recorded as a failure and answered with 0, which keeps the caller's index inside the table
// while the test carries on.
int column(const fennow_table& table, const std::string& label) {
  for (int32_t c = 0; c < table.columns; ++c) {
    if (label == table.column_labels[c]) return c;
  }
  ADD_FAILURE() << "no column " << label;
  return 0;
}

// Values lie row after row: row 2 of a table with 10 columns, at column 3, is values[23]. The row
// is not checked here, so the caller must keep it below table.rows.
double at(const fennow_table& table, int32_t row, const std::string& label) {
  return table.values[row * table.columns + column(table, label)];
}

// A regulation read from its text, with storage for its name.
struct Written {
  fennow_regulation regulation{};
  char name[64] = {};
  // Parses "name: field=value, field=value". The name's text is kept in this object, so it has to
  // stay alive while its regulation, or a copy of it, is in use. EXPECT is used because ASSERT
  // returns from the function, which a constructor does not allow.
  explicit Written(const char* text) {
    char message[256];
    EXPECT_EQ(fennow_regulation_parse(text, &regulation, name, sizeof name, message, sizeof message), FENNOW_OK)
        << message;
  }
};

TEST(RegulationApi, TodayAgainstTwoProposals) {
  const Written today("today: min_size_cm=45, bag=3");
  const Written slot("slot 50-80: min_size_cm=50, max_size_cm=80, bag=3");
  const Written stocked("60 cm + fingerlings: min_size_cm=60, fingerlings=200");
  const fennow_regulation regulations[] = {today.regulation, slot.regulation, stocked.regulation};
  Engine engine(fennow_engine_new(nullptr));
  fennow_settings settings = pike();
  // Asks for the trajectories that the loop at the end reads for each regulation.
  settings.trajectories = 1;
  // The last two arguments are the number of regulations and the index of the status quo, here the
  // first.
  ASSERT_EQ(fennow_engine_evaluate(engine.get(), &settings, regulations, 3, 0), FENNOW_OK)
      << fennow_engine_error(engine.get());
  ASSERT_EQ(fennow_engine_evaluation_count(engine.get()), 3);
  EXPECT_STREQ(fennow_engine_evaluation_name(engine.get(), 1), "slot 50-80");
  EXPECT_EQ(fennow_engine_evaluation_status_quo(engine.get()), 0);
  fennow_table table{};
  ASSERT_EQ(fennow_engine_evaluation_table(engine.get(), &table), FENNOW_OK);
  EXPECT_EQ(table.rows, 3);
  // The status quo is compared with itself, so its willingness to pay and welfare change are
  // exactly 0, while a real proposal must differ from it.
  EXPECT_EQ(at(table, 0, "WTPGeneric"), 0.0);
  EXPECT_EQ(at(table, 0, "Welfare"), 0.0);
  EXPECT_NE(at(table, 1, "WTPGeneric"), 0.0);
  // Today's text names no maximum size, and an unset limit is reported as NaN, not as 0, which
  // would read as a real limit.
  EXPECT_TRUE(std::isnan(at(table, 0, "max_size_cm")));
  EXPECT_EQ(at(table, 1, "USL_cm"), 80.0);
  for (int32_t r = 0; r < 3; ++r) {
    // Exact equality holds because the test repeats the same division on the same two numbers.
    EXPECT_EQ(at(table, r, "B_B0"), at(table, r, "BiomassD") / at(table, r, "B0"));
    fennow_table trajectory{};
    ASSERT_EQ(fennow_engine_evaluation_trajectory(engine.get(), r, &trajectory), FENNOW_OK);
    // Row 149, the 150th counted from 0, must carry the very harvest the evaluation table reports.
    EXPECT_TRUE(sameBits(trajectory.values[149 * trajectory.columns + column(trajectory, "Harvest_D")],
                         at(table, r, "Harvest_D")));
  }
}

// The minimum sizes of the type-0 sweep's first scenario, as a user sweep against the unregulated
// lake, give that scenario's block of every final output table (settings columns and values) and the
// sweep levels' reference indicators.
TEST(RegulationApi, AUserSweepOverASweepsValuesGivesItsTables) {
  Engine sweep(fennow_engine_new(nullptr));
  const fennow_settings settings = pike();
  ASSERT_EQ(fennow_engine_run(sweep.get(), &settings), FENNOW_OK);
  fennow_table nd{};
  ASSERT_EQ(fennow_engine_find_table(sweep.get(), "Nd_lake", &nd), FENNOW_OK);
  std::vector<double> sizes;
  // The first FENNOW_LEVELS rows are the levels of the first scenario, so k serves as the row
  // number without an offset.
  for (int32_t k = 0; k < FENNOW_LEVELS; ++k) sizes.push_back(nd.values[k * nd.columns + column(nd, "MSL_cm")]);

  Engine user(fennow_engine_new(nullptr));
  // The lever only points to the sizes, so the vector must not grow or go away before the
  // evaluation has run.
  const fennow_lever_values lever{"min_size_cm", sizes.data(), static_cast<int32_t>(sizes.size())};
  // With no base regulation given, the engine compares with the unregulated lake, and the status
  // quo index is -1 instead of a row number.
  ASSERT_EQ(fennow_engine_evaluate_levers(user.get(), &settings, nullptr, &lever, 1), FENNOW_OK)
      << fennow_engine_error(user.get());
  EXPECT_EQ(fennow_engine_evaluation_status_quo(user.get()), -1);
  fennow_table rows{};
  ASSERT_EQ(fennow_engine_evaluation_table(user.get(), &rows), FENNOW_OK);
  ASSERT_EQ(rows.rows, FENNOW_LEVELS);
  for (int32_t t = 0; t < fennow_engine_table_count(sweep.get()); ++t) {
    fennow_table table{};
    ASSERT_EQ(fennow_engine_table(sweep.get(), t, &table), FENNOW_OK);
    for (int32_t k = 0; k < FENNOW_LEVELS; ++k) {
      SCOPED_TRACE(std::string(table.label) + " level " + std::to_string(k));
      // A sweep table starts with the settings columns and ends with its value. In the evaluation
      // that value sits in a column named after the sweep table, so one row k covers level k of
      // all the tables.
      for (int32_t c = 0; c < fennow_settings_column_count(); ++c) {
        EXPECT_TRUE(sameBits(table.values[k * table.columns + c], at(rows, k, table.column_labels[c])));
      }
      EXPECT_TRUE(sameBits(table.values[k * table.columns + table.columns - 1], at(rows, k, table.label)));
    }
  }
  // The fourth size is 36, and a generated name prints it without decimals.
  EXPECT_STREQ(fennow_engine_evaluation_name(user.get(), 3), ("min_size_cm=" + std::to_string(36)).c_str());
  // The sweep's levels carry the same reference indicators as the regulations equal to them.
  for (int32_t k = 0; k < FENNOW_LEVELS; ++k) {
    fennow_indicators level{};
    ASSERT_EQ(fennow_engine_indicators(sweep.get(), 0, 0, k, &level), FENNOW_OK);
    const double expected[] = {level.unfished_biomass, level.unfished_eggs, level.biomass,
                               level.eggs,             level.biomass_ratio, level.egg_ratio};
    // The labels stand in the same order as the values above; a change to one list needs the same
    // change to the other.
    const char* labels[] = {"B0", "E0", "B", "E", "B_B0", "E_E0"};
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(sameBits(expected[i], at(rows, k, labels[i]))) << labels[i] << " " << k;
  }
  fennow_indicators none{};
  // The first index, 6, is out of range for this sweep and is refused as an argument error.
  EXPECT_EQ(fennow_engine_indicators(sweep.get(), 6, 0, 0, &none), FENNOW_E_ARGUMENT);
}

TEST(RegulationApi, AGridRunsEveryCombinationEachAsItsOwnRegulation) {
  const double sizes[] = {40, 60};
  const double bags[] = {1, 2, 5};
  const fennow_lever_values levers[] = {{"min_size_cm", sizes, 2}, {"bag", bags, 3}};
  Engine grid(fennow_engine_new(nullptr));
  const fennow_settings settings = pike();
  ASSERT_EQ(fennow_engine_evaluate_levers(grid.get(), &settings, nullptr, levers, 2), FENNOW_OK);
  ASSERT_EQ(fennow_engine_evaluation_count(grid.get()), 6);
  // Two sizes times three bags make six cells. Cell 5 is the last, so it holds the last value of
  // both lists, 60 and 5.
  EXPECT_STREQ(fennow_engine_evaluation_name(grid.get(), 5), "min_size_cm=60, bag=5");
  fennow_table cells{};
  ASSERT_EQ(fennow_engine_evaluation_table(grid.get(), &cells), FENNOW_OK);

  const Written cell("cell: min_size_cm=60, bag=5");
  // A regulation without fields stands for the unregulated lake and is placed first as the status
  // quo. The single evaluation then has the same basis of comparison as the grid, which its
  // comparison columns need in order to match.
  const Written none("none:");
  const fennow_regulation alone[] = {none.regulation, cell.regulation};
  Engine single(fennow_engine_new(nullptr));
  ASSERT_EQ(fennow_engine_evaluate(single.get(), &settings, alone, 2, 0), FENNOW_OK);
  fennow_table row{};
  ASSERT_EQ(fennow_engine_evaluation_table(single.get(), &row), FENNOW_OK);
  ASSERT_EQ(row.columns, cells.columns);
  for (int32_t c = 0; c < row.columns; ++c) {
    // Row 1 of the single evaluation is the cell, as row 0 is the empty regulation; it is compared
    // with row 5 of the grid.
    EXPECT_TRUE(sameBits(row.values[row.columns + c], cells.values[5 * cells.columns + c])) << row.column_labels[c];
  }
}

// A bad regulation or lever gets one sentence naming the field; nothing runs and the evaluation
// from before stays.
TEST(RegulationApi, ABadRegulationIsRefusedAndNothingRuns) {
  Engine engine(fennow_engine_new(nullptr));
  const fennow_settings settings = pike();
  const Written good("today: bag=3");
  // Leaves one evaluated regulation in the engine. The later counts of 1 show that the refused
  // calls did not replace it.
  ASSERT_EQ(fennow_engine_evaluate(engine.get(), &settings, &good.regulation, 1, 0), FENNOW_OK);

  struct Case {
    const char* text;
    const char* words;
  };
  // These texts parse without error; their faults, a maximum below the minimum or a value out of
  // range, are found only when the regulations are checked.
  for (const Case& c : {Case{"slot: min_size_cm=80, max_size_cm=50", "max_size_cm is 50, below min_size_cm 80"},
                        Case{"fry: fry=-10", "fry is -10"}, Case{"often: stocking_interval_years=7", "from 1 to 5"}}) {
    SCOPED_TRACE(c.text);
    const Written bad(c.text);
    // The good regulation comes first, so a call that ran entries until it met the bad one would
    // already have done work. The list has to be refused as a whole.
    const fennow_regulation list[] = {good.regulation, bad.regulation};
    char message[256] = {};
    EXPECT_EQ(fennow_regulations_check(list, 2, 0, message, sizeof message), FENNOW_E_SETTING);
    EXPECT_NE(std::string(message).find(c.words), std::string::npos) << message;
    EXPECT_EQ(fennow_engine_evaluate(engine.get(), &settings, list, 2, 0), FENNOW_E_SETTING);
    EXPECT_NE(std::string(fennow_engine_error(engine.get())).find(c.words), std::string::npos);
    EXPECT_EQ(fennow_engine_evaluation_count(engine.get()), 1);
  }

  fennow_regulation parsed{};
  char name[16];
  char message[256] = {};
  // Here the parser itself refuses, because "min_size" is not a field name; the field is
  // min_size_cm.
  EXPECT_EQ(fennow_regulation_parse("today: min_size=45", &parsed, name, sizeof name, message, sizeof message),
            FENNOW_E_SETTING);
  EXPECT_NE(std::string(message).find("'min_size=45' is not field=value"), std::string::npos) << message;

  // Two levers of 60 values make 60 x 60 = 3600 combinations, over the limit of 2500. The values
  // themselves do not matter, so both levers share one array.
  std::vector<double> many(60, 1.0);
  const fennow_lever_values levers[] = {{"min_size_cm", many.data(), 60}, {"bag", many.data(), 60}};
  EXPECT_EQ(fennow_engine_evaluate_levers(engine.get(), &settings, nullptr, levers, 2), FENNOW_E_SETTING);
  EXPECT_NE(std::string(fennow_engine_error(engine.get())).find("more than 2500 simulations"), std::string::npos);
  const fennow_lever_values unknown{"size", many.data(), 2};
  EXPECT_EQ(fennow_engine_evaluate_levers(engine.get(), &settings, nullptr, &unknown, 1), FENNOW_E_SETTING);
  // The message counts levers from 1, so the lever at index 0 is "lever 1".
  EXPECT_NE(std::string(fennow_engine_error(engine.get())).find("lever 1 is 'size', accepted min_size_cm"),
            std::string::npos);
  EXPECT_EQ(fennow_engine_evaluation_count(engine.get()), 1);
}

}  // namespace
