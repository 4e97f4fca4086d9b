// The rule table of fennow_settings and the checks and text conversions that read it.
#include "engine/setting_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/angler_tables.h"
#include "engine/catalogue.h"
#include "engine/settings_check.h"
#include "sweep/run_settings.h"
#include "sweep/sweep_plan.h"

namespace fennow {
namespace {

// ---- The choices ---------------------------------------------------------------------------------

constexpr std::array<SettingChoice, 4> kHabitatChoices{{
    {0, 0.5, "", "× 0.5"},
    {1, 0.75, "", "× 0.75"},
    {2, 1.0, "", "× 1 (no change)"},
    {3, 2.0, "", "× 2"},
}};
constexpr std::array<SettingChoice, 4> kGrowthChoices{{
    {0, 0.6, "", "× 0.6"},
    {1, 0.8, "", "× 0.8"},
    {2, 1.0, "", "× 1 (usual growth)"},
    {3, 1.2, "", "× 1.2"},
}};
constexpr std::array<SettingChoice, 4> kSurvivalChoices{{
    {0, 0.5, "", "× 0.5"},
    {1, 0.75, "", "× 0.75"},
    {2, 0.9, "", "× 0.9"},
    {3, 1.0, "", "× 1 (as well as wild fish)"},
}};
// Here the shown value is the interval in years and the code is one less. The alias
// stocking_interval with "3" therefore stores code 2, while stocking_interval_index with "3"
// stores code 3, which is stocking every 4 years.
constexpr std::array<SettingChoice, kStockingIntervals> kIntervalChoices{{
    {0, 1.0, "", "stocking every year"},
    {1, 2.0, "", "stocking every 2 years"},
    {2, 3.0, "", "stocking every 3 years"},
    {3, 4.0, "", "stocking every 4 years"},
    {4, 5.0, "", "stocking every 5 years"},
}};
// The keys are what setFromText compares with lower-cased input, so they must be written in lower
// case; keysNameTheClasses below ties them to kAnglerClassNames at compile time.
constexpr std::array<SettingChoice, kAnglerClassCount> kAnglerClassChoices{{
    {0, 0.0, "generic", "Generic anglers"},
    {1, 1.0, "class1", "Class1 anglers"},
    {2, 2.0, "class2", "Class2 anglers"},
    {3, 3.0, "class3", "Class3 anglers"},
}};
constexpr std::array<SettingChoice, 2> kClassMixChoices{{
    {0, 0.0, "", "one angler class"},
    {1, 1.0, "", "a mix of Class1, Class2 and Class3 anglers"},
}};
constexpr std::array<SettingChoice, 2> kOnOffChoices{{
    {0, 0.0, "", "no"},
    {1, 1.0, "", "yes"},
}};

// Built at compile time from the catalogue, so a species added there appears here without a second
// list to edit. The shown value equals the code, which means the alias "species" takes the same
// numbers as species_code.
constexpr std::array<SettingChoice, kSpeciesChoiceCount> speciesChoices() {
  std::array<SettingChoice, kSpeciesChoiceCount> choices{};
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const SpeciesChoice& species = kSpeciesChoices[i];
    choices[i] = {species.code, static_cast<double>(species.code), species.key, species.words};
  }
  return choices;
}
constexpr auto kSpeciesSettingChoices = speciesChoices();

// The position in kPlanWords is the plan's code. The key stays empty, so a plan can be given by
// number but not by word.
constexpr std::array<SettingChoice, kScenarioTypes> planChoices() {
  std::array<SettingChoice, kScenarioTypes> choices{};
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const auto type = static_cast<int32_t>(i);
    choices[i] = {type, static_cast<double>(type), "", kPlanWords[i]};
  }
  return choices;
}
constexpr auto kPlanChoices = planChoices();

