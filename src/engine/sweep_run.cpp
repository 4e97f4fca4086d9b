// The sweep run: every scenario, repetition and level of the plan in their fixed order of levers,
// simulations, captures and writers.
#include "engine/sweep_run.h"

#include <cstddef>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "output/capture.h"
#include "output/catalogue.h"
#include "output/detail_files.h"
#include "output/final_tables.h"
#include "output/trajectory.h"
#include "simulation/simulation.h"
#include "sweep/levers.h"
#include "sweep/sweep_start.h"

namespace fennow {

namespace {

// Writes the four detail files of one level simulation and returns a sentence for each that
// failed. It reads the snapshots that the simulation left in the population, so it has to run
// before the next simulation on the same model.
std::vector<std::string> writeDetailFiles(const Model& model, int32_t scenario, int32_t level,
                                          int32_t repetition) {
  const PopulationRecords& population = model.population;
  const DetailContext context{model.sweep.controls, population.currentSpecies, model.sweep.resultSuffix,
                              model.output.outputDirectory};
  const LakeState& startOfYear = population.snapshots[kStartOfYear];
  const LakeState& endOfYear = population.snapshots[kEndOfYear];
  std::vector<std::string> problems;
  // The list calls all four writers before the loop starts, so one failure does not keep the
  // others from being tried. Each element is taken by value because a braced list is constant and
  // could not be moved from.
  for (std::optional<std::string> problem :
       {writeAgeSummaryFile(0, kSimulationYears, endOfYear, scenario, level, repetition, kDetailNames[0], context),
        writeAgeSummaryFile(1, kSimulationYears, endOfYear, scenario, level, repetition, kDetailNames[1], context),
        writeSizeClassFile(startOfYear, kSimulationYears, scenario, level, repetition, kDetailNames[2], context),
        writeSizeClassFile(endOfYear, kSimulationYears, scenario, level, repetition, kDetailNames[3], context)}) {
    if (problem) problems.push_back(std::move(*problem));
  }
  return problems;
}

// Hands every problem to the observer; false when it asks to stop.
bool reportProblems(const SweepObserver& observer, const std::vector<std::string>& problems) {
  // A request to stop is only remembered, so the observer still hears of the remaining problems.
  // Without a fileFailed callback problems are dropped and the sweep goes on.
  bool goOn = true;
  for (const std::string& problem : problems) {
    if (observer.fileFailed && !observer.fileFailed(problem)) goOn = false;
  }
  return goOn;
}

}  // namespace

// Returns false when levelStarts or fileFailed asked to stop. Each repetition runs its baseline
// first and then its levels, all on the one population in the model, so results must be captured
// and written right after the simulation they belong to.
bool runSweep(Model& model, const SweepObserver& observer) {
  // Has to come first, because the scenario and repetition counts used below are read from the
  // sweep records.
  startSweep(model.settings, model.sweep, model.population);
  SweepRecords& sweep = model.sweep;
  Management& controls = sweep.controls;
  PopulationRecords& population = model.population;
  // Numbers the level simulations from 0 across the whole sweep: level k of repetition j in
  // scenario i gets (i * repetitionCount + j) * kLevels + k. Baselines are not counted.
  int32_t levelNumber = 0;
  bool goOn = true;
  // A burn-in kept from an earlier run of this model may belong to other settings, so it must not
  // be reused.
  model.burnIn.kept = false;
  model.trajectories.clear();
  if (model.keepTrajectories) {
    model.trajectories.reserve(static_cast<std::size_t>(sweep.scenarioCount * sweep.repetitionCount * kLevels));
  }

  for (int32_t i = 0; i < sweep.scenarioCount; ++i) {
    const int32_t levelLever = sweep.levelLevers[static_cast<std::size_t>(i)];
    const int32_t axis = sweep.repetitionAxes[static_cast<std::size_t>(i)];
    sweep.currentLevelLever = levelLever;
    sweep.currentRepetitionAxis = axis;

    for (int32_t j = 0; j < sweep.repetitionCount; ++j) {
      // The reset comes before the baseline simulation, and the repetition axis and level lever
      // are set only after it, so the baseline runs without this repetition's changes.
      resetForBaseline(sweep, population.currentSpecies, model.settings.licenceDensity, levelLever);
      applyHabitat(population.currentSpecies, controls, sweep.savedRecruitment);
      simulateScenarioKeepingBurnIn(population, model.angling, controls, model.burnIn);
      if (sweep.repetitionCount > 1) {
        setRepetitionAxis(sweep, population.currentSpecies, population.currentStocking, axis, j);
      } else {
        // With a single repetition no axis is varied, and -1 takes the place of its value.
        sweep.repetitionAxisValues[static_cast<std::size_t>(j)] = -1.0;
      }

      for (int32_t k = 0; k < kLevels; ++k) {
        // The only place where a stop takes effect. It leaves at once, so an unfinished scenario
        // gets neither scenarioDone nor its tables.
        if (!goOn || (observer.levelStarts && !observer.levelStarts(levelNumber))) return false;
        ++levelNumber;
        controls.baselineRun = false;
        setLevelLever(sweep, population.currentSpecies, population.currentStocking, levelLever, k);
        // Stays empty unless trajectories are kept; the simulation is then called with a recorder
        // that has no target.
        YearRecorder recorder;
        if (model.keepTrajectories) {
          Trajectory& trajectory = model.trajectories.emplace_back();
          // One series for each angler group when classes are mixed, otherwise a single one.
          startTrajectory(trajectory, controls.mixedClasses ? kAnglerGroups : 1);
          recorder = trajectoryRecorder(trajectory);
        }
        const SimulationResult level =
            simulateScenarioKeepingBurnIn(population, model.angling, controls, model.burnIn, recorder);
        if (observer.console) observer.console("Sim # " + std::to_string(sweep.simulationCounter));
        ++sweep.simulationCounter;
        // Takes the level before the repetition, unlike the loops, and must read the end-of-year
        // snapshot before the next simulation replaces it.
        captureLevelResults(k, j, population.snapshots[kEndOfYear], level.adultStockedDensity,
                            population.currentSpecies, sweep, model.output);
        if (observer.levelCaptured) observer.levelCaptured(i, j, k);
        // A stop requested here waits for the test before the next level.
        if (model.output.writeFiles) goOn = reportProblems(observer, writeDetailFiles(model, i, k, j)) && goOn;
      }
    }
    if (observer.scenarioDone) observer.scenarioDone(i);
    // The writer is called ahead of && goOn, so the tables of a completed scenario are still
    // written when a stop was requested during its last level.
    if (model.output.writeFiles) {
      // The groups of the end-of-year snapshot carry the class names of the angler tables.
      goOn = reportProblems(observer, writeScenarioTables(i, model.output, sweep, population.currentSpecies.name,
                                                          population.snapshots[kEndOfYear].groups)) &&
             goOn;
    }
  }
  // Can be false although every simulation ran, when the stop came with the last files.
  return goOn;
}

// Runs the sweep with callbacks that always go on, so the result of the other overload is dropped.
// The counter may be read from another thread while this runs; relaxed order is enough because it
// publishes no other data.
void runSweep(Model& model, std::atomic<int32_t>& progress) {
  SweepObserver desktop;
  desktop.levelStarts = [&progress](int32_t) {
    progress.fetch_add(1, std::memory_order_relaxed);
    return true;
  };
  desktop.console = [](const std::string& line) { std::cout << line << "\n" << std::flush; };
  desktop.fileFailed = [](const std::string& problem) {
    std::cerr << "FennowModel: " << problem << '\n';
    return true;
  };
  runSweep(model, desktop);
}

}  // namespace fennow
