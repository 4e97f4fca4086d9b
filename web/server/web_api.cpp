/*
 * Answers the explorer's HTTP API and serves its page. A request passes screenRequest, then goes
 * to the handler whose route matches; the handler reads the body or the query, asks the
 * SweepService or the profile and evaluation helpers, and writes JSON, CSV or an event stream.
 * Results of finished sweeps travel as a Grid, which tableGrid, trajectoryGrid and comparisonGrid
 * fill and sendGrid writes in the requested format. Wrong input comes back as a ParamProblem or
 * SettingProblem that the handler turns into a 400 answer. Handlers hold the service by reference,
 * so it has to outlive the server.
 */
#include "web_api.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "answers.h"
#include "ensemble_api.h"
#include "fennow/engine.h"
#include "sweep_service.h"
#include "settings.h"
#include "evaluation_api.h"
#include "view_data.h"
#include "web_assets.h"
#include "request_text.h"
#include "web_profiles.h"
#include "web_settings.h"

namespace fennow_web {

// The catalogue helpers the command line shares with the server.
using namespace fennow_cli;
namespace {

using nlohmann::json;

// ---- Answers ---------------------------------------------------------------------------------------

// Rows of numbers under column labels, the shape of every result the API answers.
struct Grid {
  // The number of labels is the row width: gridJson and gridCsv cut the flat values into rows by
  // it, so the values must be a whole number of rows.
  std::vector<std::string> columns;
  std::vector<double> values;  // row-major
  // Written by gridJson only; a CSV answer leaves these fields out.
  json extra = json::object();  // further fields of the JSON answer
  // true: the numbers as the result files write them (six significant digits, %g; NaN as "-nan" in
  // CSV), so that a table holds the values of its file. false: the shortest text that reads back as
  // the same double, as `fennow trajectory` and `fennow compare` write them (NaN as an empty field).
  bool fileDigits = false;
  std::vector<bool> missing;  // per value, row-major: a missing value (null, an empty field); empty: none
};

void appendNumber(std::string& out, double value, bool forJson, bool fileDigits) {
  if (!std::isfinite(value)) {
    if (forJson) {
      out += "null";  // JSON has no NaN or infinity
    } else if (!fileDigits && std::isnan(value)) {
    } else if (std::isnan(value)) {
      out += std::signbit(value) ? "-nan" : "nan";
    } else {
      out += value < 0 ? "-inf" : "inf";
    }
    return;
  }
  if (!fileDigits) {
    out += views::csvNumber(value);
    return;
  }
  // Six significant digits need far less than 32 characters: -1.23457e-308 has 13. std::to_chars
  // ignores the locale, so the decimal sign stays a point and cannot be mistaken for a CSV
  // separator.
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  out.append(text, error == std::errc() ? end : text);
}

// Writes the JSON text directly, so that appendNumber decides the digits of each value. Columns a
// and b with the values 1, 2, 3 and a missing one give
// {"columns":["a","b"],"rows":[[1,2],[3,null]]}, followed by the extra fields before the closing
// brace.
std::string gridJson(const Grid& grid) {
  std::string out = "{\"columns\":" + json(grid.columns).dump() + ",\"rows\":[";
  const std::size_t width = grid.columns.size();
  // A grid without columns has no rows; the test also avoids a division by zero.
  const std::size_t rows = width == 0 ? 0 : grid.values.size() / width;
  // About ten characters per number is a guess that only saves reallocations; longer text still
  // fits, as the string grows.
  out.reserve(out.size() + grid.values.size() * 10);
  for (std::size_t r = 0; r < rows; ++r) {
    out += r == 0 ? "[" : ",[";
    for (std::size_t c = 0; c < width; ++c) {
      if (c != 0) out += ',';
      const std::size_t i = r * width + c;
      // The mask is empty when nothing is missing, so its size is tested before it is read.
      if (i < grid.missing.size() && grid.missing[i]) {
        out += "null";
      } else {
        appendNumber(out, grid.values[i], true, grid.fileDigits);
      }
    }
    out += ']';
  }
  out += ']';
  // The names go out unescaped and must therefore be plain text; the grids in this file use fixed
  // words. The values are escaped by dump.
  for (const auto& [name, value] : grid.extra.items()) out += ",\"" + name + "\":" + value.dump();
  out += '}';
  return out;
}

std::string gridCsv(const Grid& grid) {
  std::string out;
  for (std::size_t c = 0; c < grid.columns.size(); ++c) out += (c == 0 ? "" : ",") + grid.columns[c];
  out += '\n';
  const std::size_t width = grid.columns.size();
  for (std::size_t i = 0; i < grid.values.size(); ++i) {
    // A missing value appends nothing but still gets its separator below, so the columns after it
    // keep their places.
    if (i >= grid.missing.size() || !grid.missing[i]) appendNumber(out, grid.values[i], false, grid.fileDigits);
    // The last column of a row ends the line. With three columns, the values at 2 and 5 are
    // followed by a line break and the others by a comma. Without columns there are no values, and
    // the remainder is not computed.
    out += (i + 1) % width == 0 ? '\n' : ',';
  }
  return out;
}

// A file name for a CSV download, made of the sweep id and what was asked (letters, digits, '_' only).
std::string downloadName(const std::string& id, std::string what) {
  for (char& c : what) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) c = '_';
  }
  // Only the second part was filtered above. The id comes from a route pattern that admits letters
  // and digits alone, so the name needs no escaping inside the quoted header value.
  return "fennow_" + id + "_" + what + ".csv";
}