// The shown values are the tables the sweep applies.
template <std::size_t N>
constexpr bool showsTable(const std::array<SettingChoice, N>& choices, const std::array<double, N>& table) {
  // The stored value must equal its position because the multiplier tables are indexed by it.
  // Exact comparison of doubles is right here: both sides are literals, and any difference is
  // meant to stop the build.
  for (std::size_t i = 0; i < N; ++i) {
    if (choices[i].value != static_cast<int32_t>(i) || choices[i].shown != table[i]) return false;
  }
  return true;
}
static_assert(showsTable(kHabitatChoices, kHabitatMultipliers));
static_assert(showsTable(kGrowthChoices, kGrowthMultipliers));
static_assert(showsTable(kSurvivalChoices, kEggSurvivalMultipliers));
// kSurvivalChoices was compared with the egg table alone. Requiring the other three tables to
// equal that one extends the match to all four, so a single list of shown values stays true for
// survival_index.
static_assert(kRecruitSurvivalMultipliers == kEggSurvivalMultipliers &&
              kImmatureSurvivalMultipliers == kEggSurvivalMultipliers &&
              kMatureSurvivalMultipliers == kEggSurvivalMultipliers);

// Compares each key with the lower-cased class name at the same position, lengths first so that a
// key which is only a prefix of the name fails as well.
constexpr bool keysNameTheClasses() {
  for (std::size_t c = 0; c < kAnglerClassChoices.size(); ++c) {
    const std::string_view key = kAnglerClassChoices[c].key;
    const std::string_view name = kAnglerClassNames[c];
    if (key.size() != name.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
      // Lower case is worked out by hand because std::tolower cannot run in a constant expression.
      const char lower = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
      if (key[i] != lower) return false;
    }
  }
  return true;
}
static_assert(keysNameTheClasses());

// ---- The table of fennow_settings --------------------------------------------------------------------

constexpr double kInt32Max = 2147483647.0;

// This is text for the rule table only. The test itself is in sweepRecordProblem, which looks up
// the "no change" index, so the 2 written here has to be kept in step with kHabitatChoices.
constexpr std::string_view kOneHabitatChange =
    "one habitat change at a time: habitat_slope_index is 2 (no change) while habitat_dd_index is not 2";

// The licence densities the arithmetic carries: none, or a density between these two.
constexpr double kMinPositiveLicenceDensity = 1e-9;
// This limit is also the maximum of the licence_density rule. The lower one cannot be the rule's
// minimum, since 0 must pass too, so sweepRecordProblem tests the gap between 0 and 1e-09
// separately.
constexpr double kMaxLicenceDensity = 1000.0;
constexpr std::string_view kLicenceDensityWords = "0, or 1e-09 to 1000";

