// `fennow batch FILE`: many sweeps from a file with one row each, run together on every core, each
// writing its result files into a directory of its own; `--shard I/N` runs the I-th of N equal shares
// (one job of a job array), and `fennow batch merge DIR...` joins the shares into what one run gives.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace fennow_cli {

struct BatchOptions {
  std::string file;
  std::string out = "output";
  std::string shard;  // "I/N"; empty for the whole file
  int jobs = 0;
  CLI::App* merge = nullptr;
  std::vector<std::string> mergeDirectories;
  std::string mergeOut;
};

// Adds `batch` with its `merge` to the program; returns the `batch` subcommand.
CLI::App* addBatchCommands(CLI::App& app, BatchOptions& options);

// Runs `fennow batch` or `fennow batch merge` as parsed; the exit status.
int batchCommand(const BatchOptions& options);

}  // namespace fennow_cli
