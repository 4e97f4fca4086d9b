// The immutable plan of one sweep: every simulation it runs, in plan order, with everything that
// simulation reads and everything the result tables print about it. planSweep builds it once from the
// sweep start's records; the worker pool simulates its entries and the writers read them, so what is
// simulated is what is written.
//
// The entries are plain records: a plan of user-given regulations or grids (a list of management
// records) or of per-entry species profiles fills the same fields, with its own scenario and axis
// descriptions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/dimensions.h"
#include "core/management.h"
#include "core/species.h"

namespace fennow {

// One simulation: a repetition's baseline (level -1) or one of its levels.
struct PlannedSimulation {
  int32_t scenario = 0;
  int32_t repetition = 0;
  int32_t level = -1;
  int32_t repetitionIndex = 0;  // scenario * repetitions + repetition: the baseline it is measured against
  int32_t levelIndex = -1;      // the level's place among the plan's levels; -1 for a baseline
  Management management;        // the management in force
  SpeciesBiology species{};     // the species after the habitat change
  SpeciesStocking stocking{};
};

// What the result tables print about one scenario besides its levels.
struct PlannedScenario {
  int32_t levelLever = 0;
  int32_t repetitionAxis = kNoAxis;
  // The repetition axis as the tables name it ("MSL"; "" without repetitions) and its value per
  // repetition (-1 without repetitions). With adult stocking as the axis the tables print, instead of
  // the planned value, the adults the repetition's last level stocked (stockedAxis).
  std::string axisName;
  std::array<double, kMaxRepetitions> axisValues{};
  bool stockedAxis = false;
};

struct SimulationPlan {
  int32_t repetitionCount = 1;
  std::string resultSuffix;  // ends every result file name before ".txt"
  std::vector<PlannedScenario> scenarios;
  // Scenario by scenario, repetition by repetition: the baseline, then its levels 0..10.
  std::vector<PlannedSimulation> simulations;

  int32_t scenarioCount() const { return static_cast<int32_t>(scenarios.size()); }
  int32_t levelCount() const { return scenarioCount() * repetitionCount * kLevels; }
  // Level n of the plan (plan order) and the baseline of repetition index r.
  const PlannedSimulation& level(std::size_t n) const {
    return simulations[(n / kLevels) * (kLevels + 1) + 1 + n % kLevels];
  }
  const PlannedSimulation& baseline(std::size_t r) const { return simulations[r * (kLevels + 1)]; }
};

}  // namespace fennow