// A rule's position is its link to the accessor in kSweepSettingFields and to the index that
// settingIndex returns. Insert, move or remove a rule in both tables together.
constexpr std::array<SettingRule, 13> kSweepSettingRules{{
    // The desktop calls also take code 10, which keeps the species of the previous sweep.
    {"species_code", "speciesCode", "species", SettingKind::Choice, 1, 1, 13, kSpeciesSettingChoices, "",
     "fish species", "", "", Scope::EngineOnly, true},
    // Beyond 1000 licences per ha, and for positive densities below 1e-9, the angling arithmetic
    // overflows or underflows into infinite results (found by sweeps of every species code).
    {"licence_density", "licenceDensity", "licences", SettingKind::Number, 1, 0.0, kMaxLicenceDensity, {},
     "licences per ha", "angling licences issued per hectare, the same in every simulation of the sweep",
     kLicenceDensityWords,
     "the result file names, which hold it, fit in 255 bytes", Scope::EngineOnly, true},
    {"scenario_type", "scenarioType", "", SettingKind::Choice, 1, 0, 0, kPlanChoices, "", "sweep plan", "", "",
     Scope::Everywhere, true},
    {"stocking_interval_index", "stockingIntervalIndex", "stocking_interval", SettingKind::Choice, 1, 0, 0,
     kIntervalChoices, "", "years between two stocking events", "", "", Scope::Everywhere, true},
    {"habitat_dd_index", "habitatDdSameIndex", "habitat_productivity", SettingKind::Choice, 1, 0, 0, kHabitatChoices,
     "", "habitat productivity: multiplies the recruits per spawner", "", kOneHabitatChange, Scope::Everywhere, true},
    {"habitat_slope_index", "habitatSlopeSameIndex", "habitat_capacity", SettingKind::Choice, 1, 0, 0,
     kHabitatChoices, "", "habitat capacity for young fish: divides the density dependence of recruitment", "",
     kOneHabitatChange, Scope::Everywhere, true},
    {"growth_index", "growthIndex", "growth", SettingKind::Choice, 1, 0, 0, kGrowthChoices, "",
     "growth relative to the species' usual growth", "", "", Scope::Everywhere, true},
    {"survival_index", "survivalIndex", "survival", SettingKind::Choice, 1, 0, 0, kSurvivalChoices, "",
     "survival of stocked fish relative to wild fish", "", "", Scope::Everywhere, true},
    {"class_mix", "classMix", "", SettingKind::Flag, 1, 0, 0, kClassMixChoices, "",
     "anglers: one group of angler_class, or three groups of Class1, Class2 and Class3 with the shares "
     "class_percent",
     "0 (one angler class), 1 (a mix) or three whole numbers, each 0..100 (a mix with these shares)", "",
     Scope::Everywhere, true},
    {"class_percent", "class1Percent,class2Percent,class3Percent", "", SettingKind::Whole, 3, 0, 100, {}, "percent",
     "shares of Class1, Class2 and Class3 anglers in percent", "", "used only with class_mix; need not add up to 100",
     Scope::Everywhere, true},
    {"angler_class", "anglerClass", "", SettingKind::Choice, 1, 0, 0, kAnglerClassChoices, "",
     "the angler class of the one group", "", "used only without class_mix", Scope::Everywhere, true},
    {"threads", "", "", SettingKind::Whole, 1, 0, kInt32Max, {}, "threads",
     "worker threads for the level simulations; the results are the same for any number", "0 (all cores) or more",
     "", Scope::Everywhere, false},
    {"trajectories", "", "", SettingKind::Flag, 1, 0, 0, kOnOffChoices, "",
     "keep one row per year of every level simulation", "", "", Scope::Everywhere, false},
}};

// The member is a template argument so that the lambdas capture nothing and can be used as plain
// functions. The setter's cast drops fractions and is undefined outside the int32_t range, so
// callers must pass a whole number that fits, as setFromText makes sure of.
template <auto Member>
constexpr RecordField<fennow_settings> intField(bool (*inUse)(const fennow_settings&) = nullptr) {
  return {[](const fennow_settings& s, int32_t) { return static_cast<double>(s.*Member); },
          [](fennow_settings& s, int32_t, double value) { s.*Member = static_cast<int32_t>(value); }, inUse};
}

// Tests against zero instead of one, because valueProblem lets a flag hold any whole int32_t: a
// class_mix of 2 counts as a mix here too.
bool withClassMix(const fennow_settings& s) { return s.class_mix != 0; }
bool withoutClassMix(const fennow_settings& s) { return s.class_mix == 0; }

