// The exported calls of the settings' rule table and the return codes in words.
#include "fennow/engine.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/float_environment.h"
#include "engine/engine_run.h"
#include "engine/setting_rules.h"

namespace {

using namespace fennow;

// Like snprintf: as much of the text as fits, NUL-terminated.
void copyText(const std::string& text, char* buffer, std::size_t size) {
  // The zero test must come before size - 1 below, which would wrap to the largest std::size_t. A
  // null buffer is allowed, so a host that wants no message can pass one.
  if (buffer == nullptr || size == 0) return;
  // One byte is held back for the NUL: with size 8 and a text of 10 bytes, 7 are copied and the
  // NUL goes to buffer[7].
  const std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

// The accepted values of every setting in words, made once; the texts live as long as the library.
const std::vector<std::string>& acceptedTexts() {
  // If building the list throws, the static stays unmade, the exception reaches the caller and the
  // next call tries again. Once made, the list must not change, because fennow_setting hands out
  // c_str() pointers into it.
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> all;
    for (int32_t i = 0; i < settingCount(); ++i) all.push_back(acceptedValues(*settingAt(i), false, true));
    return all;
  }();
  return texts;
}

// Gives an open end of a range as HUGE_VAL with its sign, so that a host in C can compare against
// that macro; finite limits pass through unchanged.
double limit(double value) { return std::isinf(value) ? (value < 0 ? -HUGE_VAL : HUGE_VAL) : value; }

struct CodeText {
  int code;
  const char* text;
};

// fennow_strerror searches by code, so the order of the entries is free. A new return code needs
// an entry here, or it is described as unknown.
constexpr CodeText kCodeTexts[] = {
    {FENNOW_OK, "success"},
    {FENNOW_E_SETTING, "a setting is outside its accepted values; nothing ran"},
    {FENNOW_E_IO, "a result file could not be written"},
    {FENNOW_E_CANCELLED, "the run was cancelled"},
    {FENNOW_E_BUSY, "the engine is running a sweep"},
    {FENNOW_E_MEMORY, "out of memory"},
    {FENNOW_E_ARGUMENT, "a null pointer, an unknown name or an index outside its range"},
    {FENNOW_E_NO_RESULT, "the engine has no results (no run yet, or the last run failed)"},
    {FENNOW_E_INTERNAL, "an unexpected failure inside the library"},
};

}  // namespace

// The result points to a string literal, also for an unknown code, so it is never null and the
// host must not free it.
FENNOW_API const char* fennow_strerror(int code) {
  for (const CodeText& entry : kCodeTexts) {
    if (entry.code == code) return entry.text;
  }
  return "not a return code of this library";
}

FENNOW_API int32_t fennow_setting_count(void) { return settingCount(); }

FENNOW_API int fennow_setting(int32_t index, fennow_setting_info* out) {
  std::string_view record;
  const SettingRule* rule = settingAt(index, &record);
  // A null rule means that the index names no setting. Everything below relies on this test, since
  // the index is then cast and used for unchecked vector access.
  if (rule == nullptr || out == nullptr) return FENNOW_E_ARGUMENT;
  try {
    const std::string& accepted = acceptedTexts()[static_cast<std::size_t>(index)];
    // Stays 0 for a setting of any record other than "settings", which has no getter in
    // sweepSettingFields().
    double byDefault = 0.0;
    // The same index serves the rule table and sweepSettingFields(), so the rules of the
    // "settings" record must come first and in the order of those fields. Element 0 stands for the
    // whole setting when it has several.
    if (record == "settings") {
      byDefault = sweepSettingFields()[static_cast<std::size_t>(index)].get(initialSettings(), 0);
    }
    *out = {rule->name.data(),
            record.data(),
            rule->aliases.data(),
            static_cast<int32_t>(rule->kind),
            rule->count,
            limit(rule->minimum),
            limit(rule->maximum),
            static_cast<int32_t>(rule->choices.size()),
            byDefault,
            rule->unit.data(),
            rule->words.data(),
            accepted.c_str(),
            rule->rule.data(),
            rule->sweepSetting ? 1 : 0};
    return FENNOW_OK;
  } catch (...) {
    // The first call builds the accepted texts and may run out of memory; the exception is turned
    // into a return code here instead of leaving the exported call.
    return FENNOW_E_MEMORY;
  }
}

FENNOW_API int32_t fennow_setting_find(const char* name) {
  if (name == nullptr) return -1;
  return settingIndex(name).value_or(-1);
}

FENNOW_API int fennow_setting_choice(int32_t index, int32_t choice, fennow_setting_choice_info* out) {
  const SettingRule* rule = settingAt(index);
  // The sign is tested before the cast, because a negative choice would turn into a huge index. A
  // rule with 3 choices accepts 0 to 2, and one with no choices rejects every number.
  if (rule == nullptr || out == nullptr || choice < 0 || static_cast<std::size_t>(choice) >= rule->choices.size()) {
    return FENNOW_E_ARGUMENT;
  }
  const SettingChoice& c = rule->choices[static_cast<std::size_t>(choice)];
  *out = {c.value, c.shown, c.key.data(), c.words.data()};
  return FENNOW_OK;
}

FENNOW_API int fennow_settings_set(fennow_settings* settings, const char* name, const char* text, char* message,
                                   size_t size) {
  if (settings == nullptr || name == nullptr || text == nullptr) return FENNOW_E_ARGUMENT;
  // Numbers are read in the library's own floating-point environment, as every host gets them.
  const FloatEnvironmentGuard floatEnvironment;
  try {
    // Only the fields the host's record has are set; a longer record is the host's concern.
    fennow_settings full = initialSettings();
    // Copies no more than the shorter of the two records. If the host's record ends 8 bytes before
    // the library's, those last 8 bytes of full keep their initial values.
    const std::size_t bytes = std::min<std::size_t>(settings->struct_size, sizeof full);
    std::memcpy(&full, settings, bytes);
    // The text is applied to the copy, so a rejected value leaves the host's record as it was and
    // only the message is written.
    if (const std::optional<std::string> problem = setFromText(full, name, text)) {
      copyText(*problem, message, size);
      return FENNOW_E_SETTING;
    }
    std::memcpy(settings, &full, bytes);
    // After a successful call the size is the number of bytes actually exchanged, so a host that
    // gave a larger size finds the library's own size here.
    settings->struct_size = static_cast<uint32_t>(bytes);
    // Clears what an earlier rejection may have left in the host's buffer.
    copyText("", message, size);
    return FENNOW_OK;
  } catch (...) {
    return FENNOW_E_MEMORY;
  }
}

FENNOW_API int fennow_settings_value(const fennow_settings* settings, int32_t index, int32_t element, double* value) {
  std::string_view record;
  const SettingRule* rule = settingAt(index, &record);
  // Only settings of the "settings" record have a getter, so others are refused before the index
  // reaches sweepSettingFields(). A setting with count 3 accepts elements 0 to 2.
  if (settings == nullptr || value == nullptr || rule == nullptr || record != "settings" || element < 0 ||
      element >= rule->count) {
    return FENNOW_E_ARGUMENT;
  }
  fennow_settings full = initialSettings();
  // Fields beyond the end of a shorter record are read as their initial values.
  std::memcpy(&full, settings, std::min<std::size_t>(settings->struct_size, sizeof full));
  *value = sweepSettingFields()[static_cast<std::size_t>(index)].get(full, element);
  return FENNOW_OK;
}
