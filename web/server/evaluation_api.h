// The web API's evaluations of regulations, lever values and grids: POST /api/evaluations.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fennow/engine.h"
#include "web_settings.h"

namespace fennow_web {

// The answer to an evaluation request (a JSON object): the HTTP status and the JSON body.
//
// Request: {"settings": {...} (the sweep settings, optional; "profile" among them or beside them), then
//   either
//   "regulations": [{"name": "today", "min_size_cm": 45, "bag": 3}, ...] with "status_quo": "today"
//   (optional; the first regulation), or
//   "levers": [{"field": "min_size_cm", "values": [30, 40] or "30:70:10"}, ...] (one or two) with
//   "regulation": {...}
//   (optional; the status quo whose fields the values replace, else the unregulated lake)}.
// An absent field or null is empty. With "ensemble": {"draws": 48, "seed": 1, "uncertainty": {...} (the
//   description, an object or its text), "targets": ["B_B0 >= 0.4"]}, the rows are the run without
//   uncertainty and "ensemble" holds {"draws", "seed", "statistics": ["mean", "q05", ...],
//   "summary": a row per regulation and statistic (columns as "columns"), "probabilities":
//   [{"target", "values": one per regulation}], "problems": the sentences of the draws left out}.
// Answer 200: {"columns": [...], "rows": [[...], ...] (null where a value is empty or not a number),
//   "names": [...], "status_quo": row or -1}; 400: {"error": one sentence, "setting": the field,
//   "field": the profile field, for a profile that cannot run}.
struct EvaluationAnswer {
  int status = 200;
  nlohmann::json body;
};
EvaluationAnswer evaluate(const nlohmann::json& request);

// An evaluation request read and checked, ready to run: the engine's records and the texts and
// numbers they point into. It is not copied or moved once read (the records point into it).
struct EvaluationRequest {
  fennow_settings settings{};
  ProfileHandle profile;  // settings.profile
  std::deque<std::string> names;
  std::vector<fennow_regulation> regulations;
  int32_t statusQuo = 0;
  std::vector<std::string> fields;
  std::vector<std::vector<double>> values;
  std::vector<fennow_lever_values> levers;
  bool isEnsemble = false;
  bool isSweep = false;         // an ensemble of the settings' sweep instead of regulations
  int32_t trajectoryRow = -1;   // the level simulation (or regulation) whose yearly bands are kept
  fennow_ensemble ensemble{};
  std::string uncertainty;
  std::vector<std::string> targets;

  EvaluationRequest() = default;
  EvaluationRequest(const EvaluationRequest&) = delete;
  EvaluationRequest& operator=(const EvaluationRequest&) = delete;
};

// Reads the request into `out`; the answer 400 when it cannot run. With "sweep": true the request is an
// ensemble of the settings' whole sweep (no regulations); its answer's rows are the level simulations
// in plan order, "lead_columns"/"lead" their scenario, repetition, level, settings columns and axis
// value. "trajectory_row" keeps the yearly trajectory of that row: "trajectory" then holds its
// columns, the run without uncertainty ("central") and each statistic's rows ("q05" ...).
std::optional<EvaluationAnswer> readEvaluation(const nlohmann::json& request, EvaluationRequest& out);
// Runs a request read by readEvaluation on the engine and answers with its results. The engine keeps
// an ensemble's results (the draws, the convergence) until its next run.
EvaluationAnswer runEvaluation(fennow_engine* engine, const EvaluationRequest& request);

// The regulation fields as the page's table offers them.
nlohmann::json regulationFieldsJson();

}  // namespace fennow_web