// Same order as kSweepSettingRules. The array's size is tied to the rules, but two swapped entries
// would still compile and would then read and write the wrong member. The shares are in use only
// with a class mix and angler_class only without one.
const std::array<RecordField<fennow_settings>, kSweepSettingRules.size()> kSweepSettingFields{{
    intField<&fennow_settings::species_code>(),
    {[](const fennow_settings& s, int32_t) { return s.licence_density; },
     [](fennow_settings& s, int32_t, double value) { s.licence_density = value; }, nullptr},
    intField<&fennow_settings::scenario_type>(),
    intField<&fennow_settings::stocking_interval_index>(),
    intField<&fennow_settings::habitat_dd_index>(),
    intField<&fennow_settings::habitat_slope_index>(),
    intField<&fennow_settings::growth_index>(),
    intField<&fennow_settings::survival_index>(),
    intField<&fennow_settings::class_mix>(),
    {[](const fennow_settings& s, int32_t e) { return static_cast<double>(s.class_percent[e]); },
     [](fennow_settings& s, int32_t e, double value) { s.class_percent[e] = static_cast<int32_t>(value); },
     withClassMix},
    intField<&fennow_settings::angler_class>(withoutClassMix),
    intField<&fennow_settings::threads>(),
    intField<&fennow_settings::trajectories>(),
}};

// The record name is compared as text in setFromText, which accepts only rules found under
// "settings".
constexpr std::array<SettingTable, 1> kSettingTables{{
    {"settings", kSweepSettingRules},
}};

// An unknown name yields the first rule, species_code, instead of an error. Callers therefore pass
// literal names that stand in the table, and renaming a rule means changing those literals as
// well.
const SettingRule& ruleNamed(std::string_view name) {
  for (const SettingRule& rule : kSweepSettingRules) {
    if (rule.name == name) return rule;
  }
  return kSweepSettingRules.front();
}

// ---- Texts -----------------------------------------------------------------------------------------

std::string shortest(double value) {
  // Values that are not finite get fixed spellings here, because the library's own text for a NaN
  // can differ between platforms.
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The longest shortest form of a double has 24 characters, as in -1.7976931348623157e+308, so
  // the buffer suffices and the error code needs no test. to_chars writes no terminating zero,
  // hence the string built from two pointers.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// "a, b or c"
std::string spokenList(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The separator is chosen by the item about to be added: for three items, i = 1 adds a comma
    // and i = 2, the last, adds "or". One item stands alone and an empty list gives an empty text.
    if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
    text += items[i];
  }
  return text;
}

// The values as runs of whole numbers in order: "0..7", "1..9 or 11..13".
std::string valueRuns(std::span<const SettingChoice> choices) {
  std::vector<int32_t> values;
  for (const SettingChoice& choice : choices) values.push_back(choice.value);
  // Sorting comes first because a run is found by comparing neighbours, and a table may list its
  // codes in another order.
  std::sort(values.begin(), values.end());
  std::vector<std::string> runs;
  // Each pass extends last while the next value is one higher, then starts again behind the run.
  // For 1 to 9, 11, 12 and 13 the first run stops at 9 because 11 is not 10, which gives "1..9"
  // and then "11..13"; a run of one value is written without dots.
  for (std::size_t first = 0; first < values.size();) {
    std::size_t last = first;
    while (last + 1 < values.size() && values[last + 1] == values[last] + 1) ++last;
    runs.push_back(std::to_string(values[first]) + (last > first ? ".." + std::to_string(values[last]) : ""));
    first = last + 1;
  }
  return spokenList(runs);
}

// Choices without a key are skipped, so a setting that has none gives an empty text, which
// acceptedValues uses to leave out the bracketed part.
std::string keyList(const SettingRule& rule) {
  std::vector<std::string> keys;
  for (const SettingChoice& choice : rule.choices) {
    if (!choice.key.empty()) keys.emplace_back(choice.key);
  }
  return spokenList(keys);
}

// The finite test is needed because infinity equals its own floor and would otherwise pass as
// whole.
bool isWhole(double value) { return std::isfinite(value) && value == std::floor(value); }

