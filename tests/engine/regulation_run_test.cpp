// Regulations against the sweep: a regulation equal to a level's lever value simulates that level,
// a user sweep over a scenario's lever values gives its table, and the status quo is the baseline of
// the changes measured against it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/model.h"
#include "engine/regulation_run.h"
#include "engine/sweep_run.h"
#include "sweep/regulation.h"

namespace fennow {
namespace {

constexpr int32_t kPike = 5;

// The bits of a double, so that NaNs compare too.
uint64_t bits(double value) { return std::bit_cast<uint64_t>(value); }

// One scenario of a sweep: its settings columns and values, level by level.
struct ScenarioTable {
  std::vector<std::array<double, kSettingsColumnCount>> settings;
  std::vector<std::array<double, kLakeVariableCount>> lake;
  std::vector<std::array<double, kAnglerVariableCount>> angler;
};

// The type-0 sweep of a species in memory, each scenario's table kept.
std::vector<ScenarioTable> typeZeroSweep(int32_t speciesCode) {
  auto model = std::make_unique<Model>();
  model->settings.speciesCode = speciesCode;
  model->settings.scenarioType = 0;
  model->output.writeFiles = false;
  std::vector<ScenarioTable> tables;
  SweepObserver observer;
  observer.scenarioDone = [&](int32_t) {
    ScenarioTable& table = tables.emplace_back();
    const LevelSettings& l = model->output.levels;
    for (std::size_t k = 0; k < kLevels; ++k) {
      table.settings.push_back({l.levelLicNha[k], l.levelLicCost[k], l.levelBagLimit[k], l.levelPropMsl[k],
                                l.levelMslCm[k], l.levelUslCm[k], l.levelYoyStockDensity[k],
                                l.levelNonYoyStockDensity[k],
                                static_cast<double>(model->sweep.management.habitatType),
                                static_cast<double>(model->sweep.management.excludeStocked)});
      auto& lake = table.lake.emplace_back();
      for (int v = 0; v < kLakeVariableCount; ++v) lake[v] = model->output.lakeGrids[v][k][0];
      auto& angler = table.angler.emplace_back();
      for (int v = 0; v < kAnglerVariableCount; ++v) angler[v] = model->output.anglerGrids[0][v][k][0];
    }
  };
  runSweep(*model, observer);
  return tables;
}

Evaluation evaluate(const RunSettings& settings, const Regulation& statusQuo, std::vector<Regulation> regulations,
                    int32_t threads = 0) {
  auto model = std::make_unique<Model>();
  model->settings = settings;
  EvaluationRequest request;
  request.statusQuo = statusQuo;
  request.regulations = std::move(regulations);
  request.threads = threads;
  EXPECT_EQ(evaluationProblem(request), std::nullopt);
  Evaluation evaluation;
  EXPECT_TRUE(evaluateRegulations(*model, request, evaluation));
  return evaluation;
}

RunSettings pikeSettings() {
  RunSettings settings;
  settings.speciesCode = kPike;
  return settings;
}

Regulation regulation(std::string name, std::initializer_list<std::pair<int, double>> fields) {
  Regulation r;
  r.name = std::move(name);
  for (const auto& [field, value] : fields) r.values[static_cast<std::size_t>(field)] = value;
  return r;
}

// A sweep of a regulation field over the level values of a scenario, against the unregulated lake
// (the sweep's baseline), reproduces the scenario's table: its settings columns and every value, bit
// for bit, each regulation simulating exactly its level.
TEST(RegulationRun, LeverValuesOfTheMinimumSizeAndBagScenariosReproduceTheirTables) {
  // Pike, and eel in a lake kept up by stocking (its own angling constants, no burn-in).
  for (const int32_t code : {kPike, 11}) {
    SCOPED_TRACE(code);
    RunSettings settings;
    settings.speciesCode = code;
    const std::vector<ScenarioTable> sweep = typeZeroSweep(code);
    ASSERT_EQ(sweep.size(), 6u);
    struct Case {
      int scenario;
      int field;
      int column;  // the settings column that holds the lever's value
    };
    for (const Case c : {Case{0, kFieldMinSize, 4}, Case{2, kFieldBag, 2}}) {
      SCOPED_TRACE(c.scenario);
      const ScenarioTable& table = sweep[static_cast<std::size_t>(c.scenario)];
      std::vector<double> values;
      for (const auto& row : table.settings) values.push_back(row[static_cast<std::size_t>(c.column)]);
      for (int32_t threads : {1, 3}) {
        const Evaluation evaluation =
            evaluate(settings, regulation("unregulated", {}), leverRegulations(Regulation{}, c.field, values), threads);
        ASSERT_EQ(evaluation.outcomes.size(), static_cast<std::size_t>(kLevels));
        for (std::size_t k = 0; k < kLevels; ++k) {
          SCOPED_TRACE(k);
          const RegulationOutcome& outcome = evaluation.outcomes[k];
          for (int s = 0; s < kSettingsColumnCount; ++s)
            EXPECT_EQ(bits(outcome.settings[s]), bits(table.settings[k][s]));
          for (int v = 0; v < kLakeVariableCount; ++v) {
            EXPECT_EQ(bits(outcome.lake[v]), bits(table.lake[k][v])) << kLakeVariables[v].name;
          }
          for (int v = 0; v < kAnglerVariableCount; ++v) {
            EXPECT_EQ(bits(outcome.angler[0][v]), bits(table.angler[k][v])) << kAnglerVariables[v].name;
          }
        }
      }
    }
  }
}

// Today's regulation as the status quo: compared with itself it changes nothing, while a proposal
// measured against it has a willingness to pay of its own; the burn-in's unfished lake is the
// reference of all of them, and a lake closed to anglers stays at it.
TEST(RegulationRun, TheStatusQuoComparedWithItselfChangesNothing) {
  const Regulation today = regulation("today", {{kFieldMinSize, 45.0}, {kFieldBag, 3.0}});
  const Regulation slot = regulation("slot", {{kFieldMinSize, 50.0}, {kFieldMaxSize, 80.0}, {kFieldBag, 3.0}});
  const Regulation stocked = regulation("stocked", {{kFieldMinSize, 60.0}, {kFieldFingerlings, 200.0}});
  const Regulation closed = regulation("closed", {{kFieldLicenceDensity, 0.0}});
  const Evaluation evaluation = evaluate(pikeSettings(), today, {today, slot, stocked, closed});
  const int wtp = anglerVariableIndex("WTP");
  const int welfare = lakeVariableIndex("Welfare");
  EXPECT_EQ(evaluation.outcomes[0].angler[0][wtp], 0.0);
  EXPECT_EQ(evaluation.outcomes[0].lake[welfare], 0.0);
  EXPECT_NE(evaluation.outcomes[1].angler[0][wtp], 0.0);
  EXPECT_NE(evaluation.outcomes[2].lake[welfare], 0.0);
  // The proposals' size limits and stocking are in force.
  EXPECT_EQ(evaluation.outcomes[1].settings[4], 50.0);
  EXPECT_EQ(evaluation.outcomes[1].settings[5], 80.0);
  EXPECT_EQ(evaluation.outcomes[2].settings[6], 200.0);
  for (const RegulationOutcome& outcome : evaluation.outcomes) {
    const ReferenceIndicators& i = outcome.indicators;
    EXPECT_EQ(i.unfishedBiomass, evaluation.outcomes[0].indicators.unfishedBiomass);
    EXPECT_EQ(i.biomass, outcome.lake[lakeVariableIndex("BiomassD")]);
    EXPECT_EQ(i.biomassRatio, i.biomass / i.unfishedBiomass);
    EXPECT_GT(i.eggs, 0.0);
    EXPECT_EQ(i.eggRatio, i.eggs / i.unfishedEggs);
    EXPECT_GT(i.biomassRatio, 0.0);
  }
  // The burn-in ends at its equilibrium: the lake without anglers stays there to year 150.
  EXPECT_NEAR(evaluation.outcomes[3].indicators.biomassRatio, 1.0, 1e-9);
  EXPECT_NEAR(evaluation.outcomes[3].indicators.eggRatio, 1.0, 1e-9);
  EXPECT_LT(evaluation.outcomes[0].indicators.biomassRatio, 0.5);
}

// A lake kept up by stocking alone has the same stocking without anglers as its unfished reference:
// without licences a regulation is that lake itself. Adults are stocked as that many fish per ha.
TEST(RegulationRun, AStockedOnlyLakeIsMeasuredAgainstItsStockingWithoutAnglers) {
  RunSettings settings;
  settings.speciesCode = 11;
  const Regulation fished = regulation("fished", {{kFieldAdults, 10.0}});
  const Regulation closed = regulation("closed", {{kFieldAdults, 10.0}, {kFieldLicenceDensity, 0.0}});
  const Evaluation evaluation = evaluate(settings, fished, {fished, closed});
  EXPECT_EQ(evaluation.outcomes[0].settings[7], 10.0);
  EXPECT_EQ(evaluation.outcomes[1].indicators.biomassRatio, 1.0);
  EXPECT_EQ(evaluation.outcomes[1].indicators.eggRatio, evaluation.outcomes[1].indicators.eggs /
                                                            evaluation.outcomes[1].indicators.unfishedEggs);
  EXPECT_LT(evaluation.outcomes[0].indicators.biomassRatio, 1.0);
  EXPECT_EQ(evaluation.outcomes[0].indicators.unfishedBiomass, evaluation.outcomes[1].indicators.biomass);
}

}  // namespace
}  // namespace fennow
