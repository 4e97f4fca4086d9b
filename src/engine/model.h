// Everything one sweep works on: the run settings and one field per layer's records. The engine owns
// one Model per sweep it runs; tests build their own.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "angling/angling_records.h"
#include "core/worker_threads.h"
#include "output/catalogue.h"
#include "output/result_grids.h"
#include "output/trajectory.h"
#include "population/population_records.h"
#include "simulation/simulation.h"
#include "sweep/run_settings.h"
#include "sweep/sweep_records.h"

namespace fennow {

// What one level simulation of a sweep leaves for the sweep's thread.
struct LevelSlot {
  PopulationRecords population;
  AnglingRecords angling;
  SimulationResult result;
  // The texts of the four detail files and the numbers of their rows, made by the worker.
  std::array<std::string, kDetailKinds> details;
  std::array<std::vector<double>, kDetailKinds> detailValues;
};

struct Model {
  RunSettings settings;
  SweepRecords sweep;
  PopulationRecords population;
  AnglingRecords angling;
  OutputRecords output;
  // With keepTrajectories the sweep keeps the yearly trajectory of every level simulation, in the
  // order of the plan: index (scenario x repetitions + repetition) x 11 + level.
  bool keepTrajectories = false;
  // Without keepTrajectories, the one level simulation (plan order) whose trajectory the sweep keeps
  // at its index; -1 for none.
  int32_t trajectoryLevel = -1;
  std::vector<Trajectory> trajectories;
  // False: the sweep hands its observer no detail rows (LevelView::detailValues stay empty).
  bool detailValues = true;
  // Threads the sweep runs its simulations on; 0 for one per core.
  int32_t threads = 0;
  // Where those threads come from; without any, the sweep starts its own. With them, the records the
  // levels are simulated into are also kept for the next sweep.
  WorkerThreads* workers = nullptr;
  std::vector<std::unique_ptr<LevelSlot>> levelSlots;
  // The burn-in the simulations of the running sweep share.
  BurnIn burnIn;
  // The simulations of the last sweep's plan, one for all those with the same inputs: what it runs
  // when it is not stopped.
  int32_t distinctSimulations = 0;
};

}  // namespace fennow