std::optional<double> parseNumber(std::string_view text) {
  // Surrounding blanks are not part of a number; the C locale's decimal point, as every host writes.
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  // strtod needs a terminating zero, which a string_view does not promise, so it reads from a
  // copy.
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // The number must use up the entire text: "12x" is rejected instead of read as 12. strtod also
  // reads "inf", "nan" and hexadecimal, and turns overflow into infinity, so a result may still be
  // non-finite and callers or later checks must test for that.
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

// Changes ASCII letters only, independent of the locale; the bytes of other characters pass
// through unchanged.
std::string lowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::vector<std::string_view> splitCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    // Without a comma, find gives npos and substr takes the rest as the last part. So the result
    // has at least one part, an empty text gives one empty part, and "1,,2" gives three with an
    // empty middle. The parts are views into text and last only as long as it does.
    const std::size_t comma = text.find(',');
    parts.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return parts;
}

}  // namespace

std::span<const SettingRule> sweepSettingRules() { return kSweepSettingRules; }
std::span<const RecordField<fennow_settings>> sweepSettingFields() { return kSweepSettingFields; }
std::span<const SettingTable> settingTables() { return kSettingTables; }

int32_t settingCount() {
  std::size_t count = 0;
  for (const SettingTable& table : kSettingTables) count += table.rules.size();
  return static_cast<int32_t>(count);
}

// Indices run on through the tables in order: each table that does not hold the index takes its
// own size off the rest. Outside 0 to settingCount() - 1 the result is null and record is left
// untouched.
const SettingRule* settingAt(int32_t index, std::string_view* record) {
  if (index < 0) return nullptr;
  auto rest = static_cast<std::size_t>(index);
  for (const SettingTable& table : kSettingTables) {
    if (rest < table.rules.size()) {
      if (record != nullptr) *record = table.record;
      return &table.rules[rest];
    }
    rest -= table.rules.size();
  }
  return nullptr;
}

std::optional<int32_t> settingIndex(std::string_view name, bool* byAlias) {
  for (int32_t i = 0; i < settingCount(); ++i) {
    const SettingRule& rule = *settingAt(i);
    // Aliases are matched exactly, with case and blanks counting, since the list is split at
    // commas without trimming.
    const bool alias = !rule.aliases.empty() &&
                       std::ranges::any_of(splitCommas(rule.aliases), [&](std::string_view a) { return a == name; });
    if (rule.name == name || alias) {
      // The rule's own name takes precedence over an equal alias. The difference matters to
      // setFromText: a choice given by alias is read as a shown value, not as a code. When nothing
      // matches, byAlias keeps what the caller put there.
      if (byAlias != nullptr) *byAlias = rule.name != name;
      return i;
    }
  }
  return std::nullopt;
}

std::string acceptedValues(const SettingRule& rule, bool byAlias, bool withKeys) {
  // Fixed words replace the derived text where a plain range would mislead: licence_density has
  // the range 0 to 1000, but the words also tell of the gap just above 0.
  if (!rule.acceptedWords.empty()) return std::string(rule.acceptedWords);
  switch (rule.kind) {
    case SettingKind::Number:
      if (std::isinf(rule.minimum) && std::isinf(rule.maximum)) return "any finite number";
      if (std::isinf(rule.maximum)) return shortest(rule.minimum) + " or more";
      return shortest(rule.minimum) + ".." + shortest(rule.maximum);
    case SettingKind::Whole: {
      std::string text = rule.maximum == kInt32Max ? shortest(rule.minimum) + " or more"
                                                   : shortest(rule.minimum) + ".." + shortest(rule.maximum);
      if (const std::string keys = keyList(rule); withKeys && !keys.empty()) text += " (or " + keys + ")";
      return text;
    }
    // For habitat_productivity, an alias, this gives "0.5, 0.75, 1 or 2"; for habitat_dd_index it
    // gives "0..3". Where shown values equal the codes, as for species, both names give the runs
    // of codes.
    case SettingKind::Choice: {
      // An alias takes the shown values, which only some settings have apart from the values.
      const bool shown = byAlias && std::ranges::any_of(rule.choices, [](const SettingChoice& c) { return c.shown != c.value; });
      std::vector<std::string> values;
      for (const SettingChoice& choice : rule.choices) values.push_back(shortest(choice.shown));
      std::string text = shown ? spokenList(values) : valueRuns(rule.choices);
      if (const std::string keys = keyList(rule); withKeys && !keys.empty()) text += " (or " + keys + ")";
      return text;
    }
    case SettingKind::Flag:
      return "0 or 1 (also false or true)";
  }
  return "";
}