// The last step of the table, trajectory and comparison routes. A request without a format gets
// JSON. CSV is sent as an attachment, which makes a browser save it under the given name instead
// of showing it.
void sendGrid(const httplib::Request& req, httplib::Response& res, const Grid& grid, const std::string& id,
              const std::string& what) {
  const std::string format = req.has_param("format") ? req.get_param_value("format") : "json";
  if (format == "csv") {
    res.set_header("Content-Disposition", "attachment; filename=\"" + downloadName(id, what) + "\"");
    sendBody(res, gridCsv(grid), "text/csv");
  } else if (format == "json") {
    sendBody(res, gridJson(grid), "application/json");
  } else {
    sendError(res, 400, "format: '" + quoted(format, 40) + "' is not a format; accepted values: json, csv", "format");
  }
}

// ---- Query parameters --------------------------------------------------------------------------------

struct ParamProblem {
  // The query parameter at fault; it goes to sendError apart from the message, so that a client
  // can tell which input to mark.
  std::string name;
  std::string message;
};

// A whole-number parameter in low..high; `fallback` when it is missing.
std::optional<int32_t> intParam(const httplib::Request& req, const std::string& name, int32_t fallback, int32_t low,
                                int32_t high, std::optional<ParamProblem>& problem) {
  // The fallback is returned without a range check. An empty return always comes with problem set,
  // and a success leaves an earlier problem alone, so callers read several parameters in a row and
  // test problem once; when two are wrong, the later one is reported.
  if (!req.has_param(name.c_str())) return fallback;
  const std::string text = req.get_param_value(name.c_str());
  int32_t value = 0;
  // std::from_chars accepts neither leading spaces nor a plus sign, and reports numbers too large
  // for 32 bits as an error. Comparing end with the end of the text refuses trailing characters,
  // as in "3x".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    problem = ParamProblem{name, name + ": '" + quoted(text, 40) + "' is not accepted; accepted values: " +
                                     std::to_string(low) + " to " + std::to_string(high)};
    return std::nullopt;
  }
  return value;
}

