// Year-150 results of level simulations against values computed independently of this code from the
// model's equations, with the same operations in the same order: every value must match to the bit.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

#include "engine/model.h"
#include "simulation/simulation.h"
#include "sweep/levers.h"
#include "sweep/sweep_start.h"

namespace fennow {
namespace {

struct CheckedValue {
  const char* name;
  double (*value)(const LakeHeader& h);
};

inline constexpr std::array<CheckedValue, 23> kCheckedValues{{
    {"nTotal", [](const LakeHeader& h) { return h.nTotal; }},
    {"bTotal", [](const LakeHeader& h) { return h.bTotal; }},
    {"l2Total", [](const LakeHeader& h) { return h.l2Total; }},
    {"nAdult", [](const LakeHeader& h) { return h.nAdult; }},
    {"bAdult", [](const LakeHeader& h) { return h.bAdult; }},
    {"effEggsWild", [](const LakeHeader& h) { return h.effEggsWild; }},
    {"recruitsPerEgg", [](const LakeHeader& h) { return h.recruitsPerEgg; }},
    {"mExponent", [](const LakeHeader& h) { return h.mExponent; }},
    {"stockedShare", [](const LakeHeader& h) { return h.stockedShare; }},
    {"densityStocked", [](const LakeHeader& h) { return h.densityStocked; }},
    {"stockCostPerFish", [](const LakeHeader& h) { return h.stockCostPerFish; }},
    {"costPerAdult", [](const LakeHeader& h) { return h.costPerAdult; }},
    {"effortTotal", [](const LakeHeader& h) { return h.effortTotal; }},
    {"groupSums[1]", [](const LakeHeader& h) { return h.groupSums[1]; }},
    {"tUtility", [](const LakeHeader& h) { return h.tUtility; }},
    {"welfare", [](const LakeHeader& h) { return h.welfare; }},
    {"netBenefit", [](const LakeHeader& h) { return h.netBenefit; }},
    {"lakeCatch[0]", [](const LakeHeader& h) { return h.lakeCatch[0]; }},
    {"lakeCatch[1]", [](const LakeHeader& h) { return h.lakeCatch[1]; }},
    {"lakeCatch[2]", [](const LakeHeader& h) { return h.lakeCatch[2]; }},
    {"lakeCatch[3]", [](const LakeHeader& h) { return h.lakeCatch[3]; }},
    {"lakeCatch[4]", [](const LakeHeader& h) { return h.lakeCatch[4]; }},
    {"lakeCatch[5]", [](const LakeHeader& h) { return h.lakeCatch[5]; }},
}};

struct LevelCase {
  const char* description;
  int32_t speciesCode;
  int32_t scenarioType;
  int32_t stockingIntervalIndex;
  int32_t classMix;
  std::array<int32_t, 3> classPercents;
  int32_t scenario;
  int32_t repetition;
  int32_t level;
  std::array<double, kCheckedValues.size()> expected;
};

const LevelCase kCases[] = {
    {"Pike, bag limit level 7 (a cap of 3.0000000000000004)",
     5, 0, 0, 0, {0, 0, 0}, 2, 0, 7,
     {1.1703366395647101, 0.35772561196295322, 1451.0554468585897, 0.11643455993511281,
      0.13483244505767042, 3868.7075486022882, 0.00016651502334391298, -0.25914112091305841, 0, -1, -1,
      0, 67.152602474492511, 0.021271334626026286, 3.2674800643614028, 0.58391627548802216,
      0.58391627548802216, 0.47614182608115035, 0.22891597907728786, 0.42703295012133691,
      0.20726489356389963, 8.4540662148770869e-09, 4.1032691592318073e-09}},
    {"Pike, fry stocking level 5 under a minimum size limit of 0.42 of the maximum length",
     5, 4, 0, 0, {0, 0, 0}, 0, 0, 5,
     {14.732092212283767, 5.0968801435983373, 19375.070794463303, 3.000168743737226,
      3.1163651772632783, 867.55190606943199, 0.00011545216715326515, -0.79000460914285153,
      0.24051509314014025, 1586.8530334670797, 0.03150890406703645, 95.486667640507051,
      70.814817531662925, 0.25119152171165343, 4.1278145675816722, 2.2345964428331282,
      -47.76540355716687, 5.9293605918371544, 3.4186300490918242, 1.553641652317586,
      1.7796402306475516, 0.25624033775470256, 0.094185797118690615}},
    {"Carp without reproduction, fingerlings level 10, three angler classes 50/30/20",
     12, 0, 0, 1, {50, 30, 20}, 4, 0, 10,
     {105.067069966489, 105.83681837462761, 124469.4185553612, 30.771554147671068, 87.933085781527254,
      0, 2.0000000000000002e-05, -0.68664978393694853, 1, 154.87705814024565, 0.64567342123355098,
      7.3469233741266189, 70.214230202710866, 0.43716448097373006, 5.4678010844396718,
      77.859995545328175, -22.140004454671825, 10.231722501179366, 21.195748278044842,
      8.5464650473203054, 18.336646845218496, 1.8972797493553242e-12, 4.0706594525208237e-12}},
    {"Roach (Beverton-Holt), adult stocking level 6 every third year",
     8, 0, 2, 0, {0, 0, 0}, 5, 0, 6,
     {2375.6832816636093, 63.250622016901382, 368457.82261509541, 593.62755843916477,
      50.29425696613314, 127197.62085608377, 0.00014024666068619085, -0.9436108080447323,
      0.68600906153367824, 544.87974666709852, 0.11011604003820276, 0, 70.075272363200995,
      27.058725609661391, 3.9891619359253374, 0.78772115015426791, 0.78772115015426791,
      632.04918896604761, 37.469060799180291, 243.59900434980608, 16.154605515046796,
      20.777705438307407, 1.3779023266519577}},
};

// The baseline of the repetition, then the level, as the sweep runs them.
void runLevel(Model& model, const LevelCase& c) {
  RunSettings& s = model.settings;
  s.speciesCode = c.speciesCode;
  s.scenarioType = c.scenarioType;
  s.stockingIntervalIndex = c.stockingIntervalIndex;
  s.classMix = c.classMix;
  s.class1Percent = c.classPercents[0];
  s.class2Percent = c.classPercents[1];
  s.class3Percent = c.classPercents[2];
  startSweep(model.settings, model.sweep, model.population);
  SweepRecords& sweep = model.sweep;
  PopulationRecords& population = model.population;
  const int32_t lever = sweep.levelLevers[static_cast<std::size_t>(c.scenario)];
  const int32_t axis = sweep.repetitionAxes[static_cast<std::size_t>(c.scenario)];
  sweep.currentLevelLever = lever;
  sweep.currentRepetitionAxis = axis;
  resetForBaseline(model.sweep, model.population.currentSpecies, model.settings.licenceDensity, lever);
  applyHabitat(population.currentSpecies, sweep.controls, sweep.savedRecruitment);
  sweep.controls.baselineRun = true;
  simulateScenario(population, model.angling, sweep.controls);
  if (sweep.repetitionCount > 1) {
    setRepetitionAxis(sweep, population.currentSpecies, population.currentStocking, axis, c.repetition);
  }
  sweep.controls.baselineRun = false;
  setLevelLever(sweep, population.currentSpecies, population.currentStocking, lever, c.level);
  simulateScenario(population, model.angling, sweep.controls);
}

TEST(LevelSimulation, MatchesAnIndependentComputationToTheBit) {
  for (const LevelCase& c : kCases) {
    SCOPED_TRACE(c.description);
    auto model = std::make_unique<Model>();
    runLevel(*model, c);
    const LakeHeader& endOfYear = model->population.snapshots[kEndOfYear].header;
    for (std::size_t n = 0; n < kCheckedValues.size(); ++n) {
      EXPECT_EQ(kCheckedValues[n].value(endOfYear), c.expected[n]) << kCheckedValues[n].name;
    }
  }
}

}  // namespace
}  // namespace fennow