std::string settingSentence(std::string_view name, double value, std::string_view accepted) {
  return std::string(name) + " is " + shortest(value) + ", accepted " + std::string(accepted);
}

std::string settingSentence(std::string_view name, std::string_view givenText, std::string_view accepted) {
  // Quoted input is cut to 40 bytes so that a very long text cannot swamp the sentence; the dots
  // mark that something was left out.
  std::string shown(givenText.substr(0, 40));
  if (givenText.size() > 40) shown += "...";
  return std::string(name) + " is '" + shown + "', accepted " + std::string(accepted);
}

std::string valueName(const SettingRule& rule, int32_t element, SettingNames names) {
  if (names == SettingNames::Desktop) {
    const std::vector<std::string_view> each = splitCommas(rule.desktopName);
    // A desktop name can list one name per element, so element 1 of class_percent is
    // "class2Percent" here and "class_percent[1]" under the engine's names. The clamp keeps the
    // index inside the list for any element.
    return std::string(each[static_cast<std::size_t>(std::clamp<int32_t>(element, 0, static_cast<int32_t>(each.size()) - 1))]);
  }
  if (rule.count == 1) return std::string(rule.name);
  return std::string(rule.name) + "[" + std::to_string(element) + "]";
}

std::optional<std::string> valueProblem(const SettingRule& rule, std::string_view name, double value, Scope scope) {
  // A rule with Scope::EngineOnly enforces its range or choices only in that scope. Species code
  // 10 shows the effect: the engine scope rejects it because no choice has it, while the other
  // scope accepts it as a whole number within 1..13.
  const bool rangeApplies = rule.rangeScope == Scope::Everywhere || scope == Scope::EngineOnly;
  bool accepted = true;
  switch (rule.kind) {
    case SettingKind::Number:
      // Finiteness is demanded in every scope, so an infinite or NaN density is rejected even
      // where the range does not apply.
      accepted = std::isfinite(value) && (!rangeApplies || (value >= rule.minimum && value <= rule.maximum));
      break;
    case SettingKind::Whole:
      accepted = isWhole(value) && (!rangeApplies || (value >= rule.minimum && value <= rule.maximum));
      break;
    case SettingKind::Choice:
      // Outside its scope a choice setting takes the whole numbers minimum..maximum.
      accepted = rangeApplies ? std::ranges::any_of(rule.choices, [&](const SettingChoice& c) { return c.value == value; })
                              : isWhole(value) && value >= rule.minimum && value <= rule.maximum;
      break;
    case SettingKind::Flag:
      // A flag passes with any whole number an int32_t can hold, not just 0 and 1; the bounds are
      // those of the record's field.
      accepted = isWhole(value) && value >= -kInt32Max - 1 && value <= kInt32Max;
      break;
  }
  if (accepted) return std::nullopt;
  // The desktop scope's reading of a number outside the engine's range: any finite number.
  if (!rangeApplies && rule.kind == SettingKind::Number) return settingSentence(name, value, "any finite number");
  if (!rangeApplies && rule.kind == SettingKind::Choice) {
    return settingSentence(name, value, shortest(rule.minimum) + ".." + shortest(rule.maximum));
  }
  // The value arrives as a number in the record's own terms, so the sentence lists codes and
  // leaves out keys, unlike the one setFromText writes for text input.
  return settingSentence(name, value, acceptedValues(rule, false, false));
}

