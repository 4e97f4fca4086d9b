// `fennow check`: the settings a sweep of these options would run with, checked by the library,
// without running it.
#pragma once

#include <CLI/CLI.hpp>

#include "options.h"

namespace fennow_cli {

struct CheckOptions {
  RunChoice choice = choiceAtLoad();
  GivenSettings settings;
};

// Adds the `check` subcommand; returns it so that main can see whether it was chosen.
CLI::App* addCheckCommand(CLI::App& app, CheckOptions& options);

// Checks the given settings; prints every setting with its value and returns 0, or prints the
// library's sentence to standard error and returns the usage exit code.
int checkCommand(CheckOptions& options, int usageExitCode);

}  // namespace fennow_cli
