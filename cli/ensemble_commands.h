// `fennow ensemble`: regulations (or a lever's values, or a grid of two, or a scenario type's sweep)
// run for many parameter sets drawn from an uncertainty description beside the profile, shown as
// medians with 10-90 % bands, the probability of meeting each target, a CSV of the summaries and a
// chart with whiskers or bands; or one row's banded trajectory, or its summary as the draws accumulate.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "ensemble_blocks.h"
#include "evaluate_commands.h"

namespace fennow_cli {

struct EnsembleOptions {
  RunChoice choice = choiceAtLoad();
  GivenSettings settings;
  RegulationOptions regulations;
  int draws = 48;
  uint64_t seed = 1;
  std::string uncertaintyPath;        // --uncertainty; empty: the --profile file's description
  std::vector<std::string> targets;   // --target "B_B0>=0.4", repeatable
  CsvChoice csv;
  std::string plotPath;
  std::string trajectory;  // --trajectory VARIABLE: the banded trajectory of the --for row
  bool convergence = false;
  std::string focus;       // --for: the regulation, lever value or sweep level of those views
  EnsembleBlockOptions blocks;
};

CLI::App* addEnsembleCommand(CLI::App& app, EnsembleOptions& options);
// Runs `fennow ensemble`; the process's exit status.
int runEnsemble(const EnsembleOptions& options);

}  // namespace fennow_cli
