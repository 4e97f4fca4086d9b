/*
 * Turns a JSON evaluation request into engine calls and the engine's tables back into JSON. The
 * work has two stages: readEvaluation checks the request and fills an EvaluationRequest, and
 * runEvaluation runs that on an engine as a plain evaluation or as an ensemble. evaluate() does
 * both in one go, while the ensemble jobs read in the request's thread and run later in a worker.
 * The filled request holds C pointers into its own strings and vectors, so it must stay in place,
 * unchanged, until the run is over. Refusals come back as a status with an error sentence and the
 * setting it names.
 */
#include "evaluation_api.h"

#include <climits>
#include <cmath>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "fennow/engine.h"
#include "web_settings.h"

namespace fennow_web {

namespace {

using json = nlohmann::json;

// The answer to a request that cannot be accepted: 400, with the member of the request at fault as
// `setting`.
EvaluationAnswer problem(const std::string& message, const std::string& setting) {
  return {400, json{{"error", message}, {"setting", setting}}};
}

// Lets a unique_ptr free the engine on whichever path evaluate() returns.
struct EngineFree {
  void operator()(fennow_engine* engine) const { fennow_engine_free(engine); }
};

// A regulation of a JSON object; the names live in `names` (the record points into it).
std::optional<std::string> readRegulation(const json& object, std::deque<std::string>& names,
                                          fennow_regulation& out, const std::string& where) {
  if (!object.is_object()) return where + " is not an object of regulation fields";
  // A name is stored even when none is given or it is not a text, so that names[i] goes with
  // regulations[i]; the status_quo search relies on that.
  names.push_back(object.contains("name") && object["name"].is_string() ? object["name"].get<std::string>() : "");
  // The pointer stays valid as more names are added, because a deque does not move its elements on
  // push_back. A vector of strings could move them and leave earlier records pointing at freed
  // memory.
  fennow_regulation_init(&out, names.back().c_str());
  for (const auto& [key, value] : object.items()) {
    if (key == "name") continue;
    if (value.is_null()) continue;  // empty
    double ignored = 0.0;
    // Used only to test whether the field exists; the value read is thrown away. On failure the
    // sentence lists the engine's own field names, so it keeps up with the library.
    if (fennow_regulation_get(&out, key.c_str(), &ignored) != FENNOW_OK) {
      std::string accepted;
      for (int32_t i = 0; i < fennow_regulation_field_count(); ++i) {
        fennow_regulation_field_info info{};
        fennow_regulation_field(i, &info);
        accepted += std::string(accepted.empty() ? "" : ", ") + info.name;
      }
      return where + ": '" + key + "' is not a regulation field; the fields are name, " + accepted;
    }
    if (!value.is_number()) return where + ": " + key + " is " + value.dump() + ", not a number (null for empty)";
    fennow_regulation_set(&out, key.c_str(), value.get<double>());
  }
  return std::nullopt;
}

}  // namespace

// Describes the fields that readRegulation accepts besides the name, from the same engine list, so
// that a page can build its form without a list of its own.
json regulationFieldsJson() {
  json fields = json::array();
  for (int32_t i = 0; i < fennow_regulation_field_count(); ++i) {
    fennow_regulation_field_info info{};
    if (fennow_regulation_field(i, &info) != FENNOW_OK) continue;
    fields.push_back({{"name", info.name}, {"unit", info.unit}, {"words", info.words}, {"none", info.none},
                      {"lowest", info.lowest}, {"whole", info.whole != 0}});
  }
  return fields;
}

namespace {

// The request's "ensemble" member into the request, checked against its settings; the answer 400
// when it cannot run.
std::optional<EvaluationAnswer> readEnsemble(const json& given, EvaluationRequest& request) {
  if (!given.is_object()) {
    return problem("ensemble is not an object such as {\"draws\": 48, \"seed\": 1, \"uncertainty\": {...}}", "ensemble");
  }
  fennow_ensemble& ensemble = request.ensemble;
  fennow_ensemble_init(&ensemble);
  // Missing members take the values that the init call has just set, and then pass the same type
  // tests as given ones.
  const json draws = given.value("draws", json(ensemble.draws));
  const json seed = given.value("seed", json(ensemble.seed));
  if (!draws.is_number_integer()) return problem("ensemble.draws is " + draws.dump() + ", not a whole number", "ensemble");
  // The unsigned test also refuses negative seeds: -1 is a whole number, but parses as a signed
  // one.
  if (!seed.is_number_unsigned()) return problem("ensemble.seed is " + seed.dump() + ", not a whole number", "ensemble");
  ensemble.draws = draws.get<int32_t>();
  ensemble.seed = seed.get<uint64_t>();
  const json uncertaintyGiven = given.value("uncertainty", json());
  // The description may be a text, passed on as it is, or JSON, which is turned back into text for
  // the engine.
  request.uncertainty = uncertaintyGiven.is_string() ? uncertaintyGiven.get<std::string>()
                        : uncertaintyGiven.is_null() ? std::string()
                                                     : uncertaintyGiven.dump();
  // Points into the request's own string, so request.uncertainty must not be assigned again and
  // the request must not be moved before the run.
  ensemble.uncertainty = request.uncertainty.c_str();
  const json targets = given.value("targets", json::array());
  if (!targets.is_array()) return problem("ensemble.targets is not a list such as [\"B_B0 >= 0.4\"]", "ensemble");
  // Only the type is tested here. Whether a target's text makes sense shows when ensembleAnswer
  // puts it to the engine after the run.
  for (const json& target : targets) {
    if (!target.is_string()) return problem("a target is " + target.dump() + ", not a text such as \"B_B0 >= 0.4\"", "ensemble");
    request.targets.push_back(target.get<std::string>());
  }
  char message[1024];
  // Checks draws, seed and uncertainty against the settings before any run, so readEvaluation must
  // have filled request.settings first. In a job this gives the client a 400 at once instead of a
  // failed job later.
  if (fennow_ensemble_check(&request.settings, &ensemble, message, sizeof message) != FENNOW_OK) {
    return problem(message, "ensemble");
  }
  // Set last, when the checks have passed; runEvaluation chooses its path by this flag.
  request.isEnsemble = true;
  return std::nullopt;
}

// The request's regulations (or levers) as an ensemble: the run without uncertainty as the answer's
// rows, and under "ensemble" the summaries (a row per regulation and statistic), the probability of
// each target per regulation and the sentences of the draws left out.
EvaluationAnswer ensembleAnswer(fennow_engine* engine, const EvaluationRequest& request) {
  const std::vector<fennow_regulation>& regulations = request.regulations;
  // Told to the engine before the run, as the trajectory is read back from it at the end. A row of
  // -1, meaning none, is passed on as well.
  if (const int kept = fennow_engine_ensemble_keep_trajectory(engine, request.trajectoryRow); kept != FENNOW_OK) {
    return {500, json{{"error", "the trajectory could not be kept"}, {"setting", "trajectory_row"}}};
  }
  // Three kinds of run: a sweep, which needs nothing but the settings; a list of regulations; or
  // levers, with an optional base regulation that is passed as null when absent.
  const int code = request.isSweep ? fennow_engine_ensemble_sweep(engine, &request.settings, &request.ensemble)
                   : request.levers.empty()
                       ? fennow_engine_ensemble(engine, &request.settings, &request.ensemble, regulations.data(),
                                                static_cast<int32_t>(regulations.size()), request.statusQuo)
                       : fennow_engine_ensemble_levers(engine, &request.settings, &request.ensemble,
                                                       regulations.empty() ? nullptr : regulations.data(),
                                                       request.levers.data(),
                                                       static_cast<int32_t>(request.levers.size()));
  if (code != FENNOW_OK) {
    // A setting the engine refuses is the caller's to correct, hence 400; other failures are
    // answered as 500.
    return {code == FENNOW_E_SETTING ? 400 : 500, json{{"error", fennow_engine_error(engine)}, {"setting", "ensemble"}}};
  }
  // Copies a table without its first `leading` columns. With 5 columns and leading 3, row 2 gives
  // values[13] and values[14]. Values that are not finite become null, since JSON cannot hold
  // them.
  const auto rowsOf = [](const fennow_table& table, int32_t leading) {
    json rows = json::array();
    for (int32_t r = 0; r < table.rows; ++r) {
      json row = json::array();
      for (int32_t c = leading; c < table.columns; ++c) {
        const double v = table.values[r * table.columns + c];
        row.push_back(std::isfinite(v) ? json(v) : json(nullptr));
      }
      rows.push_back(std::move(row));
    }
    return rows;
  };
  fennow_table central{};
  fennow_engine_ensemble_central(engine, &central);
  fennow_table summary{};
  fennow_engine_ensemble_summary(engine, &summary);
  const int32_t count = fennow_engine_ensemble_count(engine);
  // A sweep's rows lead with their place in the plan (row, scenario, repetition, level, the settings
  // columns, axis) and their summary's with row, scenario, repetition, level; the values follow.
  int32_t centralLead = 1;
  int32_t summaryLead = 3;
  json answer = json::object();
  if (request.isSweep) {
    centralLead = 0;
    while (centralLead < central.columns && std::string(central.column_labels[centralLead]) != "axis") ++centralLead;
    // Steps past "axis" itself: if it is column 7, the values start at column 8 and centralLead is
    // 8.
    ++centralLead;
    summaryLead = 6;
    answer["kind"] = "sweep";
    answer["scenario_type"] = fennow_engine_ensemble_scenario_type(engine);
    answer["lead_columns"] = json::array();
    // Column 0, the row number, is left out both here and in the cells below, so that names and
    // cells line up.
    for (int32_t c = 1; c < centralLead; ++c) answer["lead_columns"].push_back(central.column_labels[c]);
    json lead = json::array();
    for (int32_t r = 0; r < central.rows; ++r) {
      // With 10 columns and centralLead 8, row 2 takes values[21] to values[27]: seven cells, as
      // many as there are lead column names.
      lead.push_back(json(std::vector<double>(central.values + r * central.columns + 1,
                                              central.values + r * central.columns + centralLead)));
    }
    answer["lead"] = std::move(lead);
  }
  answer["columns"] = json::array();
  answer["rows"] = rowsOf(central, centralLead);
  if (request.isSweep) {
    // The result tables' stand-ins ("nothing stocked", "no upper limit") as missing values, as the
    // sweep's own tables answer them; a summary row is of the level of central row row / statistics.
    const double maxLength = maximumLength(request.settings);
    const int32_t statistics = fennow_ensemble_statistic_count();
    // Works on rows already cut by rowsOf, in place. It judges a cell by the central table's
    // column label, so the summary's values must come in the same column order as the central
    // ones.
    const auto blank = [&](json& rows, int32_t perRow) {
      for (std::size_t r = 0; r < rows.size(); ++r) {
        // With 5 statistics, summary rows 5 to 9 all divide to central row 1; for the central rows
        // themselves perRow is 1. The 4 skips row, scenario, repetition and level, so the pointer
        // starts at the settings columns.
        const double* settingsColumns = central.values + (static_cast<int32_t>(r) / perRow) * central.columns + 4;
        for (int32_t c = centralLead; c < central.columns; ++c) {
          json& value = rows[r][static_cast<std::size_t>(c - centralLead)];
          // Cells that rowsOf has made null must be passed over first, as get<double>() throws on
          // them.
          if (value.is_number() &&
              fennow_value_is_missing(central.column_labels[c], value.get<double>(), settingsColumns, maxLength) != 0) {
            value = nullptr;
          }
        }
      }
    };
    blank(answer["rows"], 1);
    json summaryRows = rowsOf(summary, summaryLead);
    blank(summaryRows, statistics);
    answer["summary_rows"] = std::move(summaryRows);
  }
  answer["names"] = json::array();
  for (int32_t c = centralLead; c < central.columns; ++c) answer["columns"].push_back(central.column_labels[c]);
  for (int32_t r = 0; r < count; ++r) answer["names"].push_back(fennow_engine_ensemble_name(engine, r));
  answer["status_quo"] = fennow_engine_ensemble_status_quo(engine);
  json out{{"draws", request.ensemble.draws}, {"seed", request.ensemble.seed}, {"statistics", json::array()},
           {"summary", json()}, {"probabilities", json::array()}, {"problems", json::array()}};
  if (request.isSweep) {
    // The blanked summary was parked in the answer; it moves to its place under "ensemble" and the
    // temporary member is removed.
    out["summary"] = std::move(answer["summary_rows"]);
    answer.erase("summary_rows");
  } else {
    out["summary"] = rowsOf(summary, summaryLead);
  }
  for (int32_t s = 0; s < fennow_ensemble_statistic_count(); ++s) out["statistics"].push_back(fennow_ensemble_statistic(s));
  char message[1024];
  for (const std::string& target : request.targets) {
    // One probability for each of the `count` names; the count is also passed as the size of the
    // buffer.
    std::vector<double> p(static_cast<std::size_t>(count));
    if (fennow_engine_ensemble_target(engine, target.c_str(), p.data(), count, message, sizeof message) != FENNOW_OK) {
      // One bad target refuses the whole answer, although the run has been made.
      return problem(message, "ensemble");
    }
    out["probabilities"].push_back(json{{"target", target}, {"values", p}});
  }
  for (int32_t i = 0; i < fennow_engine_ensemble_problem_count(engine); ++i) {
    out["problems"].push_back(fennow_engine_ensemble_problem(engine, i));
  }
  answer["ensemble"] = std::move(out);
  if (request.trajectoryRow >= 0) {
    json trajectory{{"row", request.trajectoryRow}, {"columns", json::array()}};
    // Starts at -1, which asks for the central run; 0 and up are the statistics. The column names
    // are taken once, from the central table. The first table that is not available ends the loop,
    // and what was gathered before it is kept.
    for (int32_t statistic = -1; statistic < fennow_ensemble_statistic_count(); ++statistic) {
      fennow_table table{};
      if (fennow_engine_ensemble_trajectory(engine, statistic, &table) != FENNOW_OK) break;
      if (statistic < 0) {
        for (int32_t c = 0; c < table.columns; ++c) trajectory["columns"].push_back(table.column_labels[c]);
      }
      trajectory[statistic < 0 ? "central" : fennow_ensemble_statistic(statistic)] = rowsOf(table, 0);
    }
    answer["trajectory"] = std::move(trajectory);
  }
  return {200, std::move(answer)};
}

}  // namespace

// Returns nothing when the request can run, otherwise the refusal. After a refusal `out` may be
// partly filled and is not meant to be run. The settings come first because the ensemble check
// needs them.
std::optional<EvaluationAnswer> readEvaluation(const json& request, EvaluationRequest& out) {
  if (!request.is_object()) return problem("the body is not a JSON object", "body");
  // The profile may stand beside the settings as well as among them.
  json given = request.value("settings", json::object());
  // `given` is a copy, so the request itself stays as it was sent. Settings that are not an object
  // are left alone here, since a member cannot be added to them, and go to settingsFromJson as
  // they are.
  if (request.contains("profile") && !request["profile"].is_null() && given.is_object()) {
    if (given.contains("profile") && !given["profile"].is_null()) {
      return problem("the profile is given twice, in settings and beside them; give it once", "profile");
    }
    given["profile"] = request["profile"];
  }
  const auto settings = settingsFromJson(given);
  if (const SettingProblem* bad = std::get_if<SettingProblem>(&settings)) return EvaluationAnswer{400, problemJson(*bad)};
  out.settings = std::get<RequestSettings>(settings).settings;
  out.profile = std::get<RequestSettings>(settings).profile;

  std::deque<std::string>& names = out.names;
  std::vector<fennow_regulation>& regulations = out.regulations;
  std::vector<std::vector<double>>& values = out.values;
  std::vector<std::string>& fields = out.fields;
  std::vector<fennow_lever_values>& levers = out.levers;
  int32_t& statusQuo = out.statusQuo;
  const json sweep = request.value("sweep", json(false));
  const json row = request.value("trajectory_row", json(-1));
  if (!sweep.is_boolean()) return problem("sweep is " + sweep.dump() + ", not true or false", "sweep");
  // The range is tested in 64 bits before the value is narrowed: 3000000000 is refused here,
  // whereas get<int32_t>() would wrap it to a negative row.
  if (!row.is_number_integer() || row.get<int64_t>() < -1 || row.get<int64_t>() > INT32_MAX) {
    return problem("trajectory_row is " + row.dump() + ", not a row number (-1 for none)", "trajectory_row");
  }
  out.isSweep = sweep.get<bool>();
  out.trajectoryRow = row.get<int32_t>();
  if (out.isSweep) {
    if (!request.contains("ensemble") || request["ensemble"].is_null()) {
      return problem("a sweep is evaluated with uncertainty only: give \"ensemble\"", "ensemble");
    }
    // A sweep ends here; regulations, levers and status_quo in the same request are not read.
    return readEnsemble(request["ensemble"], out);
  }
  if (request.contains("levers")) {
    const json& given = request["levers"];
    if (!given.is_array() || given.empty() || given.size() > 2) {
      return problem("levers is not a list of one or two {\"field\": ..., \"values\": [...]}", "levers");
    }
    fields.reserve(given.size());
    for (const json& lever : given) {
      if (!lever.is_object() || !lever.contains("field") || !lever["field"].is_string() || !lever.contains("values") ||
          !(lever["values"].is_array() || lever["values"].is_string())) {
        return problem("each lever is {\"field\": \"min_size_cm\", \"values\": [30, 40] or \"30:70:5\"}", "levers");
      }
      // One list of numbers per lever, added in step with `fields`, so that index l means the same
      // lever in both.
      std::vector<double>& numbers = values.emplace_back();
      if (lever["values"].is_string()) {
        // from:to:step or a list, read by the library's own rule.
        const std::string text = lever["values"].get<std::string>();
        int32_t count = 0;
        char message[512];
        // The first call has no buffer and only checks the text and counts its numbers; the second
        // fills a buffer of just that size.
        if (fennow_lever_values_parse(text.c_str(), nullptr, 0, &count, message, sizeof message) != FENNOW_OK) {
          return problem(lever["field"].get<std::string>() + ": " + message, "levers");
        }
        numbers.resize(static_cast<std::size_t>(count));
        fennow_lever_values_parse(text.c_str(), numbers.data(), count, &count, message, sizeof message);
      }
      // A text has already been read above, so it gets an empty list here and the loop does
      // nothing.
      for (const json& v : lever["values"].is_array() ? lever["values"] : json::array()) {
        if (!v.is_number()) return problem("a lever value is " + v.dump() + ", not a number", "levers");
        numbers.push_back(v.get<double>());
      }
      fields.push_back(lever["field"].get<std::string>());
    }
    // The pointers are taken only after both lists are complete. Taken inside the loop above, a
    // pointer to a short field name could be left dangling when a later addition moved the
    // strings.
    for (std::size_t l = 0; l < fields.size(); ++l) {
      levers.push_back({fields[l].c_str(), values[l].data(), static_cast<int32_t>(values[l].size())});
    }
    // With levers there is at most one regulation, the base they are applied to. Without it the
    // vector stays empty and the engine gets a null pointer.
    if (request.contains("regulation") && !request["regulation"].is_null()) {
      regulations.emplace_back();
      if (auto bad = readRegulation(request["regulation"], names, regulations.back(), "regulation")) {
        return problem(*bad, "regulation");
      }
    }
  } else {
    const json given = request.value("regulations", json());
    if (!given.is_array() || given.empty()) {
      return problem("regulations is not a list of regulations, e.g. [{\"name\": \"today\", \"min_size_cm\": 45}]",
                     "regulations");
    }
    // Tested before the records are allocated and read, so an overlong list costs no more than its
    // parsing.
    if (given.size() > FENNOW_MAX_REGULATIONS) {
      return problem(std::to_string(given.size()) + " regulations asked for, accepted at most " +
                         std::to_string(FENNOW_MAX_REGULATIONS),
                     "regulations");
    }
    regulations.resize(given.size());
    for (std::size_t i = 0; i < given.size(); ++i) {
      if (auto bad = readRegulation(given[i], names, regulations[i], "regulation " + std::to_string(i + 1))) {
        return problem(*bad, "regulations");
      }
    }
    if (request.contains("status_quo") && !request["status_quo"].is_null()) {
      const json& wanted = request["status_quo"];
      // -1 stands for not found. The search does not stop at a match, so of two regulations with
      // the same name the later one counts. A status_quo that is not a text skips the loop and is
      // refused below.
      statusQuo = -1;
      for (std::size_t i = 0; i < names.size() && wanted.is_string(); ++i) {
        if (names[i] == wanted.get<std::string>()) statusQuo = static_cast<int32_t>(i);
      }
      if (statusQuo < 0) return problem("status_quo " + wanted.dump() + " is not the name of a regulation", "status_quo");
    }
  }

  // Without an ensemble member the request stays a plain evaluation, with isEnsemble not set here.
  if (request.contains("ensemble") && !request["ensemble"].is_null()) return readEnsemble(request["ensemble"], out);
  return std::nullopt;
}

// The engine belongs to the caller and holds the results afterwards, which is how an ensemble job
// can still serve its draws. The request must be one that readEvaluation accepted.
EvaluationAnswer runEvaluation(fennow_engine* engine, const EvaluationRequest& request) {
  if (request.isEnsemble) return ensembleAnswer(engine, request);
  const std::vector<fennow_lever_values>& levers = request.levers;
  const std::vector<fennow_regulation>& regulations = request.regulations;
  const fennow_settings& run = request.settings;
  const int32_t statusQuo = request.statusQuo;
  // An empty lever list means that regulations were given. Only that call takes a status quo, as
  // the lever branch of readEvaluation does not read one.
  const int code = levers.empty()
                       ? fennow_engine_evaluate(engine, &run, regulations.data(),
                                                static_cast<int32_t>(regulations.size()), statusQuo)
                       : fennow_engine_evaluate_levers(engine, &run,
                                                       regulations.empty() ? nullptr : regulations.data(),
                                                       levers.data(), static_cast<int32_t>(levers.size()));
  if (code != FENNOW_OK) {
    // Copied into a string of its own before the answer is put together, so it no longer depends
    // on the engine's buffer.
    const std::string message = fennow_engine_error(engine);
    return {code == FENNOW_E_SETTING ? 400 : 500,
            json{{"error", message}, {"setting", levers.empty() ? "regulations" : "levers"}}};
  }
  fennow_table table{};
  fennow_engine_evaluation_table(engine, &table);
  json answer{{"columns", json::array()}, {"rows", json::array()}, {"names", json::array()}};
  for (int32_t c = 0; c < table.columns; ++c) answer["columns"].push_back(table.column_labels[c]);
  for (int32_t r = 0; r < table.rows; ++r) {
    json row = json::array();
    for (int32_t c = 0; c < table.columns; ++c) {
      const double v = table.values[r * table.columns + c];
      row.push_back(std::isfinite(v) ? json(v) : json(nullptr));
    }
    // A row and its name are added together, so names[r] belongs to rows[r].
    answer["rows"].push_back(std::move(row));
    answer["names"].push_back(fennow_engine_evaluation_name(engine, r));
  }
  answer["status_quo"] = fennow_engine_evaluation_status_quo(engine);
  return {200, std::move(answer)};
}

EvaluationAnswer evaluate(const json& request) {
  // Stays on this stack frame until the run has returned, which keeps the pointers inside it
  // valid.
  EvaluationRequest read;
  if (std::optional<EvaluationAnswer> refused = readEvaluation(request, read)) return std::move(*refused);
  const std::unique_ptr<fennow_engine, EngineFree> engine(fennow_engine_new(nullptr));
  if (!engine) return {500, json{{"error", "out of memory"}}};
  return runEvaluation(engine.get(), read);
}

}  // namespace fennow_web