// Splits at commas and drops empty items: "a,,b," gives a and b. A text of commas alone gives an
// empty list, which the grid builders take as a choice of no variables and not as the default
// choice.
std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = comma == std::string::npos ? text.size() : comma;
    if (end > start) items.push_back(text.substr(start, end - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

// ---- The catalogue -----------------------------------------------------------------------------------

json variableJson(const fennow_variable_info& info) {
  return {{"label", info.label},
          {"words", info.words},
          {"unit", info.unit},
          {"per_angler_class", info.per_angler_class != 0},
          {"output_variable", info.output_variable}};
}

// Collects what the library and the service can tell about themselves into one object. Entries are
// read by index into zeroed structures, and an index that the library refuses is left out instead
// of failing the whole answer.
json catalogueJson(const SweepService& service) {
  json species = json::array();
  for (int32_t i = 0; i < fennow_species_count(); ++i) {
    fennow_species_info s{};
    if (fennow_species(i, &s) != FENNOW_OK) continue;
    species.push_back({{"code", s.code},
                       {"name", s.name},
                       {"key", s.key},
                       {"words", s.words},
                       {"natural_reproduction", s.natural_reproduction != 0},
                       {"max_length_cm", s.max_length_cm},
                       {"fry_length_cm", s.fry_length_cm},
                       {"fingerling_length_cm", s.fingerling_length_cm},
                       {"age_maturation", s.age_maturation},
                       {"max_fry_density", s.max_fry_density},
                       {"max_fingerling_density", s.max_fingerling_density},
                       {"max_adult_density", s.max_adult_density}});
  }
  json levers = json::array();
  for (int32_t i = 0; i < fennow_lever_count(); ++i) {
    fennow_lever_info l{};
    if (fennow_lever(i, &l) != FENNOW_OK) continue;
    levers.push_back({{"lever", l.lever},
                      {"name", l.name},
                      {"words", l.words},
                      {"column_label", l.column_label},
                      {"column", l.column},
                      {"unit", l.unit}});
  }
  json plans = json::array();
  for (int32_t type = 0; type < fennow_scenario_type_count(); ++type) {
    fennow_plan_info p{};
    if (fennow_plan(type, &p) != FENNOW_OK) continue;
    json scenarios = json::array();
    for (int32_t s = 0; s < p.scenarios; ++s) {
      fennow_scenario_info info{};
      if (fennow_plan_scenario(type, s, &info) != FENNOW_OK) continue;
      // The library hands out the repetition levels as a plain array; the plan's repetition count
      // says how many of them are copied.
      scenarios.push_back({{"lever", info.lever},
                           {"axis_lever", info.axis_lever},
                           {"repetition_levels", std::vector<double>(info.repetition_levels,
                                                                     info.repetition_levels + p.repetitions)},
                           {"axis_words", info.axis_words}});
    }
    plans.push_back({{"scenario_type", p.scenario_type},
                     {"words", p.words},
                     {"scenarios", scenarios},
                     {"repetitions", p.repetitions},
                     {"level_simulations", p.level_simulations}});
  }
  json columns = json::array();
  for (int32_t c = 0; c < fennow_settings_column_count(); ++c) {
    columns.push_back({{"label", fennow_settings_column_label(c)}, {"words", fennow_settings_column_words(c)}});
  }
  json variables = json::array();
  for (int32_t i = 0; i < fennow_variable_count(); ++i) {
    fennow_variable_info v{};
    if (fennow_variable(i, &v) == FENNOW_OK) variables.push_back(variableJson(v));
  }
  json trajectoryVariables = json::array();
  for (int32_t i = 0; i < fennow_trajectory_variable_count(); ++i) {
    fennow_variable_info v{};
    if (fennow_trajectory_variable(i, &v) == FENNOW_OK) trajectoryVariables.push_back(variableJson(v));
  }
  json classes = json::array();
  // There is no count to ask for here: the names are read until the library returns null for an
  // index.
  for (int32_t c = 0; fennow_angler_class_name(c) != nullptr; ++c) classes.push_back(fennow_angler_class_name(c));
  // The limits come from the running service, so the catalogue shows the configured number of
  // sweeps and not the defaults of ServiceLimits.
  const ServiceLimits& limits = service.limits();
  return {{"engine_version", fennow_engine_version()},
          {"settings", settingDescriptions()},
          {"species", species},
          {"levers", levers},
          {"plans", plans},
          {"settings_columns", columns},
          {"variables", variables},
          {"trajectory_variables", trajectoryVariables},
          {"angler_classes", classes},
          {"levels", kLevels},
          {"years", views::kYearCount},
          {"first_angling_year", views::kFirstAnglingYear},
          {"regulation_fields", regulationFieldsJson()},
          {"profile_fields", profileFieldsJson()},
          {"uncertainty", uncertaintyCatalogueJson()},
          {"limits",
           {{"body_bytes", kMaxBodyBytes},
            {"running_sweeps", limits.workers},
            {"queued_sweeps", limits.queued},
            {"cached_sweeps", limits.cachedSweeps},
            {"cached_bytes", limits.cachedBytes}}}};
}

// ---- Sweeps --------------------------------------------------------------------------------------------

json statusJson(const SweepStatus& status) {
  // These fields are present in every state. The error is added when there is one and the block of
  // results only once a result exists, so the same function serves polling and the last progress
  // event.
  json body{{"id", status.id},
            {"state", stateName(status.state)},
            {"levels_done", status.levelsDone},
            {"levels_total", status.levelsTotal},
            {"settings", settingsToJson(status.settings)}};
  if (!status.error.empty()) body["error"] = status.error;
  if (status.result != nullptr) {
    body["run_milliseconds"] = status.runMilliseconds;
    const SweepResult& result = *status.result;
    json scenarios = json::array();
    // Scenarios and axes were filled in step by copyResults, so s is valid for both.
    for (std::size_t s = 0; s < result.scenarios.size(); ++s) {
      fennow_lever_info lever{};
      fennow_lever(result.scenarios[s].lever, &lever);
      scenarios.push_back({{"lever", lever.name},
                           {"lever_words", lever.words},
                           {"column_label", lever.column_label},
                           {"unit", lever.unit},
                           {"axis", result.axes[s].name},
                           {"axis_words", result.scenarios[s].axis_words},
                           {"axis_values", result.axes[s].values}});
    }
    json tables = json::array();
    for (const Table& table : result.tables) tables.push_back(table.label);
    body["scenarios"] = scenarios;
    body["repetitions"] = result.plan.repetitions;
    body["tables"] = tables;
    // The labels of the first trajectory stand for all of them. These are the names that the
    // trajectories route accepts as variables, apart from the leading year.
    if (!result.trajectories.empty()) body["trajectory_columns"] = result.trajectories.front().columnLabels;
  }
  return body;
}

// The finished result of the sweep in the request's path, or an answer saying why there is none.
std::shared_ptr<const SweepResult> finishedResult(SweepService& service, const std::string& id,
                                                  httplib::Response& res) {
  // A null return means that the error answer is already written and the caller has only to
  // return. An unknown id is 404, a sweep without results 409. The returned pointer shares
  // ownership, so the tables stay valid even if the sweep is evicted while the answer is being
  // made.
  const std::optional<SweepStatus> status = service.status(id);
  if (!status) {
    sendError(res, 404, "there is no sweep " + quoted(id, 40) + " (unknown, or forgotten to keep the cache small)");
    return nullptr;
  }
  if (status->state != SweepState::Done) {
    std::string message = "sweep " + id + " is " + stateName(status->state);
    message += status->error.empty() ? "; its results are ready when its state is done" : ": " + status->error;
    sendError(res, 409, message);
    return nullptr;
  }
  return status->result;
}

// A final output table as the API answers it: the file's values, with the files' stand-ins for
// "nothing stocked" and "no upper limit" as missing values (null in JSON, an empty field in CSV).
Grid tableGrid(const Table& table, double maxLength) {
  // Copies the table as it is, with file digits and no mask. The loop below changes no number and
  // only marks places as missing.
  Grid grid{table.columnLabels, table.values, json::object(), true, {}};
  const int32_t settingsColumns = fennow_settings_column_count();
  // The library judges a value by its whole row of settings, so a table narrower than the settings
  // columns is passed through without any marks.
  for (int32_t r = 0; r < table.rows && table.columns >= settingsColumns; ++r) {
    const double* row = table.values.data() + static_cast<std::ptrdiff_t>(r) * table.columns;
    for (int32_t c = 0; c < table.columns; ++c) {
      // A settings column is judged by its own label. The columns after them hold one repetition
      // each of the same variable, so they are judged by the table's variable instead.
      const std::string& label = c < settingsColumns ? table.columnLabels[static_cast<std::size_t>(c)] : table.variable;
      if (fennow_value_is_missing(label.c_str(), row[c], row, maxLength) != 0) {
        // The mask is allocated at the first missing value; later calls find it at full size and
        // change nothing.
        grid.missing.resize(grid.values.size());
        grid.missing[static_cast<std::size_t>(r) * static_cast<std::size_t>(table.columns) + static_cast<std::size_t>(c)] = true;
      }
    }
  }
  grid.extra["label"] = table.label;
  grid.extra["variable"] = table.variable;
  return grid;
}

// The angler class names of the groups in use, from the angler tables of the sweep.
std::vector<std::string> classesInUse(const SweepResult& result) {
  std::vector<std::string> classes;
  for (const Table& table : result.tables) {
    // A negative class marks a table that does not belong to an angler class.
    if (table.anglerClass < 0) continue;
    const std::string name = fennow_angler_class_name(table.anglerClass);
    // Several tables can share a class, so each name is kept once, in the order of first
    // appearance.
    bool seen = false;
    for (const std::string& known : classes) seen = seen || known == name;
    if (!seen) classes.push_back(name);
  }
  return classes;
}

// The yearly trajectories of one scenario, one row per repetition, level and year.
std::optional<Grid> trajectoryGrid(const httplib::Request& req, const SweepResult& result,
                                   std::optional<ParamProblem>& problem) {
  const int32_t reps = result.plan.repetitions;
  const std::optional<int32_t> scenario = intParam(req, "scenario", 0, 0, result.plan.scenarios - 1, problem);
  // The fallback -1 means all repetitions, and likewise all levels below; a request may also send
  // it explicitly. The scenario has no such value, because one answer covers one scenario.
  const std::optional<int32_t> repetition = intParam(req, "repetition", -1, -1, reps - 1, problem);
  const std::optional<int32_t> level = intParam(req, "level", -1, -1, kLevels - 1, problem);
  if (problem) return std::nullopt;
  const Table& first = result.trajectories.front();
  std::vector<int32_t> picked;  // trajectory columns, after "year"
  if (req.has_param("variables")) {
    for (const std::string& name : splitList(req.get_param_value("variables"))) {
      int32_t found = -1;
      // Column 0 is the year, which is always written, so the search and the default choice begin
      // at 1.
      for (int32_t c = 1; c < first.columns; ++c) {
        if (first.columnLabels[static_cast<std::size_t>(c)] == name) found = c;
      }
      // One unknown name refuses the whole request and lists the accepted ones, rather than
      // answering with a column silently left out.
      if (found < 0) {
        const std::vector<std::string> accepted(first.columnLabels.begin() + 1, first.columnLabels.end());
        problem = ParamProblem{"variables", "variables: '" + quoted(name, 40) +
                                                "' is not a trajectory of this sweep; accepted values: " + joined(accepted)};
        return std::nullopt;
      }
      picked.push_back(found);
    }
  } else {
    for (int32_t c = 1; c < first.columns; ++c) picked.push_back(c);
  }
  const fennow_scenario_info& info = result.scenarios[static_cast<std::size_t>(*scenario)];
  fennow_lever_info lever{};
  fennow_lever(info.lever, &lever);
  // Any output table will do here: only its settings columns are read, to find the lever's value
  // at each level.
  const Table& anyTable = result.tables.front();
  Grid grid;
  const Axis& axis = result.axes[static_cast<std::size_t>(*scenario)];
  grid.columns = {"scenario", "repetition", "level", "year", "lever_value", "axis_value"};
  grid.extra = {{"lever", lever.name}, {"lever_column", lever.column_label}, {"axis", axis.name}};
  // The chosen columns follow the six fixed ones. The loop that fills the values has to append in
  // this same order, since a Grid links values to labels by position alone.
  for (const int32_t c : picked) grid.columns.push_back(first.columnLabels[static_cast<std::size_t>(c)]);
  for (int32_t r = 0; r < reps; ++r) {
    if (*repetition >= 0 && r != *repetition) continue;
    for (int32_t l = 0; l < kLevels; ++l) {
      if (*level >= 0 && l != *level) continue;
      // Not null: the three indexes lie within the plan, and copyResults keeps a result only if it
      // could copy a trajectory for each of them.
      const Table& t = *result.trajectory(*scenario, r, l);
      // An output table has one row per scenario and level, with the levels of a scenario
      // together. With 11 levels, scenario 1 at level 3 is row 1 * 11 + 3 = 14.
      const double leverValue = anyTable.at(*scenario * kLevels + l, lever.column);
      // Without repetitions there is no axis to read from. The NaN becomes null in JSON and an
      // empty field in CSV, because this grid does not use file digits.
      const double axisValue = axis.name.empty() ? std::nan("") : axis.values[static_cast<std::size_t>(r)];
      for (int32_t y = 0; y < t.rows; ++y) {
        grid.values.insert(grid.values.end(), {static_cast<double>(*scenario), static_cast<double>(r),
                                               static_cast<double>(l), t.at(y, 0), leverValue, axisValue});
        for (const int32_t c : picked) grid.values.push_back(t.at(y, c));
      }
    }
  }
  return grid;
}

// Each level of a scenario against the status-quo level: every chosen variable's value and its
// difference from the status quo in percent, as `fennow compare` shows them.
std::optional<Grid> comparisonGrid(const httplib::Request& req, const SweepResult& result,
                                   std::optional<ParamProblem>& problem) {
  // All three fall back to 0, so a request without parameters compares the first scenario's first
  // repetition with its first level.
  const std::optional<int32_t> scenario = intParam(req, "scenario", 0, 0, result.plan.scenarios - 1, problem);
  const std::optional<int32_t> repetition = intParam(req, "repetition", 0, 0, result.plan.repetitions - 1, problem);
  const std::optional<int32_t> statusQuo = intParam(req, "status_quo", 0, 0, kLevels - 1, problem);
  if (problem) return std::nullopt;
  std::vector<std::string> labels;
  if (req.has_param("variables")) {
    labels = splitList(req.get_param_value("variables"));
  } else {
    // The default choice depends on the angler classes that this sweep has tables for, so that it
    // does not name tables the sweep lacks.
    labels = views::defaultComparisonLabels(classesInUse(result));
  }
  std::vector<const Table*> tables;
  for (const std::string& label : labels) {
    const Table* table = result.table(label);
    if (table == nullptr) {
      std::vector<std::string> accepted;
      for (const Table& t : result.tables) accepted.push_back(t.label);
      problem = ParamProblem{"variables", "variables: '" + quoted(label, 40) +
                                              "' is not a table of this sweep; accepted values: " + joined(accepted)};
      return std::nullopt;
    }
    tables.push_back(table);
  }
  const fennow_scenario_info& info = result.scenarios[static_cast<std::size_t>(*scenario)];
  fennow_lever_info lever{};
  fennow_lever(info.lever, &lever);
  // In an output table the settings columns come first, followed by one column per repetition.
  // With 20 settings columns, repetition 2 would be column 22.
  const int32_t valueColumn = fennow_settings_column_count() + *repetition;
  Grid grid;
  grid.columns = {"level", lever.column_label};
  for (const Table* table : tables) {
    grid.columns.push_back(table->label);
    grid.columns.push_back(table->label + "_percent");
  }
  // The scenario's rows begin here, one per level; with 11 levels, scenario 2 covers rows 22 to
  // 32.
  const int32_t firstRow = *scenario * kLevels;
  std::vector<views::ComparedVariable> compared;
  for (const Table* table : tables) {
    // Gathers one variable over all levels, since the percentages of a level need the value at the
    // status-quo level as well.
    views::LevelArray values{};
    for (int32_t l = 0; l < kLevels; ++l) values[static_cast<std::size_t>(l)] = table->at(firstRow + l, valueColumn);
    compared.push_back(views::compareWithStatusQuo(table->label, values, *statusQuo));
  }
  for (int32_t l = 0; l < kLevels; ++l) {
    const auto k = static_cast<std::size_t>(l);
    grid.values.push_back(l);
    grid.values.push_back(result.tables.front().at(firstRow + l, lever.column));
    // Value and percentage alternate, matching the pairs of column labels added above.
    for (const views::ComparedVariable& variable : compared) {
      grid.values.push_back(variable.values[k]);
      grid.values.push_back(variable.percent[k]);
    }
  }
  grid.extra["status_quo"] = *statusQuo;
  return grid;
}

// Goes by the ending of the path, in lower case only. The .mjs ending needs its own test, because
// ".js" with its point does not match the end of ".mjs". Anything unknown is sent as plain bytes.
std::string_view contentType(std::string_view path) {
  auto endsWith = [&](std::string_view suffix) {
    return path.size() >= suffix.size() && path.substr(path.size() - suffix.size()) == suffix;
  };
  if (endsWith(".html")) return "text/html; charset=utf-8";
  if (endsWith(".js") || endsWith(".mjs")) return "text/javascript; charset=utf-8";
  if (endsWith(".css")) return "text/css; charset=utf-8";
  if (endsWith(".png")) return "image/png";
  if (endsWith(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}


// ---- Routes ---------------------------------------------------------------------------------------------
// One handler per route; addRoutes binds them to their paths.

using Handler = httplib::Server::Handler;

// Only this server's own page and scripts: a browser names the page a request comes from, and a
// page of another site may not start sweeps here.
httplib::Server::HandlerResponse screenRequest(const std::vector<std::string>& hosts, const httplib::Request& req,
                                               httplib::Response& res) {
  const std::string host = req.get_header_value("Host");
  // The header must equal one of the names including its port. An empty list, which acceptedHosts
  // returns when listening on all addresses, turns this comparison off.
  if (!hosts.empty() && std::find(hosts.begin(), hosts.end(), host) == hosts.end()) {
    std::string names;
    for (const std::string& name : hosts) names += (names.empty() ? "" : ", ") + name;
    sendError(res, 403, "this server answers requests for " + names + " only, not for '" + quoted(host, 60) + "'",
              "Host");
    res.set_header("Connection", "close");  // the body is not read: it must not be taken for a request
    return httplib::Server::HandlerResponse::Handled;
  }
  const std::string origin = req.get_header_value("Origin");
  if (!origin.empty() && origin != "http://" + host) {
    sendError(res, 403, "requests from other pages (" + quoted(origin, 60) + ") are not accepted", "Origin");
    // Closed for the same reason as above: the unread body must not be parsed as the next request
    // on this connection.
    res.set_header("Connection", "close");
    return httplib::Server::HandlerResponse::Handled;
  }
  // Unhandled lets the library go on to the routes.
  return httplib::Server::HandlerResponse::Unhandled;
}

// POST /api/evaluations: regulations, lever values or a grid, answered when they have run.
void postEvaluation(const httplib::Request& req, httplib::Response& res) {
  // With false as its third argument, parse reports bad text through a discarded value instead of
  // an exception, so the client gets the 400 below and not the general 500.
  const json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded()) {
    sendError(res, 400, "the body is not JSON; send {\"regulations\": [{\"name\": \"today\", \"min_size_cm\": 45}]}",
              "body");
    return;
  }
  const EvaluationAnswer answer = evaluate(body);
  sendJson(res, answer.body, answer.status);
}

// GET /api/catalogue
void getCatalogue(const SweepService& service, const httplib::Request&, httplib::Response& res) {
  // The catalogue never changes while the program runs.
  static const std::string body = catalogueJson(service).dump();
  // The first request builds the text. Requests arriving at the same time wait for it, since a
  // local static is initialised exactly once.
  sendView(res, body, "application/json");
}

// POST /api/sweeps: the settings as a JSON object.
void postSweep(SweepService& service, const httplib::Request& req, httplib::Response& res) {
  const json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded()) {
    sendError(res, 400, "the body is not JSON; send the settings as a JSON object, e.g. {\"species_code\": 9}",
              "body");
    return;
  }
  const auto settings = settingsFromJson(body);
  // settingsFromJson returns either a problem or the settings; once the problem is ruled out,
  // std::get below cannot throw.
  if (const SettingProblem* problem = std::get_if<SettingProblem>(&settings)) {
    sendJson(res, problemJson(*problem), 400);
    return;
  }
  const SweepService::Submission submission = service.submit(std::get<RequestSettings>(settings));
  // submit gives an empty id both when it is stopping and when the queue is full; the message asks
  // the service which of the two it was.
  if (submission.id.empty()) {
    res.set_header("Retry-After", "1");
    sendError(res, 503,
              service.stopping() ? "the server is stopping"
                                 : "too many sweeps are waiting (" + std::to_string(service.limits().queued) +
                                       "); try again when one has finished");
    return;
  }
  // 202 says that a new sweep was queued, 200 that an identical one was already known. That one
  // may still be waiting or running, so a client has to look at its state in both cases.
  sendJson(res, {{"id", submission.id}, {"cached", submission.cached}}, submission.cached ? 200 : 202);
}

// A profile with its file texts and its whole check: {"profile": the JSON object, "json": its canonical
// text, "csv": its CSV, "name", "preference": the preference record's name ("" for rows of its own),
// "values": {"biology.maxAge": 15, ...}, "errors": n, "report": [{"level", "message", "field"}]}.
json profileAnswer(const fennow_profile& profile) {
  // The object is parsed back from the written text, so "profile" and "json" carry the same
  // content. The check's own fields form the base to which the others are added.
  const std::string text = profileText(profile, false);
  json answer = profileCheckJson(profile);
  answer["profile"] = json::parse(text);
  answer["json"] = text;
  answer["csv"] = profileText(profile, true);
  answer["name"] = fennow_profile_name(&profile);
  answer["preference"] = fennow_profile_preference(&profile);
  answer["values"] = profileValuesJson(profile);
  return answer;
}

// GET /api/profiles/{code}: the built-in species of a code as a profile.
void getProfile(const httplib::Request& req, httplib::Response& res) {
  const std::string code = req.matches[1];
  int32_t number = 0;
  const auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), number);
  // The whole segment has to be a number: "9x" leaves characters over and gives no profile, just
  // like a number without a built-in one.
  const ProfileHandle profile = error == std::errc() && end == code.data() + code.size() ? builtinProfile(number) : nullptr;
  if (profile == nullptr) {
    std::vector<int32_t> numbers;
    for (int32_t i = 0; i < fennow_species_count(); ++i) {
      fennow_species_info info{};
      // Only codes for which builtinProfile returns a profile are listed, so that following the
      // message leads to an answer.
      if (fennow_species(i, &info) == FENNOW_OK && builtinProfile(info.code) != nullptr) numbers.push_back(info.code);
    }
    // Sorted as numbers before they become text; sorted as text, 10 would come before 9.
    std::sort(numbers.begin(), numbers.end());
    std::vector<std::string> codes;
    for (const int32_t n : numbers) codes.push_back(std::to_string(n));
    sendError(res, 404, "'" + quoted(code, 20) + "' is not a species code with a built-in profile; accepted codes: " +
                            joined(codes), "code");
    return;
  }
  sendJson(res, profileAnswer(*profile));
}