// This is a notice, not a rejection: the sentence says that the sweep still runs. A density of 0
// or 5 gives nothing, while 1e-10 or 2000 gives the sentence.
std::optional<std::string> licenceDensityBeyondArithmetic(double density, SettingNames names) {
  const bool carried = density == 0.0 || (density >= kMinPositiveLicenceDensity && density <= kMaxLicenceDensity);
  // Non-finite densities are left to valueProblem, which rejects them in both scopes, so they do
  // not get a sentence saying that the sweep runs.
  if (carried || !std::isfinite(density)) return std::nullopt;
  return valueName(ruleNamed("licence_density"), 0, names) + " is " + shortest(density) + ", outside " +
         std::string(kLicenceDensityWords) +
         ", where the angling arithmetic stays finite: the sweep runs, but its results may hold infinite values";
}

std::optional<std::string> sweepRecordProblem(const fennow_settings& settings, Scope scope, SettingNames names) {
  const std::span<const SettingRule> rules = sweepSettingRules();
  // The single values are checked first and the first problem ends the call, so the rules below,
  // which relate fields to each other or to file names, see values that have passed on their own.
  if (auto problem = checkRecord(rules, sweepSettingFields(), settings, scope, names)) return problem;

  // One habitat change at a time: the capacity change is a change only while productivity is unchanged.
  if (scope == Scope::EngineOnly) {
    const SettingRule& productivity = ruleNamed("habitat_dd_index");
    const SettingRule& capacity = ruleNamed("habitat_slope_index");
    // Finds the index whose multiplier is 1.0, which is 2 in kHabitatChoices. Both habitat
    // settings use that list, so one index serves for both. The result is dereferenced without a
    // test for the end, so the list must keep a choice shown as 1.0.
    const auto unchanged = std::ranges::find(capacity.choices, 1.0, &SettingChoice::shown)->value;
    // Either setting may differ from "no change" alone. With habitat_dd_index 0 and
    // habitat_slope_index 1 the sentence blames the capacity setting and names 2 as the value it
    // accepts.
    if (settings.habitat_dd_index != unchanged && settings.habitat_slope_index != unchanged) {
      return settingSentence(valueName(capacity, 0, names), settings.habitat_slope_index,
                             std::to_string(unchanged) + " (no change) while " + valueName(productivity, 0, names) +
                                 " is not " + std::to_string(unchanged) + " (one habitat change at a time)");
    }
  }

  if (scope == Scope::EngineOnly && settings.licence_density > 0.0 &&
      settings.licence_density < kMinPositiveLicenceDensity) {
    // Only densities above 0 and below 1e-09 get here: the rule's range of 0 to 1000 has already
    // let them pass in checkRecord.
    return settingSentence(valueName(ruleNamed("licence_density"), 0, names), settings.licence_density,
                           std::string(kLicenceDensityWords));
  }

  // The density is part of every file name; file systems hold names of at most 255 bytes.
  if (const std::size_t length = longestResultFileName(settings); length > kMaxFileNameBytes) {
    // %g writes at most six significant digits, so even an extreme density fits in these 32 bytes.
    char value[32];
    std::snprintf(value, sizeof value, "%g", settings.licence_density);
    return std::string(valueName(ruleNamed("licence_density"), 0, names)) + " is " + value +
           ", accepted a number whose result file names fit in " + std::to_string(kMaxFileNameBytes) +
           " bytes (this one gives " + std::to_string(length) + ")";
  }
  return std::nullopt;
}

