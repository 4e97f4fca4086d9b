// The settings of a sweep as the web API takes them: a JSON object with the engine's field names,
// checked field by field so that a bad request is answered with the setting and its accepted values.
#pragma once

#include <memory>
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
  std::string field = "";  // for a profile: the profile field the sentence names ("biology.maxAge"), if any
};

// {"error": message, "setting": setting, "field": field (when there is one)}.
nlohmann::json problemJson(const SettingProblem& problem);

// A profile shared by everything that reads it (a queued sweep, its status, the request that made it);
// freed with the last of them.
using ProfileHandle = std::shared_ptr<const fennow_profile>;

// A request's settings with the owner of their profile: settings.profile is profile.get().
struct RequestSettings {
  fennow_settings settings{};
  ProfileHandle profile;
};

// The settings of a JSON object; fields it leaves out keep their load values. The host decides
// `threads` and `trajectories`, so a request cannot set them. "profile" is the species as a profile
// (a JSON object, or the text of a JSON or CSV profile; null for none), read and checked, its dry run
// included, by the library.
std::variant<RequestSettings, SettingProblem> settingsFromJson(const nlohmann::json& body);

// The user's settings as a JSON object with every field (what settingsFromJson reads back), with the
// profile as a JSON object when there is one.
nlohmann::json settingsToJson(const fennow_settings& settings);

// The same text for the same user settings, the profile's canonical text included: the key of the
// result cache.
std::string settingsKey(const fennow_settings& settings);

// Every setting with its words, its load value and its accepted values, for the page's form.
nlohmann::json settingDescriptions();

// The species' maximum length, the scale of the tables' "no upper limit": the profile's, else the
// built-in species'.
double maximumLength(const fennow_settings& settings);

}  // namespace fennow_web
