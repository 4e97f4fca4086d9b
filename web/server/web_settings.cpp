/*
 * Turns a web request's JSON into the simulation library's settings record and back, and derives
 * the cache key and the form's description from the same record. The library's rule table drives
 * the work: functions walk it by index and use the entries marked as sweep settings, so names,
 * ranges and choices are not repeated here. The profile is handled separately, because it is a
 * pointer to a shared object and not a table entry read by valueJson. Reading stops at the first
 * problem, while writing goes through settingsToJson, which settingsKey also builds on.
 */
#include "web_settings.h"

#include "request_text.h"
#include "web_profiles.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace fennow_web {
namespace {

using nlohmann::json;

// The settings a request may give: those of the library's rule table that change what is simulated
// (the host decides threads and trajectories).
std::vector<fennow_setting_info> requestSettings() {
  std::vector<fennow_setting_info> settings;
  for (int32_t i = 0; i < fennow_setting_count(); ++i) {
    fennow_setting_info info{};
    if (fennow_setting(i, &info) == FENNOW_OK && info.sweep_setting != 0 && std::string_view(info.record) == "settings") {
      settings.push_back(info);
    }
  }
  return settings;
}

std::string settingNames() {
  std::string names;
  for (const fennow_setting_info& info : requestSettings()) names += (names.empty() ? "" : ", ") + std::string(info.name);
  return names + ", profile";
}

// A JSON value as the text a person would type: numbers as JSON writes them, strings as they are,
// an array's items separated by commas.
std::string asText(const json& value) {
  // Strings must be taken out with get, since dump would put quotes around them. An array is
  // joined recursively, so [10, 20.5] becomes "10,20.5" and an empty array becomes empty text.
  if (value.is_string()) return value.get<std::string>();
  if (value.is_array()) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) text += (i == 0 ? "" : ",") + asText(value[i]);
    return text;
  }
  return value.dump();
}

json valueJson(const fennow_settings& settings, int32_t index, const fennow_setting_info& info) {
  // The library hands back every value as a double. Kinds other than FENNOW_SETTING_NUMBER are
  // cast to an integer so that the JSON shows 3 and not 3.0.
  const auto one = [&](int32_t element) -> json {
    double value = 0.0;
    fennow_settings_value(&settings, index, element, &value);
    if (info.kind == FENNOW_SETTING_NUMBER) return value;
    return static_cast<int64_t>(value);
  };
  if (info.count == 1) return one(0);
  json values = json::array();
  for (int32_t e = 0; e < info.count; ++e) values.push_back(one(e));
  return values;
}

}  // namespace

json problemJson(const SettingProblem& problem) {
  json body{{"error", problem.message}, {"setting", problem.setting}};
  if (!problem.field.empty()) body["field"] = problem.field;
  return body;
}

// The JSON object iterates in sorted key order, not the order sent, so with several bad settings
// the one reported is the first by name.
std::variant<RequestSettings, SettingProblem> settingsFromJson(const json& body) {
  RequestSettings request;
  fennow_settings& settings = request.settings;
  fennow_settings_init(&settings);
  if (!body.is_object()) {
    return SettingProblem{"body", "the body is not a JSON object of settings; accepted settings: " + settingNames()};
  }
  for (const auto& [name, value] : body.items()) {
    if (name == "profile") {
      if (value.is_null()) continue;
      auto profile = readProfile(value);
      if (SettingProblem* problem = std::get_if<SettingProblem>(&profile)) return std::move(*problem);
      request.profile = std::get<ProfileHandle>(std::move(profile));
      if (const std::string error = profileError(*request.profile); !error.empty()) {
        return SettingProblem{"profile", error, profileFieldNamed(error)};
      }
      // The record holds only a raw pointer, and request.profile keeps the object alive. Returning
      // the request moves the handle but not the profile, so the pointer stays valid as long as
      // the handle is kept.
      settings.profile = request.profile.get();
      continue;
    }
    const int32_t index = fennow_setting_find(name.c_str());
    fennow_setting_info info{};
    if (index < 0 || fennow_setting(index, &info) != FENNOW_OK || info.sweep_setting == 0) {
      return SettingProblem{name, "'" + quoted(name, 40) + "' is not a setting of a sweep; accepted settings: " +
                                      settingNames()};
    }
    char reason[512];
    if (fennow_settings_set(&settings, name.c_str(), asText(value).c_str(), reason, sizeof reason) != FENNOW_OK) {
      return SettingProblem{info.name, reason};
    }
  }
  // The rules of the whole record: the reason starts with the setting's name, "licence_density is ...".
  char reason[512];
  // This runs after the loop because rules across the whole record can only be judged once each
  // given value is in place.
  if (fennow_settings_check(&settings, reason, sizeof reason) != FENNOW_OK) {
    const std::string text(reason);
    // The name ends at the first space or bracket, so "licence_density is ..." gives
    // "licence_density". With neither present, the whole text is used.
    return SettingProblem{text.substr(0, text.find_first_of(" [")), text};
  }
  return request;
}

