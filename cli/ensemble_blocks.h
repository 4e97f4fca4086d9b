// Blocks of an ensemble's draws on the command line: `fennow ensemble --first-draw F --draws N --block
// FILE` runs and writes one block (a job of a scheduler's array), `fennow ensemble --join FILE...`
// shows the ensemble the blocks make together, as one run of all the draws shows it.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "evaluate_shared.h"
#include "fennow/engine.h"

namespace fennow_cli {

struct EnsembleBlockOptions {
  int firstDraw = 1;
  std::string blockPath;               // --block: write the draws run here
  std::vector<std::string> joinPaths;  // --join: the blocks to show instead of running
  const CLI::Option* draws = nullptr;  // whether --draws and --first-draw were given
  const CLI::Option* first = nullptr;
};

// Adds --first-draw, --block and --join to the ensemble command (after its --draws).
void addEnsembleBlockOptions(CLI::App& ensemble, EnsembleBlockOptions& options);

// The texts of the --join files; false, having said which cannot be read, otherwise.
bool readJoinFiles(const EnsembleBlockOptions& options, std::vector<std::string>& texts);

// The blocks' texts joined on a new engine: each must be of the ensemble's seed, and together they must
// hold the --first-draw and --draws given (any, when not given).
Outcome joinBlockFiles(const EnsembleBlockOptions& options, const std::vector<std::string>& texts,
                       const fennow_ensemble& ensemble);

// Whether the joined blocks hold the regulations given (names; with levers, only their number of
// rows), else says which they hold.
bool joinedAsGiven(const EnsembleBlockOptions& options, const fennow_engine* engine,
                   const std::vector<std::string>& names, std::size_t rows);

// Writes the engine's ensemble into --block (when given) under a temporary name first, so that a
// block file is never partly written; false, having said why, when it cannot.
bool writeBlockFile(const EnsembleBlockOptions& options, fennow_engine* engine);

// The number of draws of the engine's ensemble.
int ensembleDraws(const fennow_engine* engine);

}  // namespace fennow_cli