// POST /api/profiles/check: {"profile": a JSON object or the text of a JSON or CSV profile, "name": a new
// name, "set": {"biology.maxAge": 12, ...} or [["biology.maxAge", 12], ...] in order (both optional)},
// read, changed and checked as a sweep would; a profile that cannot be read or changed is answered 400
// with the library's sentence.
void postProfileCheck(const httplib::Request& req, httplib::Response& res) {
  const json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object() || !body.contains("profile")) {
    sendError(res, 400, "the body is not a JSON object such as {\"profile\": {\"format\": \"fennow-profile/1\", ...}}",
              "body");
    return;
  }
  // Reading and editing can each fail, and the first problem ends the request. The check runs on
  // the edited profile, so its report already covers the new name and values.
  auto profile = readProfile(body["profile"]);
  if (const SettingProblem* problem = std::get_if<SettingProblem>(&profile)) {
    sendJson(res, problemJson(*problem), 400);
    return;
  }
  auto edited = editedProfile(*std::get<ProfileHandle>(profile), body);
  if (const SettingProblem* problem = std::get_if<SettingProblem>(&edited)) {
    sendJson(res, problemJson(*problem), 400);
    return;
  }
  // Errors found by the check do not refuse the request; they are part of the answer, next to the
  // profile they concern.
  sendJson(res, profileAnswer(*std::get<ProfileHandle>(edited)));
}

