// The views of a sweep on the command line: `fennow trajectory`, `fennow tradeoff`, `fennow grid`
// and `fennow compare`. Each takes the settings of `fennow run`, runs the sweep in memory through the
// engine (writing result files only with --output-dir) and shows one view as a table, CSV or SVG.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "options.h"
#include "settings.h"

namespace fennow_cli {

enum class ViewKind { Trajectory, Tradeoff, Grid, Compare };

struct ViewOptions {
  RunChoice choice = choiceAtLoad();
  GivenSettings settings;           // the sweep settings as given
  std::string outputDirectory;      // also write the result files here; empty: none
  int scenario = -1;                // --scenario-index, from 0; -1: every one (trajectory: the first)
  int scenarioNumber = 0;           // --scenario, its older spelling counting from 1; 0: not given
  int statusQuo = 0;                // the level the others are compared with
  std::string variable = "Nd_lake"; // trajectory, grid
  std::vector<std::string> variables;  // compare; empty: the default set
  std::string xLabel;               // tradeoff
  std::string yLabel;
  std::string plotPath;
  CsvChoice csv;
};

struct ViewCommand {
  ViewKind kind = ViewKind::Trajectory;
  CLI::App* command = nullptr;
  ViewOptions options;
};

using ViewCommands = std::array<ViewCommand, 4>;

// Adds the four view subcommands to the application.
void addViewCommands(CLI::App& app, ViewCommands& commands);

// The view subcommand given on the command line, or nullptr.
ViewCommand* chosenView(ViewCommands& commands);

// Checks the options of the chosen view before anything runs; throws CLI::ValidationError naming the
// option, the bad value and the accepted ones.
void checkView(ViewCommand& view);

// Runs the sweep and shows the view; the process's exit status.
int runView(const ViewCommand& view);

}  // namespace fennow_cli
