// Blocks of ensemble draws: blocks run apart (any thread count) and joined in any order leave what one
// run of all the draws leaves, bit for bit; blocks that leave out, repeat or mix draws are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fennow/engine.h"

namespace {

// Runs ensembles in blocks of draws, joins the block texts and compares the outcome with a single
// run. Lake holds the shared input, and its run returns an engine holding a range of draws.
// leftoverOf copies that engine's results into a Leftover, which expectSame compares with another.
// join passes texts to a fresh engine and hands it back with the result code, so a refusal can be
// read from it too. Some tests edit a block's text to reach values and mismatches directly. An
// engine must hold an ensemble before its tables or block text are read.
struct EngineFree {
  void operator()(fennow_engine* engine) const { fennow_engine_free(engine); }
};
using Engine = std::unique_ptr<fennow_engine, EngineFree>;

// Catchability barely fits its truncation, so some draws find no value and are left out; the
// recruitment deviations make every draw differ.
constexpr const char* kUncertainty =
    R"({"biology.growthIncrement": {"dist": "lognormal", "cv": 0.1},
        "angling.catchability": {"dist": "normal", "cv": 0.2, "lower": 0.02, "upper": 0.02001},
        "recruitment": {"sd": 0.3, "autocorrelation": 0.5}})";

struct Lake {
  fennow_settings settings;
  std::vector<fennow_regulation> regulations;
  Lake() {
    fennow_settings_init(&settings);
    // The comma in the second name tests the block text, whose fields are separated by commas: the
    // name must survive a join whole.
    for (const char* name : {"today", "slot, wide"}) {
      fennow_regulation r;
      fennow_regulation_init(&r, name);
      regulations.push_back(r);
    }
    regulations[0].min_size_cm = 45.0;
    regulations[1].min_size_cm = 50.0;
    regulations[1].max_size_cm = 80.0;
  }

  // An engine holding draws first .. first + draws - 1 of the ensemble of seed 7: of the regulations,
  // or of the scenario type's sweep keeping the trajectory of its level simulation 3.
  Engine run(int32_t first, int32_t draws, int32_t threads, int32_t scenarioType = -1) {
    fennow_ensemble ensemble;
    fennow_ensemble_init(&ensemble);
    ensemble.seed = 7;
    ensemble.draws = draws;
    ensemble.first_draw = first;
    ensemble.uncertainty = kUncertainty;
    fennow_settings s = settings;
    s.threads = threads;
    Engine engine(fennow_engine_new(nullptr));
    if (scenarioType >= 0) {
      s.scenario_type = scenarioType;
      // The trajectory has to be chosen before the sweep runs. These checks are EXPECTs because a
      // fatal ASSERT needs a function returning void, and this one returns the engine.
      EXPECT_EQ(fennow_engine_ensemble_keep_trajectory(engine.get(), 3), FENNOW_OK);
      EXPECT_EQ(fennow_engine_ensemble_sweep(engine.get(), &s, &ensemble), FENNOW_OK) << fennow_engine_error(engine.get());
    } else {
      EXPECT_EQ(fennow_engine_ensemble(engine.get(), &s, &ensemble, regulations.data(), 2, 1), FENNOW_OK)
          << fennow_engine_error(engine.get());
    }
    return engine;
  }
};

