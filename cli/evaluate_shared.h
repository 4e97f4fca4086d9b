// What `fennow evaluate` and `fennow ensemble` share: the library's words for the result columns,
// reading regulations from a CSV or the command line, and one engine call followed with progress
// that Ctrl-C cancels.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "fennow/engine.h"
#include "interrupt.h"
#include "settings.h"
#include "sweep_run.h"

namespace fennow_cli {

std::vector<fennow_regulation_field_info> regulationFields();
// The regulation fields' names, comma-separated.
std::string fieldNames();

// What a column of the evaluation table measures: a variable (an angler one with its class name), an
// indicator or a regulation field.
struct ColumnMeaning {
  std::string words;
  std::string unit;
};
std::optional<ColumnMeaning> meaningOf(const std::string& label);
// The label as a table heads it (B/B0 for B_B0) and as an axis titles it (with its unit).
std::string headerLabel(const std::string& label);
std::string axisTitle(const std::string& label);
// Species, licences and anglers of the run, in words.
std::string contextWords(const RunChoice& choice);
// What B/B0 and E/E0 mean, one line.
std::string indicatorNote();
// Six significant digits, a zero "0" whatever its sign.
std::string cellValue(double value);
// What the labels measure, one line each, on standard output.
void printLegend(const std::vector<std::string>& labels, std::ostream& out = std::cout);
// Whether the chart's folder exists (else says so on standard error).
bool checkPlotPath(const std::string& path);
fennow_settings settingsOf(const RunChoice& choice);

// Regulations with storage for their names (the records point into it).
struct RegulationList {
  std::deque<std::string> names;
  std::vector<fennow_regulation> regulations;

  fennow_regulation& add(const std::string& name) {
    names.push_back(name);
    fennow_regulation& regulation = regulations.emplace_back();
    fennow_regulation_init(&regulation, names.back().c_str());
    return regulation;
  }
};

// An evaluation's table with the regulations' names.
struct EvaluationView {
  fennow_table table{};
  std::vector<std::string> names;
  int statusQuo = -1;
  std::string firstClass;  // class name of the first angler group

  int column(const std::string& label) const {
    for (int32_t c = 0; c < table.columns; ++c) {
      if (label == table.column_labels[c]) return c;
    }
    return -1;
  }
  double at(int row, int column) const { return table.values[row * table.columns + column]; }
};

// The view of a table of values labelled as an evaluation's, and of the engine's last evaluation.
EvaluationView viewOf(const fennow_table& table, std::vector<std::string> names, int statusQuo);
EvaluationView viewOf(const fennow_engine* engine);
// The columns of the labels given (empty: the default set), or the problem with one of them.
std::optional<std::vector<int>> shownColumns(const EvaluationView& view, const std::vector<std::string>& given,
                                             std::string& problem);

// Reads a regulations CSV (a header of name and field names) or one regulation's text into list;
// the reason of the first problem otherwise.
std::optional<std::string> readRegulationsCsv(const std::string& path, RegulationList& list);
std::optional<std::string> addRegulationText(const std::string& text, RegulationList& list);
// The values of a lever ("30:70:5" or "30,45,60"), or the library's sentence why not.
std::optional<std::string> leverValues(const std::string& text, std::vector<double>& values);

// An engine call's outcome.
struct Outcome {
  Engine engine;
  int code = FENNOW_E_INTERNAL;
  int interrupted = 0;  // the signal that cancelled the run, or 0
};

template <typename Call>
Outcome runWithProgress(int total, const Call& call, const std::string& unit = "level simulations") {
  Outcome outcome;
  outcome.engine.reset(fennow_engine_new(nullptr));
  if (!outcome.engine) {
    outcome.code = FENNOW_E_MEMORY;
    return outcome;
  }
  const auto start = std::chrono::steady_clock::now();
  Progress progress(total, stderrIsTerminal(), unit);
  ProgressWatch watch{&progress, start};
  fennow_engine_set_progress(outcome.engine.get(), onProgress, &watch);
  {
    const CancelOnInterrupt cancelOnInterrupt(outcome.engine.get());
    outcome.code = call(outcome.engine.get());
    outcome.interrupted = cancelOnInterrupt.signal();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int32_t done = 0;
  fennow_engine_progress(outcome.engine.get(), &done, nullptr);
  progress.finish(done, seconds);
  return outcome;
}

// The exit status of a run that did not end with results, with its reason on standard error.
int failed(const Outcome& outcome);

}  // namespace fennow_cli