// Turns one name and its text into a change of the record. The text is tried as three shares, then
// as a key, then as false or true, and last as a number. Each rejection returns its sentence
// before anything is written, so the record stays as it was. Apart from the shares, ranges are not
// checked here, so sweepRecordProblem has to run on the finished record.
std::optional<std::string> setFromText(fennow_settings& settings, std::string_view name, std::string_view text) {
  bool byAlias = false;
  const std::optional<int32_t> index = settingIndex(name, &byAlias);
  std::string_view record;
  const SettingRule* found = index ? settingAt(*index, &record) : nullptr;
  if (found == nullptr || record != "settings") {
    std::vector<std::string> names;
    for (const SettingRule& rule : sweepSettingRules()) names.emplace_back(rule.name);
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    return "'" + std::string(name.substr(0, 40)) + "' is not a setting; accepted settings: " + list;
  }
  const SettingRule& rule = *found;
  // The index over all tables can be used for the fields directly because "settings" is the first
  // table; a table placed before it would shift the two apart.
  const RecordField<fennow_settings>& field = sweepSettingFields()[static_cast<std::size_t>(*index)];
  const std::string accepted = acceptedValues(rule, byAlias, true);
  const auto rejected = [&] { return settingSentence(name, text, accepted); };

  const std::vector<std::string_view> parts = splitCommas(text);
  // Three shares: class_percent, or class_mix with the shares of the mix.
  if (rule.count == 3 || (rule.name == "class_mix" && parts.size() == 3)) {
    const SettingRule& shares = ruleNamed("class_percent");
    if (parts.size() != 3) return settingSentence(name, text, "three whole numbers, each " + acceptedValues(shares, false, false));
    // The shares are collected here first, so that a bad third share does not leave the first two
    // already changed in the record.
    std::array<double, 3> values{};
    for (std::size_t i = 0; i < 3; ++i) {
      const std::optional<double> share = parseNumber(parts[i]);
      if (!share || !isWhole(*share) || *share < shares.minimum || *share > shares.maximum) {
        return settingSentence(name, text, "three whole numbers, each " + acceptedValues(shares, false, false));
      }
      values[i] = *share;
    }
    for (int32_t i = 0; i < 3; ++i) settings.class_percent[i] = static_cast<int32_t>(values[static_cast<std::size_t>(i)]);
    // "30,50,20" given to class_mix stores the shares and turns the mix on in one step. Given to
    // class_percent it stores the shares alone and leaves class_mix as it is.
    if (rule.name == "class_mix") settings.class_mix = 1;
    return std::nullopt;
  }

  const std::string lower = lowerCase(text);
  // Keys are compared with the whole lower-cased text, so "Class2" selects code 2 of angler_class.
  // Blanks are not trimmed here, though parseNumber trims them around numbers.
  for (const SettingChoice& choice : rule.choices) {
    if (!choice.key.empty() && choice.key == lower) {
      field.set(settings, 0, choice.value);
      return std::nullopt;
    }
  }
  if (rule.kind == SettingKind::Flag && (lower == "true" || lower == "false")) {
    field.set(settings, 0, lower == "true" ? 1 : 0);
    return std::nullopt;
  }
  const std::optional<double> number = parseNumber(text);
  if (!number) return rejected();
  if (byAlias && rule.kind == SettingKind::Choice) {
    // An alias value must equal a shown value exactly: growth with "0.8" stores code 1, and "0.7"
    // is rejected. Texts such as 0.8 and the literals in the tables convert to the same double, so
    // no tolerance is needed.
    const auto choice = std::ranges::find(rule.choices, *number, &SettingChoice::shown);
    if (choice == rule.choices.end()) return settingSentence(name, *number, accepted);
    field.set(settings, 0, choice->value);
    return std::nullopt;
  }
  if (rule.kind == SettingKind::Number) {
    // Stored as read, even when outside the range or not finite; valueProblem rejects a non-finite
    // value in any scope and applies the range in the engine's.
    field.set(settings, 0, *number);
    return std::nullopt;
  }
  // A whole number the record's field holds; its range is the check's.
  if (!isWhole(*number) || *number < -kInt32Max - 1 || *number > kInt32Max) {
    // Stops fractions and numbers beyond int32_t before the setter's cast, which could not
    // represent them.
    return settingSentence(name, *number, accepted);
  }
  // A code without a choice is stored as well: "7" for growth_index gets this far, and
  // valueProblem reports it when the record is checked.
  field.set(settings, 0, *number);
  return std::nullopt;
}

}  // namespace fennow
