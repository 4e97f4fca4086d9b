// Regulations on the command line: `fennow evaluate` compares named regulations with a status quo,
// `fennow run --lever F --values V` sweeps one regulation field over any values and `fennow grid
// --lever F --values V --lever G --values W` runs every combination of two. Each shows a table, CSV
// (--csv) or an SVG chart (--plot) with the reference indicators B/B0 and E/E0.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "options.h"
#include "settings.h"

namespace fennow_cli {

// The regulations a command evaluates, as the user gives them.
struct RegulationOptions {
  std::string file;                       // --regulations FILE (CSV)
  std::vector<std::string> texts;         // --regulation "today: min_size_cm=45, bag=3", repeatable
  std::string statusQuo;                  // --status-quo NAME; empty: the first regulation
  std::vector<std::string> levers;        // --lever FIELD, repeatable
  std::vector<std::string> values;        // --values 30:70:5, one per --lever
  std::vector<std::string> variables;     // --variables; empty: the default set
};

struct EvaluateOptions {
  RunChoice choice = choiceAtLoad();
  GivenSettings settings;
  RegulationOptions regulations;
  std::string plotPath;
  CsvChoice csv;
};

// Adds `fennow evaluate`.
CLI::App* addEvaluateCommand(CLI::App& app, EvaluateOptions& options);
// Adds --lever/--values (and --regulation for the status quo the values change) to `run` or `grid`.
void addLeverOptions(CLI::App& command, RegulationOptions& options, int levers);

// Whether --lever was given: `run` and `grid` then run the user's levers instead of a sweep.
inline bool leversGiven(const RegulationOptions& options) { return !options.levers.empty(); }

// The fields of one CSV line, without the spaces around them; a field in double quotes may hold commas
// ("" is a quote).
std::vector<std::string> csvFields(const std::string& line);

// The results of an engine's last evaluation as `fennow evaluate --csv` prints them.
void writeEvaluationCsv(const fennow_engine* engine, std::ostream& out);

// Runs `fennow evaluate`; the process's exit status.
int runEvaluate(const EvaluateOptions& options);
// Runs `run`/`grid` with levers: a table over the values (one lever) or of the cells (two), `variable`
// the grid's cell value. The process's exit status.
int runLevers(const RunChoice& choice, const RegulationOptions& options, const std::string& plotPath, const CsvChoice& csv,
              const std::string& variable);

}  // namespace fennow_cli
