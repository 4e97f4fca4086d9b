// The web API's evaluations of regulations, lever values and grids: POST /api/evaluations.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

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

// The regulation fields as the page's table offers them.
nlohmann::json regulationFieldsJson();

}  // namespace fennow_web
