/*
 * Expands a sweep into a flat list of simulations, each with its own management and species
 * values, without running any of them. Every repetition of a scenario contributes one baseline
 * followed by its levels. The sweep and species are changed only as local copies, so the caller's
 * records stay as they were.
 */
#include "sweep/plan_builder.h"

#include <cstddef>

#include "sweep/levers.h"
#include "sweep/sweep_start.h"

namespace fennow {

SimulationPlan planSweep(const SweepRecords& started, const SpeciesBiology& species, const SpeciesStocking& stocking,
                         double licenceDensity) {
  SweepRecords sweep = started;
  SpeciesBiology working = species;
  SimulationPlan plan;
  plan.repetitionCount = sweep.repetitionCount;
  plan.resultSuffix = sweep.resultSuffix;
  // One extra simulation per repetition is the baseline: 2 scenarios with 3 repetitions and 11
  // levels reserve 2 x 3 x 12 = 72 entries.
  plan.simulations.reserve(static_cast<std::size_t>(sweep.scenarioCount * sweep.repetitionCount * (kLevels + 1)));
  int32_t levelIndex = 0;
  for (int32_t i = 0; i < sweep.scenarioCount; ++i) {
    // The reference is used only within this pass, because the next emplace_back may move the
    // scenarios.
    PlannedScenario& scenario = plan.scenarios.emplace_back();
    scenario.levelLever = sweep.levelLevers[static_cast<std::size_t>(i)];
    scenario.repetitionAxis = sweep.repetitionAxes[static_cast<std::size_t>(i)];
    scenario.stockedAxis = scenario.repetitionAxis == kLeverStkAdult;
    for (int32_t j = 0; j < sweep.repetitionCount; ++j) {
      resetForBaseline(sweep, working, licenceDensity, scenario.levelLever);
      applyHabitat(working, sweep.management, sweep.savedRecruitment);
      const int32_t repetitionIndex = i * sweep.repetitionCount + j;
      // The baseline is stored before the repetition axis is applied. Level and level index are -1
      // for it, while repetitionIndex ties it to its levels: scenario 1, repetition 2 of 3 gives 1
      // x 3 + 2 = 5.
      plan.simulations.push_back({i, j, -1, repetitionIndex, -1, sweep.management, working, stocking});
      if (sweep.repetitionCount > 1) {
        setRepetitionAxis(sweep, working, stocking, scenario.repetitionAxis, j);
      } else {
        sweep.repetitionAxisValues[static_cast<std::size_t>(j)] = -1.0;
      }
      for (int32_t k = 0; k < kLevels; ++k) {
        sweep.management.baselineRun = false;
        setLevelLever(sweep, working, stocking, scenario.levelLever, k);
        // levelIndex runs on through the whole plan and skips baselines.
        plan.simulations.push_back({i, j, k, repetitionIndex, levelIndex++, sweep.management, working, stocking});
      }
    }
    // As the scenario's tables print them: the name and the values its repetitions set.
    scenario.axisName = sweep.repetitionAxisName;
    scenario.axisValues = sweep.repetitionAxisValues;
  }
  return plan;
}

}  // namespace fennow