// GET /api/sweeps/{id}
void getSweep(SweepService& service, const httplib::Request& req, httplib::Response& res) {
  const std::optional<SweepStatus> status = service.status(req.matches[1]);
  if (!status) {
    // The id needs no quoting here, as its route admits only letters and digits.
    sendError(res, 404, "there is no sweep " + std::string(req.matches[1]));
    return;
  }
  sendJson(res, statusJson(*status));
}

// DELETE /api/sweeps/{id}
void deleteSweep(SweepService& service, const httplib::Request& req, httplib::Response& res) {
  const std::string id = req.matches[1];
  // Tells an unknown sweep from a finished one, since cancel returns false for both. If the sweep
  // is forgotten between the two calls, the answer is simply "cancelled": false. For a running
  // sweep, true means that it was told to stop and may still run for a moment.
  if (!service.status(id)) {
    sendError(res, 404, "there is no sweep " + id);
    return;
  }
  // A sweep that has finished stays as it is.
  sendJson(res, {{"id", id}, {"cancelled", service.cancel(id)}});
}

// GET /api/sweeps/{id}/events: live progress as Server-Sent Events: "progress" while the sweep runs,
// then one "done", "failed" or "cancelled" event, and the stream ends.
void getSweepEvents(SweepService& service, const httplib::Request& req, httplib::Response& res) {
  const std::string id = req.matches[1];
  if (!service.status(id)) {
    sendError(res, 404, "there is no sweep " + id);
    return;
  }
  res.set_header("Cache-Control", "no-store");
  // The provider is called after this handler has returned, so what it remembers between calls
  // lives on the heap and is owned by the lambda together with its copy of the id.
  auto seen = std::make_shared<uint64_t>(0);
  auto first = std::make_shared<bool>(true);
  res.set_chunked_content_provider("text/event-stream", [&service, id, seen, first](std::size_t,
                                                                                     httplib::DataSink& sink) {
    // The first call reports the present state at once. Later calls block for up to 15 seconds
    // until something changes, which also bounds the time between two writes.
    const std::optional<SweepStatus> status =
        *first ? service.status(id) : service.waitForChange(id, *seen, 15000);
    *first = false;
    // A sweep forgotten meanwhile, or a stopping service, ends the stream without a closing event.
    if (!status || service.stopping()) {
      sink.done();
      return true;
    }
    std::string event;
    // Nothing changed since the last event. A sweep still waiting has version 0, as seen has at
    // the start, so its stream opens with this line too. A line beginning with a colon is a
    // comment in Server-Sent Events and raises no event in the page.
    if (status->version == *seen) {
      event = ": still running\n\n";  // keeps the connection open through proxies
    } else {
      *seen = status->version;
      const bool over = status->state == SweepState::Done || status->state == SweepState::Failed ||
                        status->state == SweepState::Cancelled;
      // The last event carries the whole state, so that the page need not ask for it again.
      const json data = over ? statusJson(*status)
                             : json{{"state", stateName(status->state)},
                                    {"levels_done", status->levelsDone},
                                    {"levels_total", status->levelsTotal}};
      // dump writes no line breaks, so the whole object fits on one data line, and the empty line
      // after it completes the event. A finished sweep gives, for instance, "event: done".
      event = "event: " + std::string(over ? stateName(status->state) : "progress") + "\ndata: " + data.dump() + "\n\n";
      if (over) {
        // The last event has to be written before done, which closes the stream.
        sink.write(event.data(), event.size());
        sink.done();
        return true;
      }
    }
    return sink.write(event.data(), event.size());
  });
}

