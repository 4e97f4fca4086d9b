// A batch of sweeps over one pool of threads: each member in an engine of its own, the longest first,
// with one progress and one cancel over all of them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "fennow/engine.h"

namespace fennow {

// One member of a batch: what it runs, what may keep it from running, and its engine and outcome.
// A kind of row other than a sweep is one more way of filling problem, levels and run.
struct BatchMember {
  // Why the member cannot run (checked before any member runs); nothing when it can.
  std::function<std::optional<std::string>()> problem;
  // Its level simulations: the order members start in and their share of the progress.
  int32_t levels = 0;
  // Runs the member on its engine with the given threads; a code of engine.h.
  std::function<int(fennow_engine& engine, int32_t threads)> run;
  std::unique_ptr<fennow_engine> engine;
  int status = FENNOW_E_NO_RESULT;
};

// The member for a sweep with these settings writing into outputDirectory (nothing: memory only).
BatchMember sweepMember(const fennow_settings& settings, std::optional<std::string> outputDirectory);

// Runs every member as fennow_batch_run describes; never throws.
int runBatch(fennow_batch& batch, int32_t threads);

}  // namespace fennow

struct fennow_batch {
  std::vector<fennow::BatchMember> members;
  fennow_progress_fn progress = nullptr;
  void* progressUser = nullptr;
  fennow_log_fn notice = nullptr;
  void* noticeUser = nullptr;

  std::atomic<bool> running{false};
  std::atomic<bool> cancelRequested{false};
  std::atomic<int32_t> levelsDone{0};
  std::atomic<int32_t> levelsTotal{0};
  std::string error;
};
