// The command-line options of `fennow run` and `fennow read`, with validators that turn the user's
// words into the library's numbers and reject anything else before the library is called.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "settings.h"

namespace fennow_cli {

struct SettingsOptions {
  RunChoice choice = choiceAtLoad();
  std::vector<int> classMix;  // three percentages, empty for a single angler class
  std::string plotPath;
  bool csv = false;
  bool verbose = false;
};

// Adds the settings of a sweep (species, licences, scenario type, stocking interval, habitat, growth,
// survival, angler class and class mix) to a subcommand; the three class-mix percentages go to classMix.
void addSweepOptions(CLI::App& command, RunChoice& choice, std::vector<int>& classMix);

// Adds every setting and the presentation options to a subcommand.
void addSettingsOptions(CLI::App& command, SettingsOptions& options);

// Adds -j/--jobs, the threads a sweep's simulations run on (default: every core), to a subcommand
// that runs a sweep.
void addJobsOption(CLI::App& command, RunChoice& choice);

// One of CLI11's validators, with its failure message replaced by "'<value>' " + rejection.
CLI::Validator explained(CLI::Validator check, std::string rejection);
// A whole number low..high: "'<value>' is not <what>; accepted values: <low> to <high>".
CLI::Validator integerRange(int low, int high, const std::string& what);

// The species option's validator: a name or a code, turned into the code.
CLI::Validator speciesValidator();

// The help text after the options: scenario types, species, output variables and columns.
std::string settingsFooter();

}  // namespace fennow_cli