// GET /api/sweeps/{id}/tables/{label}
void getTable(SweepService& service, const httplib::Request& req, httplib::Response& res) {
  const std::string id = req.matches[1];
  const std::shared_ptr<const SweepResult> result = finishedResult(service, id, res);
  if (result == nullptr) return;
  const std::string label = req.matches[2];
  const Table* table = result->table(label);
  if (table == nullptr) {
    std::vector<std::string> labels;
    for (const Table& t : result->tables) labels.push_back(t.label);
    sendError(res, 404, "'" + quoted(label, 40) + "' is not a table of this sweep; accepted labels: " + joined(labels),
              "label");
    return;
  }
  // finishedResult hands over the tables but not the settings, so the status is read again. The
  // sweep may have been forgotten in between, hence the test; the tables themselves are held by
  // result.
  const std::optional<SweepStatus> status = service.status(id);
  sendGrid(req, res, tableGrid(*table, status ? maximumLength(status->settings) : 0.0), id, label);
}

// A grid made of a finished sweep's result and the request's parameters.
using GridOfResult = std::optional<Grid> (*)(const httplib::Request&, const SweepResult&, std::optional<ParamProblem>&);

// The common path of the two routes whose grids depend on query parameters. A makeGrid function
// must set problem whenever it returns nothing, because problem is read below without a test.
void getResultGrid(SweepService& service, GridOfResult makeGrid, const std::string& what, const httplib::Request& req,
                   httplib::Response& res) {
  const std::string id = req.matches[1];
  const std::shared_ptr<const SweepResult> result = finishedResult(service, id, res);
  if (result == nullptr) return;
  std::optional<ParamProblem> problem;
  const std::optional<Grid> grid = makeGrid(req, *result, problem);
  if (!grid) {
    sendError(res, 400, problem->message, problem->name);
    return;
  }
  sendGrid(req, res, *grid, id, what);
}

