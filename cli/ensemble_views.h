// The views of `fennow ensemble` besides the summary of regulations: the summary of a sweep's
// ensemble (a table per scenario, CSV, banded sweep panels), and for every kind of ensemble the banded
// trajectory of one row and the convergence of its summary as the draws accumulate.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fennow/engine.h"
#include "output_options.h"

namespace fennow_cli {

// How the views name the run and where they write.
struct EnsembleShow {
  std::string title;    // "100 draws (seed 1) of ..."
  std::string context;  // species, licences and anglers in words
  std::vector<std::string> variables;  // --variables; empty: the view's default
  std::vector<std::string> targets;
  CsvChoice csv;        // --csv: the CSV in place of the table, or into a file
  std::string plotPath;
};

// The row of `--for`: for a sweep "scenario:repetition:level" (a level alone: of scenario 0,
// repetition 0) among the plan's rows; for regulations a name among names; for a lever's values the
// value (for a grid "value,value") among leverValues. Empty text: the sweep's first row, the status
// quo, the first value. nullopt with the problem otherwise.
struct FocusChoices {
  int scenarioType = -1;                  // a sweep's type, or -1
  std::vector<std::string> names;         // regulations' names
  int statusQuo = 0;
  std::vector<std::vector<double>> leverValues;  // one list per lever, for lever ensembles
};
std::optional<int> focusRow(const std::string& text, const FocusChoices& choices, std::string& problem);

// The sweep ensemble's summary: a table per scenario (median [10 %, 90 %] per level and repetition,
// the probability of each target), --csv all statistics, --plot panels over the lever with 50 % and
// 90 % bands and the run without uncertainty dashed. The exit status.
int showSweepEnsemble(const fennow_engine* engine, const EnsembleShow& show);

// The kept trajectory of the engine's last ensemble for one variable: a table of a few years, --csv
// every year and statistic, --plot the median with 50 % and 90 % bands per year. The exit status.
int showEnsembleTrajectory(const fennow_engine* engine, const std::string& rowName, const std::string& variable,
                           const EnsembleShow& show);

// The summary of one row as the draws accumulate, for the chosen columns: a table at a few numbers of
// draws, --csv every number, --plot the mean and median with the 10-90 % band. The exit status.
int showEnsembleConvergence(fennow_engine* engine, int row, const EnsembleShow& show);

}  // namespace fennow_cli
