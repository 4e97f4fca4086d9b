// The sweep run: every scenario, repetition and level of the plan, with baselines, captures and files.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/model.h"
#include "output/catalogue.h"
#include "core/simulation_plan.h"

namespace fennow {

// The snapshots of a level simulation's last year (before angling and at the end of the year).
struct LevelView {
  const LakeState& startOfYear;
  const LakeState& endOfYear;
  // The numbers of the level's detail rows by kind (kDetailNames), as appendAgeSummaryValues and
  // appendSizeClassValues give them, made on the worker that ran the level.
  const std::array<std::vector<double>, kDetailKinds>& detailValues;
};

// What a sweep reports while it runs, on the sweep's thread and in the order of the plan, except for
// levelSimulated. Any member may be empty.
struct SweepObserver {
  // Once the sweep's plan is made, before any simulation; the plan lives until the sweep returns.
  std::function<void(const SimulationPlan& plan)> planned;
  // On the worker that ran level k of repetition j of scenario i, as soon as it has run and before it
  // is captured: called for several levels at the same time, so it may write only what is that
  // level's own.
  std::function<void(int32_t i, int32_t j, int32_t k, const LevelView& level)> levelSimulated;
  // Before level simulation n (0-based, plan order); false stops the sweep before that level.
  std::function<bool(int32_t n)> levelStarts;
  // A console line, without its line end ("Sim # 3").
  std::function<void(const std::string& line)> console;
  // After level k of repetition j of scenario i was captured, with the level's snapshots of its last
  // year; the model's management and species are those the level ran with.
  std::function<void(int32_t i, int32_t j, int32_t k, const LevelView& level)> levelCaptured;
  // After the last repetition of scenario i, when the grids hold the whole scenario.
  std::function<void(int32_t i)> scenarioDone;
  // A result file that could not be written (the file and the reason); false stops the sweep at the
  // next level.
  std::function<bool(const std::string& problem)> fileFailed;
  // What the output directory held from a sweep that ended early and what was done about it, or that
  // the sweep waits for another one's commit there.
  std::function<void(const std::string& line)> notice;
};

// Runs the whole sweep of model.settings, starting with startSweep, its simulations on model.threads
// threads (0: one per core). Writes the result files into model.output.outputDirectory unless
// model.output.writeFiles is false: under temporary names, all moved into place at the end when every
// one was written, so a sweep that fails or is stopped leaves the files from before as they were (a set
// not put in place is one more problem for fileFailed). The files, the observer's calls and the model
// at the end are the same for every number of threads. Returns false when the observer stopped it.
bool runSweep(Model& model, const SweepObserver& observer);

// Where a desktop run's lines go; the desktop host points them at standard output and standard error.
// An empty one drops its lines.
struct DesktopConsole {
  // A console line, without its line end ("Sim # 3").
  std::function<void(const std::string& line)> line;
  // A result file that could not be written (the file and the reason); the sweep goes on.
  std::function<void(const std::string& problem)> fileFailed;
  // As SweepObserver::notice.
  std::function<void(const std::string& line)> notice;
};

// The sweep as the desktop host runs it: progress rises by one before each level simulation, each
// level gives console a "Sim # " line with its running count, and a file that cannot be written is
// given to console.fileFailed while the sweep goes on.
void runSweep(Model& model, std::atomic<int32_t>& progress, const DesktopConsole& console);

}  // namespace fennow