// GET /api/sweeps/{id}/trajectories
void getTrajectories(SweepService& service, const httplib::Request& req, httplib::Response& res) {
  getResultGrid(service, trajectoryGrid, "trajectories", req, res);
}

// GET /api/sweeps/{id}/comparison
void getComparison(SweepService& service, const httplib::Request& req, httplib::Response& res) {
  getResultGrid(service, comparisonGrid, "comparison", req, res);
}

// GET anything else: the page, only the embedded files, by their exact paths.
void getPage(const httplib::Request& req, httplib::Response& res) {
  const std::string path = req.path == "/" ? "/index.html" : req.path;
  for (const EmbeddedFile& file : embeddedFiles()) {
    if (file.path == path) {
      // no-cache lets the browser keep a copy but makes it ask again before using it, so a page
      // from an earlier run is not shown unasked.
      res.set_header("Cache-Control", "no-cache");
      sendView(res, file.body, std::string(contentType(path)));
      return;
    }
  }
  sendError(res, 404, "there is no page " + quoted(path, 60));
}

// Answers that the library gives without a body (a body over the limit, an unknown method) get a
// JSON message like every other failure.
httplib::Server::HandlerResponse answerBodilessError(const httplib::Request&, httplib::Response& res) {
  // The library calls this for the handlers' own error answers as well. Those already have a body
  // and are left as they are.
  if (!res.body.empty() || res.content_length_ > 0) return httplib::Server::HandlerResponse::Unhandled;
  // A general sentence that stands for any status without a more exact one below.
  std::string message = "the request failed (" + std::to_string(res.status) + ")";
  if (res.status == 413) message = "the body is larger than " + std::to_string(kMaxBodyBytes) + " bytes";
  if (res.status == 404) message = "there is nothing at this path";
  if (res.status == 405) message = "this method is not accepted at this path";
  if (res.status == 400) message = "the server does not accept this request (its method, path or headers)";
  res.set_content(json{{"error", message}}.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
  return httplib::Server::HandlerResponse::Handled;
}

// The exception is not described to the client, which gets a general sentence with status 500.
void answerException(const httplib::Request&, httplib::Response& res, std::exception_ptr) {
  sendError(res, 500, "the server failed to answer this request");
}

// A route's handler with the service bound.
template <typename Service>
Handler withService(Service& service, void (*handler)(Service&, const httplib::Request&, httplib::Response&)) {
  // The service is captured by reference and must live as long as the server can call the handler.
  // serve declares it before the server, so it is destroyed after it.
  return [&service, handler](const httplib::Request& req, httplib::Response& res) { handler(service, req, res); };
}

}  // namespace

