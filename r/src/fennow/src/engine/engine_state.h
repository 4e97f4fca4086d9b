// The engine behind include/fennow/engine.h: everything one sweep needs and the results of the last one.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/ensemble_run.h"
#include "engine/model.h"
#include "fennow/engine.h"

namespace fennow {

// An allocator under which a vector's resize leaves its doubles unset: the detail tables are sized
// for the whole sweep at its start and filled by the workers, so their memory is written once, and
// first touched by the workers rather than by the sweep's thread.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <typename U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
      ::new (static_cast<void*>(p)) U;
    } else {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  }
};

// One table of doubles with its labels, kept so that fennow_table can point into it.
struct ResultTable {
  std::string label;
  std::string variable;
  int32_t anglerClass = -1;
  int32_t rows = 0;
  int32_t columns = 0;
  std::vector<std::string> columnLabels;
  std::vector<const char*> columnLabelPointers;  // into columnLabels, filled by sealTable
  std::vector<double, UnsetAllocator<double>> values;  // row-major
};

// Points columnLabelPointers at the labels; call once the labels are final.
void sealTable(ResultTable& table);

// What the repetitions of one scenario varied.
struct ScenarioAxis {
  std::string name;
  int32_t repetitions = 1;
  std::array<double, 4> values{-1.0, -1.0, -1.0, -1.0};
};

// Everything a finished run leaves for the result calls.
struct EngineResults {
  std::vector<ResultTable> tables;  // in the order a sweep writes them
  std::vector<ScenarioAxis> axes;   // one per scenario
  // [kind][repetition]; only the repetitions of the run are filled.
  std::array<std::array<ResultTable, 4>, 4> details;
  int32_t repetitions = 0;
  // With settings->trajectories, one table per level simulation (trajectory_tables.h), index
  // (scenario x repetitions + repetition) x 11 + level; empty otherwise.
  std::vector<ResultTable> trajectories;
  // The reference indicators of every level simulation in plan order (the index of trajectories):
  // B0, E0, B, E, B/B0, E/E0 (regulation_run.h).
  std::vector<std::array<double, 6>> indicators;
};

// What the last evaluation of regulations (named ones, a lever's values or a grid) leaves: one table
// with a row per regulation, and its trajectories on request.
struct EvaluationResults {
  std::vector<std::string> names;
  int32_t statusQuo = -1;  // the status quo's row; -1 when it is not one of the rows
  ResultTable table;
  std::vector<ResultTable> trajectories;  // one per row, with settings->trajectories
};

// What the last ensemble leaves: its draws, the run without uncertainty, the summaries, the sentences
// of the draws left out, and the last convergence view asked for.
struct EnsembleResults {
  Ensemble ensemble;
  std::vector<std::string> names;
  int32_t statusQuo = -1;
  int32_t scenarioType = -1;  // the sweep's scenario type; -1 for regulations
  ResultTable draws;
  ResultTable central;
  ResultTable summary;
  ResultTable convergence;
  // With a kept trajectory: the run without uncertainty's, then one per statistic.
  std::vector<ResultTable> trajectories;
  // The lines of a block's text that say which ensemble its draws belong to (seed, uncertainty), and
  // the block text of these results once asked for.
  std::string origin;
  std::string block;
};

}  // namespace fennow

struct fennow_engine {
  // The records of the sweeps this engine runs; they persist from one run to the next (species code 10
  // keeps the species of the previous run).
  std::unique_ptr<fennow::Model> model = std::make_unique<fennow::Model>();
  // The threads its sweeps run on, kept from one run to the next.
  std::unique_ptr<fennow::WorkerThreads> workers = std::make_unique<fennow::WorkerThreads>();
  // Where the result files go, ending with a separator; nothing: no files.
  std::optional<std::string> outputDirectory;
  fennow_progress_fn progress = nullptr;
  void* progressUser = nullptr;
  fennow_log_fn log = nullptr;
  void* logUser = nullptr;
  fennow_log_fn notice = nullptr;
  void* noticeUser = nullptr;

  std::atomic<bool> running{false};
  // Guards the start and end of a run, so that fennow_engine_free can wait for the end; runner is the
  // thread of the run, and freeWhenDone is set when a callback of the run frees the engine.
  std::mutex runMutex;
  std::condition_variable runEnded;
  std::thread::id runner;
  bool freeWhenDone = false;
  std::atomic<bool> cancelRequested{false};
  std::atomic<int32_t> levelsDone{0};
  std::atomic<int32_t> levelsTotal{0};

  std::string error;
  std::unique_ptr<fennow::EngineResults> results;
  std::unique_ptr<fennow::EvaluationResults> evaluation;
  std::unique_ptr<fennow::EnsembleResults> ensemble;
  // The row whose yearly trajectory every draw of the next ensemble keeps; -1 for none.
  int32_t ensembleTrajectoryRow = -1;
};
