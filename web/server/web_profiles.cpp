/*
 * Turns requests and responses about profiles into calls on the fennow C library and back into
 * JSON. Text from a request is parsed by the library into a profile held by a ProfileHandle, which
 * frees it; checks, edits and exports then work on that object. The library reports problems as
 * sentences, and profileFieldNamed searches them for a "section.key" name so that a problem can
 * point at the field concerned. Field names, values and limits are read from the library's field
 * table by index, so no list of fields is kept here.
 */
#include "web_profiles.h"

#include <cmath>
#include <vector>

namespace fennow_web {
namespace {

using nlohmann::json;

void freeProfile(const fennow_profile* profile) { fennow_profile_free(const_cast<fennow_profile*>(profile)); }

// Null passes through as an empty handle, so callers test the handle to see that the library gave
// no profile.
ProfileHandle owned(fennow_profile* profile) {
  if (profile == nullptr) return nullptr;
  return ProfileHandle(profile, freeProfile);
}

// The report of fennow_profile_check, one sentence per line, each with its level.
std::vector<std::pair<std::string, std::string>> checkLines(const fennow_profile& profile, int& errors) {
  std::vector<char> report(64 * 1024);
  errors = fennow_profile_check(&profile, 1, report.data(), report.size());
  std::vector<std::pair<std::string, std::string>> lines;
  // The view ends at the first NUL. The vector starts zeroed, so a report that was never written
  // reads as empty.
  std::string_view text(report.data());
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // Splits at the first ": " only, so "error: a: b" gives level "error" and message "a: b". A
    // line without the separator is dropped.
    const std::size_t colon = line.find(": ");
    if (colon != std::string_view::npos) lines.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// JSON has no number for infinity or NaN, so these become null.
json finiteOrNull(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }

}  // namespace

// An object is written back to text so that both accepted forms go through the same library
// parser.
std::variant<ProfileHandle, SettingProblem> readProfile(const json& value) {
  if (!value.is_object() && !value.is_string()) {
    return SettingProblem{"profile", "profile is " + std::string(value.type_name()) +
                                         ", accepted a profile as a JSON object or the text of a JSON or CSV profile"};
  }
  // The library reads every number again from the text; JSON's shortest numbers give it the same doubles.
  const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
  char message[1024];
  fennow_profile* profile = fennow_profile_parse(text.data(), text.size(), message, sizeof message);
  if (profile == nullptr) return SettingProblem{"profile", message, profileFieldNamed(message)};
  return owned(profile);
}

ProfileHandle builtinProfile(int32_t code) { return owned(fennow_profile_builtin(code)); }

std::string profileText(const fennow_profile& profile, bool csv) {
  const auto write = csv ? fennow_profile_to_csv : fennow_profile_to_json;
  // The first call, without a buffer, only measures. The second needs one byte more for the
  // terminating NUL, which the last resize cuts off: length 10 takes 11 bytes and returns 10.
  const int length = write(&profile, nullptr, 0);
  if (length < 0) return "";
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  write(&profile, text.data(), text.size());
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// Returns the known field named earliest in the sentence, or an empty string if there is none.
std::string profileFieldNamed(std::string_view sentence) {
  std::string found;
  std::size_t first = std::string_view::npos;
  const auto boundary = [&](std::size_t at) {
    if (at >= sentence.size()) return true;
    const char c = sentence[at];
    return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.');
  };
  for (int32_t i = 0; i < fennow_profile_field_count(); ++i) {
    fennow_profile_field_info info{};
    if (fennow_profile_field(i, &info) != FENNOW_OK) continue;
    const std::string name = std::string(info.section) + "." + info.key;
    // A hit inside a longer name does not count: "biology.maxAge" is not found in
    // "biology.maxAgeLimit". The search then moves on, as a whole match may follow.
    for (std::size_t at = sentence.find(name); at != std::string_view::npos; at = sentence.find(name, at + 1)) {
      if ((at == 0 || boundary(at - 1)) && boundary(at + name.size())) {
        if (at < first) {
          first = at;
          found = name;
        }
        break;
      }
    }
  }
  return found;
}

// Gives the first error's message, or an empty string if there is none. The general sentence
// covers a positive error count with no line of level "error".
std::string profileError(const fennow_profile& profile) {
  int errors = 0;
  for (const auto& [level, message] : checkLines(profile, errors)) {
    if (level == "error") return message;
  }
  return errors > 0 ? "the profile does not run" : "";
}

json profileCheckJson(const fennow_profile& profile) {
  int errors = 0;
  json report = json::array();
  for (const auto& [level, message] : checkLines(profile, errors)) {
    report.push_back({{"level", level}, {"message", message}, {"field", profileFieldNamed(message)}});
  }
  return {{"errors", errors}, {"report", report}};
}

// Edits a copy, so the caller's profile stays as it was and a failure at any step discards all the
// changes. The request must be a JSON object, because value() throws on other types.
std::variant<ProfileHandle, SettingProblem> editedProfile(const fennow_profile& profile, const json& request) {
  const ProfileHandle edited = owned(fennow_profile_copy(&profile));
  if (edited == nullptr) return SettingProblem{"profile", "out of memory"};
  fennow_profile* target = const_cast<fennow_profile*>(edited.get());  // no one else holds it yet
  char message[1024];
  // A const json must not be indexed with a missing key, so contains has to come first.
  if (request.contains("name")) {
    const json& name = request["name"];
    if (!name.is_string()) return SettingProblem{"name", "name is " + name.dump() + ", accepted a text", "name"};
    if (fennow_profile_set_name(target, name.get<std::string>().c_str(), message, sizeof message) != FENNOW_OK) {
      return SettingProblem{"name", message, "name"};
    }
  }
  // In the order given: switching the recruitment form carries its pair over.
  const json set = request.value("set", json::object());
  std::vector<std::pair<std::string, json>> changes;
  if (set.is_object()) {
    // nlohmann::json keeps object keys sorted, so this form applies changes in key order; the
    // array form keeps the order of its pairs.
    for (const auto& [key, value] : set.items()) changes.emplace_back(key, value);
  } else if (set.is_array()) {
    for (const json& pair : set) {
      // Stopping early leaves changes shorter than set, which the size comparison below reports.
      // With a bad second pair out of three, 1 differs from 3. A missing set counts as an empty
      // object and passes with no changes.
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string()) break;
      changes.emplace_back(pair[0].get<std::string>(), pair[1]);
    }
  }
  if (!(set.is_object() || set.is_array()) || changes.size() != set.size()) {
    return SettingProblem{"set", "set is not {\"biology.maxAge\": 12, ...} or [[\"biology.maxAge\", 12], ...]"};
  }
  for (const auto& [key, value] : changes) {
    // JSON true and false are not numbers, so a flag has to be sent as a number too.
    if (!value.is_number()) {
      return SettingProblem{"profile", key + " is " + value.dump() + ", accepted a number", profileFieldNamed(key)};
    }
    if (fennow_profile_set(target, key.c_str(), value.get<double>(), message, sizeof message) != FENNOW_OK) {
      return SettingProblem{"profile", message, profileFieldNamed(key)};
    }
  }
  return edited;
}

// A field the library cannot read is left out, while null marks a value that is not finite.
json profileValuesJson(const fennow_profile& profile) {
  json values = json::object();
  for (int32_t i = 0; i < fennow_profile_field_count(); ++i) {
    fennow_profile_field_info info{};
    if (fennow_profile_field(i, &info) != FENNOW_OK) continue;
    const std::string name = std::string(info.section) + "." + info.key;
    double value = 0.0;
    if (fennow_profile_get(&profile, name.c_str(), &value) == FENNOW_OK) values[name] = finiteOrNull(value);
  }
  return values;
}

// Lists the fields in the library's index order. Each "name" is the same "section.key" that
// profileValuesJson uses as a key and editedProfile passes to the library.
json profileFieldsJson() {
  json fields = json::array();
  for (int32_t i = 0; i < fennow_profile_field_count(); ++i) {
    fennow_profile_field_info info{};
    if (fennow_profile_field(i, &info) != FENNOW_OK) continue;
    // Any kind other than whole or flag is described as "number".
    const char* kind = info.kind == FENNOW_PROFILE_WHOLE ? "whole" : info.kind == FENNOW_PROFILE_FLAG ? "flag" : "number";
    fields.push_back({{"section", info.section},
                      {"key", info.key},
                      {"name", std::string(info.section) + "." + info.key},
                      {"kind", kind},
                      {"minimum", finiteOrNull(info.minimum)},
                      {"maximum", finiteOrNull(info.maximum)},
                      {"minimum_excluded", info.minimum_excluded != 0},
                      {"usual_low", finiteOrNull(info.usual_low)},
                      {"usual_high", finiteOrNull(info.usual_high)},
                      {"accepted", info.accepted},
                      {"unit", info.unit},
                      {"words", info.words},
                      {"process", info.process}});
  }
  return fields;
}

}  // namespace fennow_web