std::vector<double> valuesOf(const fennow_table& table) {
  // Widening rows first keeps the product out of 32-bit arithmetic. The copy stays valid after the
  // engine is freed.
  return {table.values, table.values + static_cast<std::ptrdiff_t>(table.rows) * table.columns};
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  // The sizes are compared first so that memcmp cannot read past the shorter vector. Equal bits
  // also make equal NaNs match, which == on the vectors would not.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Everything an ensemble leaves that its hosts read, as text and bits.
struct Leftover {
  std::vector<std::vector<double>> tables;
  std::vector<std::string> labels;
  std::vector<std::string> problems;
  std::string block;
};

Leftover leftoverOf(fennow_engine* engine) {
  Leftover out;
  for (auto get : {fennow_engine_ensemble_draws, fennow_engine_ensemble_central, fennow_engine_ensemble_summary}) {
    fennow_table table{};
    EXPECT_EQ(get(engine, &table), FENNOW_OK);
    out.tables.push_back(valuesOf(table));
    for (int32_t c = 0; c < table.columns; ++c) out.labels.emplace_back(table.column_labels[c]);
  }
  fennow_table convergence{};
  EXPECT_EQ(fennow_engine_ensemble_convergence(engine, 1, "B_B0", &convergence), FENNOW_OK);
  out.tables.push_back(valuesOf(convergence));
  std::vector<double> p(2);
  char message[200];
  EXPECT_EQ(fennow_engine_ensemble_target(engine, "B_B0 >= 0.4", p.data(), 2, message, sizeof message), FENNOW_OK);
  out.tables.push_back(p);
  // Starts at -1, the run without uncertainty. If no trajectory was kept, nothing is added here,
  // so an ensemble that lost its trajectory in a join shows up as a different number of tables.
  for (int32_t statistic = -1; statistic < fennow_ensemble_statistic_count(); ++statistic) {
    fennow_table trajectory{};
    if (fennow_engine_ensemble_trajectory(engine, statistic, &trajectory) == FENNOW_OK) {
      out.tables.push_back(valuesOf(trajectory));
    }
  }
  out.labels.push_back(std::to_string(fennow_engine_ensemble_scenario_type(engine)));
  for (int32_t i = 0; i < fennow_engine_ensemble_problem_count(engine); ++i) {
    out.problems.emplace_back(fennow_engine_ensemble_problem(engine, i));
  }
  for (int32_t r = 0; r < fennow_engine_ensemble_count(engine); ++r) out.labels.emplace_back(fennow_engine_ensemble_name(engine, r));
  out.labels.push_back(std::to_string(fennow_engine_ensemble_status_quo(engine)));
  out.block = fennow_engine_ensemble_block(engine);
  return out;
}

void expectSame(const Leftover& joined, const Leftover& whole) {
  ASSERT_EQ(joined.tables.size(), whole.tables.size());
  for (std::size_t t = 0; t < whole.tables.size(); ++t) EXPECT_TRUE(sameBits(joined.tables[t], whole.tables[t])) << "table " << t;
  EXPECT_EQ(joined.labels, whole.labels);
  EXPECT_EQ(joined.problems, whole.problems);
  EXPECT_EQ(joined.block, whole.block);
}

Engine join(const std::vector<std::string>& texts, const fennow_ensemble* expected, int& code) {
  std::vector<const char*> pointers;
  for (const std::string& text : texts) pointers.push_back(text.c_str());
  Engine engine(fennow_engine_new(nullptr));
  // The pointers borrow from texts, which outlives the call. Without names the messages number the
  // blocks from 1, and a null expected asks for no particular seed or number of draws.
  code = fennow_engine_ensemble_join(engine.get(), pointers.data(), nullptr, static_cast<int32_t>(pointers.size()),
                                     expected);
  return engine;
}

TEST(EnsembleBlocks, BlocksRunApartAndJoinedInAnyOrderEqualOneRunOfAllTheDraws) {
  Lake setup;
  Engine wholeEngine = setup.run(1, 12, 4);
  const Leftover whole = leftoverOf(wholeEngine.get());
  ASSERT_FALSE(whole.problems.empty()) << "the fixture should leave some draws out";
  ASSERT_LT(whole.problems.size(), 12u);

  std::vector<std::string> blocks;
  // Draws 1 to 5, 6, and 7 to 12 cover 1 to 12 without gap or overlap, on 1, 3 and 2 threads
  // against 4 in the whole run.
  for (const auto& [first, draws, threads] : {std::tuple{1, 5, 1}, std::tuple{6, 1, 3}, std::tuple{7, 6, 2}}) {
    Engine block = setup.run(first, draws, threads);
    fennow_table table{};
    ASSERT_EQ(fennow_engine_ensemble_draws(block.get(), &table), FENNOW_OK);
    EXPECT_EQ(table.values[0], first);  // draws are numbered within the whole ensemble
    blocks.emplace_back(fennow_engine_ensemble_block(block.get()));
  }
  // Seed and draws are set but the uncertainty is left as initialised, and the join must still
  // accept the blocks.
  fennow_ensemble expected;
  fennow_ensemble_init(&expected);
  expected.seed = 7;
  expected.draws = 12;
  // The second order hands over draws 7 to 12 first, so the join has to go by draw number and not
  // by position.
  for (const std::vector<int>& order : {std::vector<int>{0, 1, 2}, std::vector<int>{2, 0, 1}}) {
    std::vector<std::string> texts;
    for (int i : order) texts.push_back(blocks[static_cast<std::size_t>(i)]);
    int code = 0;
    Engine joined = join(texts, &expected, code);
    ASSERT_EQ(code, FENNOW_OK) << fennow_engine_error(joined.get());
    expectSame(leftoverOf(joined.get()), whole);
  }

  // A joined ensemble is a block again: joining it with another block of the same draws' neighbours.
  int code = 0;
  Engine firstSix = join({blocks[0], blocks[1]}, nullptr, code);
  ASSERT_EQ(code, FENNOW_OK);
  Engine again = join({blocks[2], fennow_engine_ensemble_block(firstSix.get())}, nullptr, code);
  ASSERT_EQ(code, FENNOW_OK);
  expectSame(leftoverOf(again.get()), whole);
}

TEST(EnsembleBlocks, BlocksOfASweepsEnsembleWithAKeptTrajectoryJoinAsOneRun) {
  Lake lake;
  Engine wholeEngine = lake.run(1, 5, 3, 0);
  const Leftover whole = leftoverOf(wholeEngine.get());
  ASSERT_EQ(whole.tables.size(), 14u);  // draws, central, summary, convergence, target, 9 trajectories
  std::vector<std::string> blocks;
  // Draws 4 to 5 come before 1 to 3, so blocks[1], used again below, holds draws 1 to 3.
  for (const auto& [first, draws] : {std::pair{4, 2}, std::pair{1, 3}}) {
    Engine block = lake.run(first, draws, 1, 0);
    blocks.emplace_back(fennow_engine_ensemble_block(block.get()));
  }
  int code = 0;
  Engine joined = join(blocks, nullptr, code);
  ASSERT_EQ(code, FENNOW_OK) << fennow_engine_error(joined.get());
  expectSame(leftoverOf(joined.get()), whole);

  // Blocks of another sweep or without the trajectory are not of this ensemble.
  Engine otherType = lake.run(4, 2, 1, 1);
  code = 0;
  // Draws 1 to 3 and 4 to 5 fit together, so the refusal comes from the scenario type, 0 against
  // 1, and not from the numbering.
  Engine mixed = join({blocks[1], fennow_engine_ensemble_block(otherType.get())}, nullptr, code);
  EXPECT_EQ(code, FENNOW_E_SETTING);
  EXPECT_NE(std::string(fennow_engine_error(mixed.get())).find("block 2 is not of the ensemble of block 1"),
            std::string::npos)
      << fennow_engine_error(mixed.get());
}

TEST(EnsembleBlocks, EveryValueComesBackBitForBit) {
  Lake setup;
  Engine engine = setup.run(3, 1, 1);
  const std::string block = fennow_engine_ensemble_block(engine.get());
  // The first value of the run without uncertainty.
  const std::size_t at = block.find("\ncentral,0,") + 11;
  // The searched text is 11 characters long, so at is the first character of the value and end the
  // comma after it; the edit replaces that one field.
  const std::size_t end = block.find(',', at);
  // Covers what a decimal round trip easily loses: the sign of zero, the smallest subnormal, the
  // largest finite double, infinity, the sign and payload of a NaN, and a number that needs 17
  // digits.
  for (const char* text : {"-0", "5e-324", "1.7976931348623157e+308", "-inf", "nan", "-nan", "nan:7ff8000000000001",
                           "0.30000000000000004"}) {
    SCOPED_TRACE(text);
    const std::string edited = block.substr(0, at) + text + block.substr(end);
    int code = 0;
    // The block starts at draw 3 and is joined alone: without an expected ensemble the draws need
    // not begin at 1.
    Engine joined = join({edited}, nullptr, code);
    ASSERT_EQ(code, FENNOW_OK) << fennow_engine_error(joined.get());
    // The whole text is compared, so the value must also be written in the spelling it was read
    // from.
    EXPECT_EQ(std::string(fennow_engine_ensemble_block(joined.get())), edited);
  }
}

TEST(EnsembleBlocks, RefusesBlocksThatAreNotTheDrawsOfOneEnsembleEachOnce) {
  Lake setup;
  const auto blockOf = [&](int32_t first, int32_t draws) {
    Engine engine = setup.run(first, draws, 1);
    return std::string(fennow_engine_ensemble_block(engine.get()));
  };
  // The blocks hold draws 1 to 3, 4 to 6, 3 to 4 and 8 to 9, so a followed by b is the one pairing
  // with a that has neither overlap nor gap.
  const std::string a = blockOf(1, 3), b = blockOf(4, 3), overlapping = blockOf(3, 2), later = blockOf(8, 2);
  std::string otherSeed = a;
  otherSeed.replace(otherSeed.find("seed,7"), 6, "seed,8");
  std::string otherRegulations = b;
  otherRegulations.replace(otherRegulations.find("regulation,today"), 16, "regulation,tomorrow");
  std::string otherCentral = b;
  const std::size_t central = otherCentral.find("central,0,");
  // Changes the first character of the first central value, choosing 2 if it is already 1, so the
  // text differs whatever the value was.
  otherCentral.replace(central + 10, 1, otherCentral[central + 10] == '1' ? "2" : "1");
  fennow_ensemble nine;
  fennow_ensemble_init(&nine);
  nine.seed = 7;
  nine.draws = 9;
  struct Case {
    std::vector<std::string> texts;
    const fennow_ensemble* expected;
    std::string sentence;
  };
  // otherSeed holds the same draws as a, yet the seed is what must be named: the blocks have to be
  // matched to one ensemble before their draws are compared. The block cut in half is checked just
  // for the prefix telling which block failed.
  const std::vector<Case> cases{
      {{a, overlapping}, nullptr, "block 1 and block 2 both hold draw 3"},
      {{a, later}, nullptr, "draws 4 to 7 are in none of the blocks"},
      {{a, b}, &nine, "the blocks hold draws 1 to 6, expected draws 1 to 9 (draws 7 to 9 missing)"},
      {{a, otherSeed}, nullptr, "block 2 is not of the ensemble of block 1: its seed is 8, not 7"},
      {{a, otherRegulations}, nullptr, "block 2 is not of the ensemble of block 1: its regulations differ"},
      {{a, otherCentral}, nullptr, "its run without uncertainty differs"},
      {{a, b.substr(0, b.size() / 2)}, nullptr, "block 2: "},
      {{a, "name,min_size_cm\n"}, nullptr, "block 2: it is not a block of ensemble draws"},
  };
  // One engine serves all cases, so each refused join must leave its two draws of two regulations,
  // 4 rows, in place for the next.
  Engine engine = setup.run(1, 2, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    std::vector<const char*> pointers;
    for (const std::string& text : c.texts) pointers.push_back(text.c_str());
    EXPECT_EQ(fennow_engine_ensemble_join(engine.get(), pointers.data(), nullptr, static_cast<int32_t>(pointers.size()),
                                          c.expected),
              FENNOW_E_SETTING);
    EXPECT_NE(std::string(fennow_engine_error(engine.get())).find(c.sentence), std::string::npos)
        << fennow_engine_error(engine.get());
    fennow_table draws{};
    ASSERT_EQ(fennow_engine_ensemble_draws(engine.get(), &draws), FENNOW_OK);
    EXPECT_EQ(draws.rows, 4);  // the ensemble before the join stays
  }
  // Names passed along take the place of "block 1" and "block 2" in the sentence.
  const char* names[] = {"blocks/a.csv", "blocks/b.csv"};
  const char* texts[] = {a.c_str(), overlapping.c_str()};
  EXPECT_EQ(fennow_engine_ensemble_join(engine.get(), texts, names, 2, nullptr), FENNOW_E_SETTING);
  EXPECT_NE(std::string(fennow_engine_error(engine.get())).find("blocks/a.csv and blocks/b.csv both hold draw 3"),
            std::string::npos);
}

TEST(EnsembleBlocks, TheFirstDrawIsCheckedAndAnOlderRecordStartsAtOne) {
  Lake setup;
  fennow_ensemble ensemble;
  fennow_ensemble_init(&ensemble);
  EXPECT_EQ(ensemble.first_draw, 1);
  ensemble.draws = 10;
  char message[200] = "";
  // The last draw number must fit in an int32_t. With 10 draws, starting at 2147483639 would end
  // at 2147483648, one too many, while 2147483638 ends exactly at 2147483647.
  for (const int32_t first : {0, 2147483639}) {
    ensemble.first_draw = first;
    EXPECT_EQ(fennow_ensemble_check(&setup.settings, &ensemble, message, sizeof message), FENNOW_E_SETTING) << first;
    EXPECT_NE(std::string(message).find("first_draw is " + std::to_string(first) + ", accepted 1 to 2147483638"),
              std::string::npos)
        << message;
  }
  ensemble.first_draw = 2147483638;
  EXPECT_EQ(fennow_ensemble_check(&setup.settings, &ensemble, message, sizeof message), FENNOW_OK) << message;

  // A record of a header without first_draw: what lies after it is not read.
  ensemble.struct_size = offsetof(fennow_ensemble, first_draw);
  // -5 would be refused if it were read. The run has to succeed and number its draw 1, which shows
  // that struct_size decides which fields count and that a field beyond it takes its default.
  ensemble.first_draw = -5;
  ensemble.draws = 1;
  Engine engine(fennow_engine_new(nullptr));
  ASSERT_EQ(fennow_engine_ensemble(engine.get(), &setup.settings, &ensemble, setup.regulations.data(), 2, 0), FENNOW_OK)
      << fennow_engine_error(engine.get());
  fennow_table draws{};
  ASSERT_EQ(fennow_engine_ensemble_draws(engine.get(), &draws), FENNOW_OK);
  EXPECT_EQ(draws.values[0], 1.0);
}

}  // namespace
