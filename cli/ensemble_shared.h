// What the views of an ensemble share: its tables without their leading columns, lined up with an
// evaluation's columns, and the statistics by name.
#pragma once

#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "evaluate_shared.h"
#include "fennow/engine.h"

namespace fennow_cli {

// A table of the last ensemble without its leading columns, so that its values line up with the
// columns of an evaluation.
struct ValueTable {
  std::vector<double> values;
  EvaluationView view;
  int rowsPerRegulation = 1;
  double at(int regulation, int statistic, int column) const {
    return values[static_cast<std::size_t>((regulation * rowsPerRegulation + statistic) * view.table.columns + column)];
  }
};

inline ValueTable valuesOf(const fennow_table& table, int leading, int rowsPerRegulation, std::vector<std::string> names,
                    int statusQuo) {
  ValueTable out;
  out.rowsPerRegulation = rowsPerRegulation;
  for (int32_t r = 0; r < table.rows; ++r) {
    for (int32_t c = leading; c < table.columns; ++c) out.values.push_back(table.values[r * table.columns + c]);
  }
  fennow_table shifted = table;
  shifted.columns = table.columns - leading;
  shifted.column_labels = table.column_labels + leading;
  shifted.values = out.values.data();
  out.view = viewOf(shifted, std::move(names), statusQuo);
  return out;
}

// Statistic rows of the summary table.
inline int statistic(const char* name) {
  for (int32_t s = 0; s < fennow_ensemble_statistic_count(); ++s) {
    if (std::string(fennow_ensemble_statistic(s)) == name) return s;
  }
  return 0;
}

inline std::string quoted(const std::string& text) {
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string out = "\"";
  for (char ch : text) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

// The probability of each target for every row of the engine's last ensemble, one list per target;
// nothing, having said why on standard error, when the library refuses a target.
inline std::optional<std::vector<std::vector<double>>> targetProbabilities(const fennow_engine* engine,
                                                                           const std::vector<std::string>& targets) {
  std::vector<std::vector<double>> probabilities;
  char message[512];
  for (const std::string& target : targets) {
    std::vector<double> p(static_cast<std::size_t>(fennow_engine_ensemble_count(engine)));
    if (fennow_engine_ensemble_target(engine, target.c_str(), p.data(), static_cast<int32_t>(p.size()), message,
                                      sizeof message) != FENNOW_OK) {
      std::cerr << "fennow: --target: " << message << "\n";
      return std::nullopt;
    }
    probabilities.push_back(std::move(p));
  }
  return probabilities;
}

}  // namespace fennow_cli
