#include "evaluation_api.h"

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

EvaluationAnswer problem(const std::string& message, const std::string& setting) {
  return {400, json{{"error", message}, {"setting", setting}}};
}

struct EngineFree {
  void operator()(fennow_engine* engine) const { fennow_engine_free(engine); }
};

// A regulation of a JSON object; the names live in `names` (the record points into it).
std::optional<std::string> readRegulation(const json& object, std::deque<std::string>& names,
                                          fennow_regulation& out, const std::string& where) {
  if (!object.is_object()) return where + " is not an object of regulation fields";
  names.push_back(object.contains("name") && object["name"].is_string() ? object["name"].get<std::string>() : "");
  fennow_regulation_init(&out, names.back().c_str());
  for (const auto& [key, value] : object.items()) {
    if (key == "name") continue;
    if (value.is_null()) continue;  // empty
    double ignored = 0.0;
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

EvaluationAnswer evaluate(const json& request) {
  if (!request.is_object()) return problem("the body is not a JSON object", "body");
  const auto settings = settingsFromJson(request.value("settings", json::object()));
  if (const SettingProblem* bad = std::get_if<SettingProblem>(&settings)) return problem(bad->message, bad->setting);
  const fennow_settings& run = std::get<fennow_settings>(settings);

  std::deque<std::string> names;
  std::vector<fennow_regulation> regulations;
  std::vector<std::vector<double>> values;
  std::vector<std::string> fields;
  std::vector<fennow_lever_values> levers;
  int32_t statusQuo = 0;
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
      std::vector<double>& numbers = values.emplace_back();
      if (lever["values"].is_string()) {
        // from:to:step or a list, read by the library's own rule.
        const std::string text = lever["values"].get<std::string>();
        int32_t count = 0;
        char message[512];
        if (fennow_lever_values_parse(text.c_str(), nullptr, 0, &count, message, sizeof message) != FENNOW_OK) {
          return problem(lever["field"].get<std::string>() + ": " + message, "levers");
        }
        numbers.resize(static_cast<std::size_t>(count));
        fennow_lever_values_parse(text.c_str(), numbers.data(), count, &count, message, sizeof message);
      }
      for (const json& v : lever["values"].is_array() ? lever["values"] : json::array()) {
        if (!v.is_number()) return problem("a lever value is " + v.dump() + ", not a number", "levers");
        numbers.push_back(v.get<double>());
      }
      fields.push_back(lever["field"].get<std::string>());
    }
    for (std::size_t l = 0; l < fields.size(); ++l) {
      levers.push_back({fields[l].c_str(), values[l].data(), static_cast<int32_t>(values[l].size())});
    }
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
      statusQuo = -1;
      for (std::size_t i = 0; i < names.size() && wanted.is_string(); ++i) {
        if (names[i] == wanted.get<std::string>()) statusQuo = static_cast<int32_t>(i);
      }
      if (statusQuo < 0) return problem("status_quo " + wanted.dump() + " is not the name of a regulation", "status_quo");
    }
  }

  const std::unique_ptr<fennow_engine, EngineFree> engine(fennow_engine_new(nullptr));
  if (!engine) return {500, json{{"error", "out of memory"}}};
  const int code = levers.empty()
                       ? fennow_engine_evaluate(engine.get(), &run, regulations.data(),
                                                static_cast<int32_t>(regulations.size()), statusQuo)
                       : fennow_engine_evaluate_levers(engine.get(), &run,
                                                       regulations.empty() ? nullptr : regulations.data(),
                                                       levers.data(), static_cast<int32_t>(levers.size()));
  if (code != FENNOW_OK) {
    const std::string message = fennow_engine_error(engine.get());
    return {code == FENNOW_E_SETTING ? 400 : 500,
            json{{"error", message}, {"setting", levers.empty() ? "regulations" : "levers"}}};
  }
  fennow_table table{};
  fennow_engine_evaluation_table(engine.get(), &table);
  json answer{{"columns", json::array()}, {"rows", json::array()}, {"names", json::array()}};
  for (int32_t c = 0; c < table.columns; ++c) answer["columns"].push_back(table.column_labels[c]);
  for (int32_t r = 0; r < table.rows; ++r) {
    json row = json::array();
    for (int32_t c = 0; c < table.columns; ++c) {
      const double v = table.values[r * table.columns + c];
      row.push_back(std::isfinite(v) ? json(v) : json(nullptr));
    }
    answer["rows"].push_back(std::move(row));
    answer["names"].push_back(fennow_engine_evaluation_name(engine.get(), r));
  }
  answer["status_quo"] = fennow_engine_evaluation_status_quo(engine.get());
  return {200, std::move(answer)};
}

}  // namespace fennow_web
