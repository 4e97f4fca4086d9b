/*
 * Repeats a whole sweep, once with the base profile and then once per random draw, and gathers the
 * values of every level simulation. The central sweep runs first, on the calling thread, and also
 * fills the row names and labels; the draws then go to runDraws, each writing to its own entry of
 * the ensemble. Both go through sweepDraw, which sets up a Model and collects the values in
 * observer callbacks of runSweep. One progress count runs through both phases, and the request's
 * callback can ask to stop. The request's limits are checked separately by sweepEnsembleProblem,
 * which runSweepEnsemble does not call.
 */
#include "engine/sweep_ensemble.h"

#include <algorithm>
#include <array>
#include <memory>
#include <thread>
#include <vector>

#include "engine/sweep_run.h"
#include "engine/trajectory_tables.h"
#include "sweep/sweep_plan.h"

namespace fennow {
namespace {

// The most level simulations one ensemble of a sweep keeps the values of.
constexpr double kMaxSweepSimulations = 1e6;

// What the draws of one ensemble share besides the request.
struct SweepDrawContext {
  // Held by reference, so the request has to outlive every draw that uses this context.
  const SweepEnsembleRequest& request;
  int32_t threads = 1;  // for each draw's own simulations
};

// One sweep on the worker's model with this profile and these deviations: the year-150 values of every
// level simulation in plan order into out.values (and the kept trajectory into out.trajectory); with
// rows, also the names and places of the levels, the labels and the trajectory's columns. Calls tick
// after each level; false when it stopped the sweep.
bool sweepDraw(const SweepDrawContext& context, const SpeciesProfile& profile,
               const std::array<double, kSimulationYears>* deviations, const DrawTick& tick, Model& model,
               EnsembleDraw& out, Ensemble* rows) {
  model.settings = context.request.settings;
  // Set after the line above, since assigning the settings also replaces their profile.
  model.settings.profile = profile;
  // With no files to write, runSweep skips the result file set and goes straight to the levels.
  model.output.writeFiles = false;
  model.detailValues = false;
  // The single trajectory row chosen below is honoured only while keepTrajectories is off; a row
  // of -1 keeps none.
  model.keepTrajectories = false;
  model.trajectoryLevel = context.request.trajectoryRow;
  model.threads = context.threads;
  model.population.recruitmentDeviations = deviations;
  out.values.clear();

  SweepIndicators indicators;
  const SimulationPlan* plan = nullptr;
  int32_t groups = 1;
  bool goOn = true;
  SweepObserver observer;
  observer.planned = [&](const SimulationPlan& planned) {
    // The plan lives inside runSweep, so this pointer is good for the callbacks only, not after
    // runSweep returns.
    plan = &planned;
    groups = planned.simulations.front().management.mixedClasses ? kAnglerGroups : 1;
    const auto columns = static_cast<std::size_t>(kLakeVariableCount + groups * kAnglerVariableCount + kIndicatorCount);
    out.values.reserve(static_cast<std::size_t>(planned.levelCount()) * columns);
  };
  observer.levelStarts = [&](int32_t) { return goOn; };
  observer.levelCaptured = [&](int32_t i, int32_t j, int32_t k, const LevelView& view) {
    // Place in plan order: with 3 repetitions, scenario 1, repetition 2 has 1 * 3 + 2 = 5
    // repetitions before it, so n is 5 * kLevels + k.
    const auto n = static_cast<std::size_t>((i * plan->repetitionCount + j) * kLevels + k);
    const PlannedSimulation& job = plan->level(n);
    const LakeState& endOfYear = view.endOfYear;
    // The order of these appends is the column order: lake variables, angler variables group by
    // group, then indicators. The sweep's own thread makes them level by level, so they need no
    // lock.
    for (const LakeVariable& v : kLakeVariables) out.values.push_back(v.value(endOfYear.header));
    for (int32_t g = 0; g < groups; ++g) {
      for (const AnglerVariable& v : kAnglerVariables) {
        out.values.push_back(v.value(endOfYear.groups[static_cast<std::size_t>(g)]));
      }
    }
    for (double value : indicatorValues(indicators.level(model, job.management, job.species, job.stocking, endOfYear))) {
      out.values.push_back(value);
    }
    if (rows != nullptr) {
      if (n == 0) {
        Evaluation labels;
        labels.groups = groups;
        std::vector<std::string> classNames;
        for (int32_t g = 0; g < groups; ++g) {
          labels.classNames[static_cast<std::size_t>(g)] = std::string(endOfYear.groups[static_cast<std::size_t>(g)].params.className);
          classNames.push_back(labels.classNames[static_cast<std::size_t>(g)]);
        }
        rows->columnLabels = outcomeLabels(labels);
        if (context.request.trajectoryRow >= 0) rows->trajectoryLabels = trajectoryColumnLabels(classNames);
      }
      const LevelSettings& levels = model.output.levels;
      const auto l = static_cast<std::size_t>(k);
      rows->rowNames.push_back("scenario " + std::to_string(i) + ", repetition " + std::to_string(j) + ", level " +
                               std::to_string(k));
      rows->sweepRows.push_back(SweepRow{
          i, j, k,
          {levels.levelLicNha[l], levels.levelLicCost[l], levels.levelBagLimit[l], levels.levelPropMsl[l],
           levels.levelMslCm[l], levels.levelUslCm[l], levels.levelYoyStockDensity[l], levels.levelNonYoyStockDensity[l],
           static_cast<double>(job.management.habitatType), static_cast<double>(job.management.excludeStocked)}});
    }
    // A stop is only noted here, and levelStarts then refuses the next level. After the last level
    // there is no next one, so the final return tests goOn too.
    if (!tick()) goOn = false;
  };
  observer.scenarioDone = [&](int32_t i) {
    // The axis as the tables show it: with adult stocking as the axis, what each repetition's last
    // level stocked.
    if (rows == nullptr) return;
    for (SweepRow& row : rows->sweepRows) {
      // axisValues holds one scenario at a time and is replaced when the next one starts, so it is
      // copied now, and only into this scenario's rows.
      if (row.scenario == i) row.axisValue = model.output.axisValues[static_cast<std::size_t>(row.repetition)];
    }
  };
  const bool finished = runSweep(model, observer);
  // The deviations belong to the caller's draw, while a worker's model can go on to another one.
  model.population.recruitmentDeviations = nullptr;
  if (finished && context.request.trajectoryRow >= 0) {
    out.trajectory = std::move(model.trajectories[static_cast<std::size_t>(context.request.trajectoryRow)].values);
    if (rows != nullptr) rows->trajectoryLabels.erase(rows->trajectoryLabels.begin());  // the year
  }
  // Swapping with an empty vector lets go of the memory, which clear() would keep allocated.
  std::vector<Trajectory>().swap(model.trajectories);
  return finished && goOn;
}

int32_t allThreads(int32_t requested) {
  if (requested > 0) return requested;
  // hardware_concurrency() may return 0 when the number is not known; one thread is used then.
  return std::max<int32_t>(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
}

}  // namespace

int32_t sweepLevelCount(int32_t scenarioType) {
  // The scenario type indexes the table directly, so it has to be a valid row before this call.
  const PlanRow& plan = kPlanTable[static_cast<std::size_t>(scenarioType)];
  return plan.scenarioCount * plan.repetitionCount * kLevels;
}

std::optional<std::string> sweepEnsembleProblem(const SweepEnsembleRequest& request) {
  if (request.draws < 1 || request.draws > kMaxDraws) {
    return "draws is " + std::to_string(request.draws) + ", accepted 1 to " + std::to_string(kMaxDraws);
  }
  if (auto problem = firstDrawProblem(request.firstDraw, request.draws)) return problem;
  const int32_t levels = sweepLevelCount(request.settings.scenarioType);
  // Multiplied as double, so the product cannot overflow an int32_t. With 200 levels, 5000 draws
  // make exactly 1000000 and pass, while 5001 are refused. The central run is not counted.
  if (static_cast<double>(request.draws) * levels > kMaxSweepSimulations) {
    return std::to_string(request.draws) + " draws of the " + std::to_string(levels) +
           " level simulations of scenario type " + std::to_string(request.settings.scenarioType) +
           " are more than 1000000 level simulations; use at most " +
           std::to_string(static_cast<int64_t>(kMaxSweepSimulations) / levels) + " draws";
  }
  if (request.trajectoryRow < -1 || request.trajectoryRow >= levels) {
    return "the trajectory kept is that of level simulation " + std::to_string(request.trajectoryRow) +
           ", accepted -1 (none) to " + std::to_string(levels - 1);
  }
  return std::nullopt;
}

bool runSweepEnsemble(const SweepEnsembleRequest& request, Ensemble& ensemble) {
  const SpeciesProfile base = baseProfile(request.settings);
  ensemble = emptyEnsemble(request.uncertainty, request.firstDraw);
  ensemble.trajectoryRow = request.trajectoryRow;
  const int64_t levels = sweepLevelCount(request.settings.scenarioType);
  const int64_t total = (static_cast<int64_t>(request.draws) + 1) * levels;
  const auto report = [&](int64_t done) { return !request.progress || request.progress(done, total); };

  const int32_t threads = allThreads(request.threads);
  const int32_t drawWorkers = drawThreads(threads, static_cast<std::size_t>(request.draws));
  {
    // The run without uncertainty on every thread, on the calling one.
    auto model = std::make_unique<Model>();
    EnsembleDraw central;
    // A plain counter is enough, as these ticks come on the calling thread. It ends at levels,
    // from where the draws' count goes on.
    int64_t done = 0;
    const DrawTick tick = [&] { return report(++done); };
    if (!sweepDraw(SweepDrawContext{request, threads}, base, nullptr, tick, *model, central, &ensemble)) return false;
    ensemble.central = std::move(central.values);
    ensemble.centralTrajectory = std::move(central.trajectory);
  }
  const auto count = static_cast<std::size_t>(request.draws);
  // Sized before the workers start, so no entry moves while they write to theirs.
  ensemble.draws.assign(count, EnsembleDraw{});
  // With fewer draws than threads, each draw's sweep spreads its simulations over the threads left.
  const SweepDrawContext context{request, std::max<int32_t>(1, threads / drawWorkers)};
  return runDraws(
      count, drawWorkers,
      [&](std::size_t draw, Model& model, const DrawTick& tick) {
        EnsembleDraw& out = ensemble.draws[draw];
        DrawInputs inputs;
        // The inputs are drawn from the seed and the draw's index, with nothing of the worker that
        // happens to run it.
        if (!drawInputs(base, request.uncertainty, request.seed, drawIndex(request.firstDraw, draw), inputs, out)) {
          // A draw left out still counts its level simulations as done.
          for (int64_t n = 0; n < levels; ++n) tick();
          return;
        }
        // No rows are passed, as the workers share the ensemble and the central run has already
        // filled its labels. A stopped draw returns before checkFinite, its values being
        // incomplete.
        if (!sweepDraw(context, inputs.profile, inputs.recruitmentDeviations(), tick, model, out, nullptr)) return;
        checkFinite(ensemble, draw, out);
      },
      [&](int64_t done) { return report(levels + done); });
}

}  // namespace fennow
