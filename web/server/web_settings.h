// The settings of a sweep as the web API takes them: a JSON object with the engine's field names,
// checked field by field so that a bad request is answered with the setting and its accepted values.
#pragma once

#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "fennow/engine.h"

namespace fennow_web {

// Why a request's settings cannot run: the setting (or "body"), and one sentence naming the value
// and the accepted ones.
struct SettingProblem {
  std::string setting;
  std::string message;
};

// The settings of a JSON object; fields it leaves out keep their load values. The host decides
// `threads` and `trajectories`, so a request cannot set them.
std::variant<fennow_settings, SettingProblem> settingsFromJson(const nlohmann::json& body);

// The user's settings as a JSON object with every field (what settingsFromJson reads back).
nlohmann::json settingsToJson(const fennow_settings& settings);

// The same text for the same user settings: the key of the result cache.
std::string settingsKey(const fennow_settings& settings);

// Every setting with its words, its load value and its accepted values, for the page's form.
nlohmann::json settingDescriptions();

}  // namespace fennow_web
