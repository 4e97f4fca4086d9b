// Species profiles in the web API: read from a request by the library's own reader, written as the
// library writes them, and the library's field table for the page's form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "fennow/engine.h"
#include "web_settings.h"

namespace fennow_web {

// The profile of a request's "profile" value: a JSON object, or the text of a JSON or CSV profile file.
// A profile that cannot be read, or has a value outside its accepted range, is refused with the
// library's sentence (setting "profile", field the profile field it names).
std::variant<ProfileHandle, SettingProblem> readProfile(const nlohmann::json& value);

// The built-in species of a code as a profile; null for a code without one.
ProfileHandle builtinProfile(int32_t code);

// The profile's file text as the library writes it: its canonical JSON, or its CSV.
std::string profileText(const fennow_profile& profile, bool csv);

// The profile field a sentence of the library names ("biology.maxAge"), or "" for none.
std::string profileFieldNamed(std::string_view sentence);

// The first error of the profile's whole check, its dry run included; "" when it runs.
std::string profileError(const fennow_profile& profile);

// The whole check of a profile, its dry run included:
// {"errors": n, "report": [{"level": "error" or "warning", "message": ..., "field": ... or ""}]}.
nlohmann::json profileCheckJson(const fennow_profile& profile);

// A copy of the profile with a new name (when the request gives "name", a text) and new field values
// (its "set": {"biology.maxAge": 12, ...}, or [["biology.maxAge", 12], ...] in that order), each set by
// the library; refused with the library's sentence.
std::variant<ProfileHandle, SettingProblem> editedProfile(const fennow_profile& profile, const nlohmann::json& request);

// The value of every profile field by its name ("biology.maxAge"): the page's form.
nlohmann::json profileValuesJson(const fennow_profile& profile);

// Every profile field with its unit, accepted and usual ranges, words and the processes that read it.
nlohmann::json profileFieldsJson();

}  // namespace fennow_web