std::vector<std::string> acceptedHosts(const std::string& listenAddress, int port) {
  // Listening on all addresses, the machine can be reached under names not known here, so the
  // empty list tells screenRequest to accept any Host.
  if (listenAddress.empty() || listenAddress == "0.0.0.0" || listenAddress == "::") return {};
  std::vector<std::string> names{"localhost"};
  if (listenAddress == "localhost") {
    // The name resolves to either loopback address.
    names.push_back("127.0.0.1");
    names.push_back("[::1]");
  } else {
    names.push_back(listenAddress.find(':') != std::string::npos ? "[" + listenAddress + "]" : listenAddress);
  }
  std::vector<std::string> hosts;
  for (const std::string& name : names) {
    hosts.push_back(name + ":" + std::to_string(port));
    if (port == 80) hosts.push_back(name);  // a browser leaves the default port out
  }
  return hosts;
}

void addRoutes(httplib::Server& server, SweepService& service, std::vector<std::string> hosts) {
  // Larger bodies are refused by the library with status 413, which answerBodilessError puts into
  // words.
  server.set_payload_max_length(kMaxBodyBytes);
  server.set_pre_routing_handler([hosts = std::move(hosts)](const httplib::Request& req, httplib::Response& res) {
    return screenRequest(hosts, req, res);
  });
  // withService deduces one type from both arguments. getCatalogue takes a const service, so it
  // needs a const reference here to match.
  const SweepService& readOnly = service;
  server.Get("/api/catalogue", withService(readOnly, getCatalogue));
  server.Post("/api/sweeps", withService(service, postSweep));
  server.Post("/api/evaluations", postEvaluation);
  server.Get(R"(/api/profiles/([^/]+))", getProfile);
  server.Post("/api/profiles/check", postProfileCheck);
  // A pattern has to match the whole path, so this route does not catch the longer paths below it,
  // such as those ending in /events.
  server.Get(R"(/api/sweeps/([A-Za-z0-9]+))", withService(service, getSweep));
  server.Delete(R"(/api/sweeps/([A-Za-z0-9]+))", withService(service, deleteSweep));
  server.Get(R"(/api/sweeps/([A-Za-z0-9]+)/events)", withService(service, getSweepEvents));
  server.Get(R"(/api/sweeps/([A-Za-z0-9]+)/tables/([^/]+))", withService(service, getTable));
  server.Get(R"(/api/sweeps/([A-Za-z0-9]+)/trajectories)", withService(service, getTrajectories));
  server.Get(R"(/api/sweeps/([A-Za-z0-9]+)/comparison)", withService(service, getComparison));
  // Matches every path, and routes are tried in the order they were added. A GET route added after
  // this one would not be reached, so new ones belong above it.
  server.Get(R"(/.*)", getPage);
  server.set_error_handler(httplib::Server::HandlerWithResponse(answerBodilessError));
  server.set_exception_handler(answerException);
}

}  // namespace fennow_web
