// The rule table of the settings: for every setting its one name (the C field, the JSON key, the R
// argument; the command-line option with '-' for '_'), its kind, accepted range or values, unit and
// words, and the cross-rules between settings. fennow_settings_check, fennow_engine_run, the desktop
// run's check and the catalogue (fennow_setting_count, fennow_setting, ...) all read this one table;
// the hosts build their options, argument checks and forms from the catalogue.
//
// Adding settings of another record (a profile, a regulation, an ensemble): give the record its own
// table of SettingRule rows (the words and ranges) and a parallel table of RecordField<Record> rows
// (where each value lives), list the table in kSettingTables (setting_rules.cpp) under the record's
// name so that the catalogue shows it, and check the record with checkRecord(rules, fields, record).
// Cross-rules of the new record are a function next to its table, called after checkRecord.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fennow/engine.h"

namespace fennow {

// What a value may be; the numbers are those of the public header's FENNOW_SETTING_ kinds.
enum class SettingKind : int32_t {
  Number = FENNOW_SETTING_NUMBER,  // a double in minimum..maximum
  Whole = FENNOW_SETTING_WHOLE,    // a whole number in minimum..maximum
  Choice = FENNOW_SETTING_CHOICE,  // a whole number, one of the choices
  Flag = FENNOW_SETTING_FLAG,      // 0 (off) or any other whole number (on)
};

// Who enforces a range: every run, or only the engine API (the desktop calls take what they always
// took, e.g. a negative licence density).
enum class Scope { Everywhere, EngineOnly };

// Which names a message gives the settings: those of the desktop call setParams ("speciesCode") or the
// engine's settings record ("species_code").
enum class SettingNames { Desktop, Engine };

// One value a choice setting accepts.
struct SettingChoice {
  int32_t value;          // what the record holds
  double shown;           // what it selects, as an alias takes it: the multiplier, the years, the code
  std::string_view key;   // a word a person may give instead ("pike", "class1"); "" for none
  std::string_view words;
};

struct SettingRule {
  std::string_view name;
  std::string_view desktopName;  // the desktop call's name in its messages; one per value, comma-separated
  std::string_view aliases;      // earlier spellings, comma-separated; a choice's alias takes the shown values
  SettingKind kind;
  int32_t count;                 // values it holds: 1, or 3 for the class shares
  double minimum;                // Number and Whole; a Choice whose choices apply to the engine only
  double maximum;                // takes minimum..maximum from the desktop calls
  std::span<const SettingChoice> choices;  // Choice (and the words of a Flag's two states)
  std::string_view unit;
  std::string_view words;
  std::string_view acceptedWords;  // the accepted values in words, when the range alone says too little
  std::string_view rule;           // the cross-rule that concerns it, in words; "" for none
  Scope rangeScope;
  bool sweepSetting;               // false: how the host runs the sweep (threads, trajectories)
};

inline constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// Where a setting's values live in a record: element 0..count-1.
template <typename Record>
struct RecordField {
  double (*get)(const Record& record, int32_t element);
  void (*set)(Record& record, int32_t element, double value);
  // Whether the run reads the setting at all (the class shares only with a class mix); null: always.
  bool (*inUse)(const Record& record);
};

// The settings of fennow_settings, in field order, and where each lives.
std::span<const SettingRule> sweepSettingRules();
std::span<const RecordField<fennow_settings>> sweepSettingFields();

// Every table of settings, under the name of its record ("settings" for fennow_settings).
struct SettingTable {
  std::string_view record;
  std::span<const SettingRule> rules;
};
std::span<const SettingTable> settingTables();

// A setting of any table by its catalogue index, and the index of a name or alias (nothing when
// unknown); `byAlias` tells whether the name was an alias.
const SettingRule* settingAt(int32_t index, std::string_view* record = nullptr);
int32_t settingCount();
std::optional<int32_t> settingIndex(std::string_view name, bool* byAlias = nullptr);

// The accepted values in words as a message gives them: "0..3", "0 or more", "0.6, 0.8, 1 or 1.2" (the
// shown values, for an alias), with the keys a person may type instead when withKeys.
std::string acceptedValues(const SettingRule& rule, bool byAlias, bool withKeys);

// "<name> is <value>, accepted <values>"; the value as the shortest text that reads back the same.
std::string settingSentence(std::string_view name, double value, std::string_view accepted);
std::string settingSentence(std::string_view name, std::string_view givenText, std::string_view accepted);

// The first value of the record outside its rule, as one sentence; nothing when all are accepted.
template <typename Record>
std::optional<std::string> checkRecord(std::span<const SettingRule> rules, std::span<const RecordField<Record>> fields,
                                       const Record& record, Scope scope, SettingNames names);

// The first setting of the settings record a sweep cannot use, as one sentence naming the setting and
// its accepted values: the values of the table, then the cross-rules (one habitat change at a time,
// result file names short enough). The desktop scope keeps the desktop calls' rules.
std::optional<std::string> sweepRecordProblem(const fennow_settings& settings, Scope scope, SettingNames names);

// The licence density as a sentence when it lies outside what the angling arithmetic carries (the
// engine's range), where results may turn infinite; nothing inside it. The desktop calls still run
// such densities, saying so.
std::optional<std::string> licenceDensityBeyondArithmetic(double density, SettingNames names);

// Sets a setting of the record from the text a person gave: the name or an alias, the value as a
// number, a key ("pike") or, for the class shares and a class mix, three numbers "50,30,20". Nothing
// when it was set, else the sentence; ranges and cross-rules are left to sweepRecordProblem.
std::optional<std::string> setFromText(fennow_settings& settings, std::string_view name, std::string_view text);

// ---- Implementation of the template ------------------------------------------------------------

// The name of value `element` of a setting in messages: "class_percent[1]", "class2Percent".
std::string valueName(const SettingRule& rule, int32_t element, SettingNames names);

// The value outside the rule's kind or range, as a sentence; nothing when accepted.
std::optional<std::string> valueProblem(const SettingRule& rule, std::string_view name, double value, Scope scope);

template <typename Record>
std::optional<std::string> checkRecord(std::span<const SettingRule> rules, std::span<const RecordField<Record>> fields,
                                       const Record& record, Scope scope, SettingNames names) {
  for (std::size_t s = 0; s < rules.size() && s < fields.size(); ++s) {
    const SettingRule& rule = rules[s];
    const RecordField<Record>& field = fields[s];
    if (field.inUse != nullptr && !field.inUse(record)) continue;
    for (int32_t e = 0; e < rule.count; ++e) {
      const std::string name = valueName(rule, e, names);
      if (auto problem = valueProblem(rule, name, field.get(record, e), scope)) return problem;
    }
  }
  return std::nullopt;
}

}  // namespace fennow
