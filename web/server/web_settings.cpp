#include "web_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "settings.h"

namespace fennow_web {

// The catalogue helpers the command line shares with the server.
using namespace fennow_cli;
namespace {

using nlohmann::json;

struct Choice {
  int32_t value;
  std::string words;
};

// A setting chosen from a list of whole numbers.
struct IndexSetting {
  std::string_view name;
  std::string words;
  std::vector<Choice> choices;
};

// The choices of an index setting, in the engine's words: "× 0.75", and the unchanged one marked.
std::vector<Choice> multiplierChoices(const char* field, std::string_view unchanged) {
  const std::vector<double> values = settingMultipliers(field);
  std::vector<Choice> choices;
  for (std::size_t i = 0; i < values.size(); ++i) {
    choices.push_back({static_cast<int32_t>(i),
                       "× " + formatValue(values[i]) + (values[i] == 1.0 ? std::string(unchanged) : "")});
  }
  return choices;
}

const std::vector<IndexSetting>& indexSettings() {
  static const std::vector<IndexSetting> settings = [] {
    std::vector<IndexSetting> list;
    IndexSetting species{"species_code", "fish species", {}};
    for (int32_t i = 0; i < fennow_species_count(); ++i) {
      fennow_species_info info{};
      if (fennow_species(i, &info) == FENNOW_OK) species.choices.push_back({info.code, info.words});
    }
    list.push_back(species);
    IndexSetting plan{"scenario_type", "sweep", {}};
    for (int32_t type = 0; type < fennow_scenario_type_count(); ++type) {
      fennow_plan_info info{};
      if (fennow_plan(type, &info) == FENNOW_OK) plan.choices.push_back({type, info.words});
    }
    list.push_back(plan);
    IndexSetting interval{"stocking_interval_index", "stocking interval", {}};
    const std::vector<double> years = settingMultipliers("stocking_interval_index");
    for (std::size_t i = 0; i < years.size(); ++i) {
      const std::string every = formatValue(years[i]);
      interval.choices.push_back(
          {static_cast<int32_t>(i), every == "1" ? "stocking every year" : "stocking every " + every + " years"});
    }
    list.push_back(interval);
    list.push_back({"habitat_dd_index", "habitat productivity (recruits per spawner)",
                    multiplierChoices("habitat_dd_index", " (no change)")});
    list.push_back({"habitat_slope_index", "habitat capacity for young fish (with productivity unchanged)",
                    multiplierChoices("habitat_slope_index", " (no change)")});
    list.push_back({"growth_index", "growth relative to the species' usual growth",
                    multiplierChoices("growth_index", " (usual growth)")});
    list.push_back({"survival_index", "survival of stocked fish relative to wild fish",
                    multiplierChoices("survival_index", " (as well as wild fish)")});
    IndexSetting angler{"angler_class", "angler class (without a mix)", {}};
    for (int32_t c = 0; fennow_angler_class_name(c) != nullptr; ++c) {
      angler.choices.push_back({c, std::string(fennow_angler_class_name(c)) + " anglers"});
    }
    list.push_back(angler);
    return list;
  }();
  return settings;
}

std::string acceptedText(const IndexSetting& setting) {
  std::string text;
  for (const Choice& choice : setting.choices) {
    text += (text.empty() ? "" : ", ") + std::to_string(choice.value) + " (" + choice.words + ")";
  }
  return text;
}

// The value as the request gave it, shortened for a message.
std::string shown(const json& value) {
  std::string text = value.dump();
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

std::optional<int64_t> wholeNumber(const json& value) {
  if (value.is_number_unsigned()) {
    const uint64_t number = value.get<uint64_t>();
    if (number > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  return std::nullopt;
}

int32_t* fieldOf(fennow_settings& settings, std::string_view name) {
  if (name == "species_code") return &settings.species_code;
  if (name == "scenario_type") return &settings.scenario_type;
  if (name == "stocking_interval_index") return &settings.stocking_interval_index;
  if (name == "habitat_dd_index") return &settings.habitat_dd_index;
  if (name == "habitat_slope_index") return &settings.habitat_slope_index;
  if (name == "growth_index") return &settings.growth_index;
  if (name == "survival_index") return &settings.survival_index;
  if (name == "angler_class") return &settings.angler_class;
  return nullptr;
}

std::string classPercentWords() { return "shares of " + mixedClassList() + " anglers in percent"; }

std::string settingNames() {
  std::string names;
  for (const IndexSetting& setting : indexSettings()) names += std::string(setting.name) + ", ";
  return names + "licence_density, class_mix, class_percent";
}

std::optional<SettingProblem> readField(fennow_settings& settings, const std::string& name, const json& value) {
  if (name == "licence_density") {
    const bool finite = value.is_number() && std::isfinite(value.get<double>());
    if (!finite || value.get<double>() < 0.0) {
      return SettingProblem{name, "licence_density: " + shown(value) +
                                      " is not a number of licences per hectare; accepted values: a number, 0 or more"};
    }
    settings.licence_density = value.get<double>();
    return std::nullopt;
  }
  if (name == "class_mix") {
    const std::optional<int64_t> number = wholeNumber(value);
    if (value.is_boolean()) {
      settings.class_mix = value.get<bool>() ? 1 : 0;
    } else if (number && (*number == 0 || *number == 1)) {
      settings.class_mix = static_cast<int32_t>(*number);
    } else {
      return SettingProblem{name, "class_mix: " + shown(value) +
                                      " is not a choice of anglers; accepted values: 0 or false (one angler class), "
                                      "1 or true (a mix of " + mixedClassList() + ")"};
    }
    return std::nullopt;
  }
  if (name == "class_percent") {
    const std::string rejection = "class_percent: " + shown(value) + " is not three " + classPercentWords() +
                                  "; accepted values: an array of three whole numbers, each 0 to 100";
    if (!value.is_array() || value.size() != 3) return SettingProblem{name, rejection};
    for (std::size_t i = 0; i < 3; ++i) {
      const std::optional<int64_t> share = wholeNumber(value[i]);
      if (!share || *share < 0 || *share > 100) return SettingProblem{name, rejection};
      settings.class_percent[i] = static_cast<int32_t>(*share);
    }
    return std::nullopt;
  }
  for (const IndexSetting& setting : indexSettings()) {
    if (setting.name != name) continue;
    const std::optional<int64_t> number = wholeNumber(value);
    for (const Choice& choice : setting.choices) {
      if (number && *number == choice.value) {
        *fieldOf(settings, name) = choice.value;
        return std::nullopt;
      }
    }
    return SettingProblem{name, name + ": " + shown(value) + " is not a choice of " + setting.words +
                                    "; accepted values: " + acceptedText(setting)};
  }
  return SettingProblem{name, "\"" + name.substr(0, 40) + "\" is not a setting of a sweep; accepted settings: " +
                                  settingNames()};
}

}  // namespace

std::variant<fennow_settings, SettingProblem> settingsFromJson(const json& body) {
  fennow_settings settings{};
  fennow_settings_init(&settings);
  if (!body.is_object()) {
    return SettingProblem{"body", "the body is not a JSON object of settings; accepted settings: " + settingNames()};
  }
  for (const auto& [name, value] : body.items()) {
    if (std::optional<SettingProblem> problem = readField(settings, name, value)) return *problem;
  }
  // The engine's own rules last (the licence density must fit the result file names): the reason
  // starts with the setting's name, "licence_density is 1e+300, accepted ...".
  char reason[512];
  if (fennow_settings_check(&settings, reason, sizeof reason) != FENNOW_OK) {
    const std::string text(reason);
    return SettingProblem{text.substr(0, text.find_first_of(" [")), text};
  }
  return settings;
}

json settingsToJson(const fennow_settings& settings) {
  return json{
      {"species_code", settings.species_code},
      {"licence_density", settings.licence_density},
      {"scenario_type", settings.scenario_type},
      {"stocking_interval_index", settings.stocking_interval_index},
      {"habitat_dd_index", settings.habitat_dd_index},
      {"habitat_slope_index", settings.habitat_slope_index},
      {"growth_index", settings.growth_index},
      {"survival_index", settings.survival_index},
      {"class_mix", settings.class_mix},
      {"class_percent", {settings.class_percent[0], settings.class_percent[1], settings.class_percent[2]}},
      {"angler_class", settings.angler_class},
  };
}

std::string settingsKey(const fennow_settings& settings) {
  // The licence density with every bit of its value, so that two different densities never share a key.
  char density[40];
  std::snprintf(density, sizeof density, "%a", settings.licence_density);
  json key = settingsToJson(settings);
  key["licence_density"] = density;
  return key.dump();
}

json settingDescriptions() {
  fennow_settings defaults{};
  fennow_settings_init(&defaults);
  const json values = settingsToJson(defaults);
  json list = json::array();
  for (const IndexSetting& setting : indexSettings()) {
    json choices = json::array();
    for (const Choice& choice : setting.choices) choices.push_back({{"value", choice.value}, {"words", choice.words}});
    list.push_back({{"name", setting.name},
                    {"words", setting.words},
                    {"kind", "choice"},
                    {"default", values[std::string(setting.name)]},
                    {"choices", choices}});
  }
  list.push_back({{"name", "licence_density"},
                  {"words", "angling licences per hectare"},
                  {"kind", "number"},
                  {"default", defaults.licence_density},
                  {"minimum", 0}});
  list.push_back({{"name", "class_mix"},
                  {"words", "anglers"},
                  {"kind", "choice"},
                  {"default", defaults.class_mix},
                  {"choices",
                   {{{"value", 0}, {"words", "one angler class"}},
                    {{"value", 1}, {"words", "a mix of " + mixedClassList() + " anglers"}}}}});
  list.push_back({{"name", "class_percent"},
                  {"words", classPercentWords()},
                  {"kind", "percentages"},
                  {"default", values["class_percent"]},
                  {"minimum", 0},
                  {"maximum", 100}});
  return list;
}

}  // namespace fennow_web