json settingsToJson(const fennow_settings& settings) {
  json body = json::object();
  for (int32_t i = 0; i < fennow_setting_count(); ++i) {
    fennow_setting_info info{};
    if (fennow_setting(i, &info) != FENNOW_OK || info.sweep_setting == 0 || std::string_view(info.record) != "settings") {
      continue;
    }
    body[info.name] = valueJson(settings, i, info);
  }
  if (settings.profile != nullptr) body["profile"] = json::parse(profileText(*settings.profile, false));
  return body;
}

std::string settingsKey(const fennow_settings& settings) {
  // The licence density with every bit of its value, so that two different densities never share a key.
  char density[40];
  // Hexadecimal floating point is exact: 0.5 is written as 0x1p-1. The longest double fits easily
  // in the buffer.
  std::snprintf(density, sizeof density, "%a", settings.licence_density);
  json key = settingsToJson(settings);
  key["licence_density"] = density;
  // The profile's canonical text: every number in its shortest text that reads back the same.
  if (settings.profile != nullptr) key["profile"] = profileText(*settings.profile, false);
  // Object keys are dumped in sorted order, so equal settings give equal text. Only what
  // settingsToJson writes, plus these two replacements, can tell two keys apart.
  return key.dump();
}

json settingDescriptions() {
  fennow_settings defaults{};
  fennow_settings_init(&defaults);
  json list = json::array();
  for (int32_t i = 0; i < fennow_setting_count(); ++i) {
    fennow_setting_info info{};
    if (fennow_setting(i, &info) != FENNOW_OK || info.sweep_setting == 0 || std::string_view(info.record) != "settings") {
      continue;
    }
    json entry{{"name", info.name},
               {"words", info.words},
               {"unit", info.unit},
               {"accepted", info.accepted},
               {"rule", info.rule},
               {"default", valueJson(defaults, i, info)}};
    if (info.choices > 0) {
      json choices = json::array();
      for (int32_t c = 0; c < info.choices; ++c) {
        fennow_setting_choice_info choice{};
        if (fennow_setting_choice(i, c, &choice) != FENNOW_OK) continue;
        choices.push_back({{"value", choice.value}, {"words", choice.words}});
      }
      entry["kind"] = "choice";
      entry["choices"] = choices;
    } else {
      entry["kind"] = info.count > 1 ? "percentages" : "number";
      // JSON has no infinity, so an unbounded side is left out, and a missing key means no limit.
      if (std::isfinite(info.minimum)) entry["minimum"] = info.minimum;
      if (std::isfinite(info.maximum)) entry["maximum"] = info.maximum;
    }
    list.push_back(entry);
  }
  return list;
}

// The species' maximum length, the scale of the tables' "no upper limit": the profile's, else the
// built-in species'.
double maximumLength(const fennow_settings& settings) {
  // A profile takes precedence over species_code. Without one, a code that matches no built-in
  // species leaves the length at 0.
  double length = 0.0;
  if (settings.profile != nullptr) {
    fennow_profile_get(settings.profile, "lengthMax", &length);
    return length;
  }
  fennow_species_info info{};
  for (int32_t i = 0; i < fennow_species_count(); ++i) {
    if (fennow_species(i, &info) == FENNOW_OK && info.code == settings.species_code) length = info.max_length_cm;
  }
  return length;
}

}  // namespace fennow_web
