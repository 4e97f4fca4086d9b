// Ensembles of a scenario type's sweep: the whole sweep (every scenario, repetition, level and
// baseline) once without uncertainty and then for every draw, with draw i's parameter set and
// recruitment deviations in all of its simulations. A draw keeps only the year-150 values of its level
// simulations (and, on request, one level's yearly trajectory), never its files or other trajectories.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/ensemble_run.h"

namespace fennow {

struct SweepEnsembleRequest {
  RunSettings settings;  // the sweep: settings.scenarioType, the lake and its profile (or species code)
  Uncertainty uncertainty;
  uint64_t seed = kDefaultSeed;
  int32_t draws = kDefaultDraws;
  int32_t firstDraw = 1;  // runs draws firstDraw .. firstDraw + draws - 1 of the ensemble of the seed
  int32_t threads = 0;  // 0: one per core
  // The level simulation (plan order) whose yearly trajectory every draw keeps; -1 for none.
  int32_t trajectoryRow = -1;
  // On the calling thread as level simulations finish, with those done and in all (the run without
  // uncertainty and every draw); false stops the ensemble before its next level simulation.
  std::function<bool(int64_t done, int64_t total)> progress;
};

// The level simulations of one sweep of this scenario type.
int32_t sweepLevelCount(int32_t scenarioType);

// Why the request cannot run (draws outside 1..kMaxDraws, too many simulations, a trajectory row
// outside the sweep); nothing when it can. The settings are checked before.
std::optional<std::string> sweepEnsembleProblem(const SweepEnsembleRequest& request);

// Runs the sweep without uncertainty and then every draw, the draws spread over the threads (a sweep's
// own simulations over several threads when there are fewer draws than threads); false when the
// progress callback stopped it. The rows of the ensemble are the level simulations in plan order.
bool runSweepEnsemble(const SweepEnsembleRequest& request, Ensemble& ensemble);

}  // namespace fennow
