/*
 * Turns the engine's catalogue and the user's choice into what a run or a read-back needs: lists,
 * labels, settings and a file path. Lookups ask the engine on each call, except the list of
 * variables, which is built once. A choice starts at the library's defaults, is checked by
 * crossCheck, and is then mapped to an engine record by engineSettings. Series and columns left
 * open are filled in from the sweep plan of the scenario type.
 */
#include "settings.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace fennow_cli {

namespace {

// The desktop read-back number that shows catchPerAngler times 3.
constexpr int kTripledCatchNumber = 9;

}  // namespace

// An entry the engine refuses is left out, so a position here need not equal the catalogue index;
// identify a species by its code.
std::vector<fennow_species_info> catalogueSpecies() {
  std::vector<fennow_species_info> species;
  for (int32_t i = 0; i < fennow_species_count(); ++i) {
    fennow_species_info info{};
    if (fennow_species(i, &info) == FENNOW_OK) species.push_back(info);
  }
  return species;
}

std::optional<fennow_species_info> speciesByCode(int code) {
  fennow_species_info info{};
  if (fennow_species_by_code(code, &info) != FENNOW_OK) return std::nullopt;
  return info;
}

std::string className(int anglerClass) {
  const char* name = fennow_angler_class_name(anglerClass);
  return name != nullptr ? name : "?";
}

std::vector<std::string> mixedClassNames() {
  // The stored classes after Generic (0), one per group of a mix.
  std::vector<std::string> names;
  // The engine's null past the last class ends the loop, so no class count is kept here.
  for (int32_t c = 1; fennow_angler_class_name(c) != nullptr; ++c) names.emplace_back(fennow_angler_class_name(c));
  return names;
}

std::string mixedClassList() {
  const std::vector<std::string> names = mixedClassNames();
  std::string list;
  // The first name is tested before the last, so a single name gets no " and ".
  for (std::size_t i = 0; i < names.size(); ++i) list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return list;
}

std::string leverLabel(Lever lever) {
  fennow_lever_info info{};
  return fennow_lever(lever, &info) == FENNOW_OK ? info.name : "";
}

std::string leverWords(Lever lever) {
  fennow_lever_info info{};
  return fennow_lever(lever, &info) == FENNOW_OK ? info.words : "";
}

int columnShowingLever(Lever lever) {
  fennow_lever_info info{};
  // The table's settings column index is the column number here (column c is field c + 1).
  return fennow_lever(lever, &info) == FENNOW_OK ? info.column : 1;
}

// Built on the first call and never changed afterwards, so the pointers findVariable hands out
// stay valid. RunChoice::variable is a position in this list, not a table number, so reordering it
// changes what a stored choice means.
const std::vector<VariableChoice>& variableChoices() {
  static const std::vector<VariableChoice> choices = [] {
    std::vector<VariableChoice> numbered;
    std::vector<VariableChoice> others;
    for (int32_t i = 0; i < fennow_variable_count(); ++i) {
      fennow_variable_info info{};
      if (fennow_variable(i, &info) != FENNOW_OK) continue;
      VariableChoice choice{info.output_variable, info.label, info.label, info.per_angler_class != 0,
                            std::string(info.words) + ", " + info.unit, 1.0};
      (choice.number > 0 ? numbered : others).push_back(choice);
      // The tripled table follows the one it triples.
      if (choice.number > 0 && choice.number + 1 == kTripledCatchNumber) {
        // The copy keeps the label of number 8, so tableLabel leads to the same table; only
        // number, key, words and factor differ.
        VariableChoice tripled = choice;
        tripled.number = kTripledCatchNumber;
        tripled.key = choice.label + "_x3";
        tripled.words = "the same catch per unit of effort times 3";
        tripled.factor = 3.0;
        numbered.push_back(tripled);
      }
    }
    // Sorting puts the numbered tables in order whatever their catalogue order; the rest are
    // appended after it, because their number 0 would otherwise sort them first.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const VariableChoice& a, const VariableChoice& b) { return a.number < b.number; });
    numbered.insert(numbered.end(), others.begin(), others.end());
    return numbered;
  }();
  return choices;
}

const VariableChoice* findVariable(int index) {
  const std::vector<VariableChoice>& choices = variableChoices();
  return index >= 0 && index < static_cast<int>(choices.size()) ? &choices[static_cast<std::size_t>(index)] : nullptr;
}

std::vector<ColumnChoice> columnChoices() {
  std::vector<ColumnChoice> choices;
  // Starts at 1 because column 0 is the licence count, which no series uses. The two columns added
  // below have fixed numbers, so this loop has to end at 9.
  for (int32_t c = 1; c < fennow_settings_column_count(); ++c) {
    choices.push_back({c, fennow_settings_column_label(c), fennow_settings_column_words(c)});
  }
  choices.push_back({10, "", "the repetition cell (name and values of the repeated setting)"});
  choices.push_back({11, "", "the first repetition's value"});
  return choices;
}

// An unknown scenario type gives an empty plan with 0 repetitions, which the callers take as no
// scenarios.
SweepPlan sweepPlan(int scenarioType) {
  SweepPlan plan;
  fennow_plan_info info{};
  if (fennow_plan(scenarioType, &info) != FENNOW_OK) return plan;
  for (int32_t s = 0; s < info.scenarios; ++s) {
    fennow_scenario_info scenario{};
    if (fennow_plan_scenario(scenarioType, s, &scenario) == FENNOW_OK) plan.levers.push_back(scenario.lever);
  }
  plan.repetitions = info.repetitions;
  plan.levelSimulations = info.level_simulations;
  plan.words = info.words;
  return plan;
}

std::vector<double> settingMultipliers(std::string_view field) {
  const std::string name(field);
  // The first call, without a buffer, only asks for the count; the second fills the vector. The
  // name is copied first because a string_view need not end in a null character.
  std::vector<double> values(static_cast<std::size_t>(fennow_setting_values(name.c_str(), nullptr, 0)));
  fennow_setting_values(name.c_str(), values.data(), static_cast<int32_t>(values.size()));
  return values;
}

std::string multiplierList(std::string_view field, std::string_view unchanged) {
  const std::vector<double> values = settingMultipliers(field);
  std::string list;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) list += i + 1 == values.size() ? " or " : ", ";
    list += formatValue(values[i]);
    // The text is appended directly to the number, so the caller supplies any leading space.
    if (values[i] == 1.0) list += unchanged;
  }
  return list;
}

RunChoice choiceAtLoad() {
  fennow_settings settings;
  fennow_settings_init(&settings);
  RunChoice choice;
  choice.speciesCode = settings.species_code;
  choice.licenceDensity = settings.licence_density;
  choice.scenarioType = settings.scenario_type;
  // The engine stores an index from 0 and the choice stores years from 1: index 0 is 1 year.
  // engineSettings takes the 1 off again, so the two must change together. A RunChoice not made
  // here holds 0 years, which would become index -1.
  choice.stockingIntervalYears = settings.stocking_interval_index + 1;
  choice.habitatProductivityIndex = settings.habitat_dd_index;
  choice.habitatCapacityIndex = settings.habitat_slope_index;
  choice.growthIndex = settings.growth_index;
  choice.survivalIndex = settings.survival_index;
  choice.classMix = settings.class_mix != 0;
  for (std::size_t i = 0; i < choice.classPercent.size(); ++i) choice.classPercent[i] = settings.class_percent[i];
  choice.anglerClassIndex = settings.angler_class;
  return choice;
}

int mostScenarios() {
  int most = 0;
  for (int type = 0; type < fennow_scenario_type_count(); ++type) {
    most = std::max(most, static_cast<int>(sweepPlan(type).levers.size()));
  }
  return most;
}

std::string typesWithRepetitions() {
  std::string text;
  // The header has no increment because both paths move first on. If type 0 has one repetition and
  // 1 to 7 have more, 0 is skipped, last runs from 1 to 7, "1 to 7" is added and first becomes 8.
  // A type standing alone is added as just its number.
  for (int first = 0; first < fennow_scenario_type_count();) {
    if (sweepPlan(first).repetitions <= 1) {
      ++first;
      continue;
    }
    int last = first;
    while (last + 1 < fennow_scenario_type_count() && sweepPlan(last + 1).repetitions > 1) ++last;
    text += (text.empty() ? "" : ", ") + std::to_string(first) + (last > first ? " to " + std::to_string(last) : "");
    first = last + 1;
  }
  return text;
}

// Only a positive count overrides the plan. It is not capped here; crossCheck refuses one above
// the number of scenarios.
int effectiveSeriesCount(const RunChoice& choice) {
  if (choice.seriesCount > 0) return choice.seriesCount;
  return static_cast<int>(sweepPlan(choice.scenarioType).levers.size());
}

// Each position takes the user's column, else the one showing its scenario's lever, else 1. With
// one column given and a plan of two levers, position 0 is the user's, 1 follows the second lever
// and 2 to 5 stay 1.
std::array<int, 6> effectiveColumns(const RunChoice& choice) {
  const SweepPlan plan = sweepPlan(choice.scenarioType);
  std::array<int, 6> columns{1, 1, 1, 1, 1, 1};
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i < choice.seriesColumns.size()) {
      columns[i] = choice.seriesColumns[i];
    } else if (i < plan.levers.size()) {
      columns[i] = columnShowingLever(plan.levers[i]);
    }
  }
  return columns;
}

fennow_settings engineSettings(const RunChoice& choice, bool trajectories) {
  fennow_settings settings;
  // Initialising first gives a defined value to any field not assigned below.
  fennow_settings_init(&settings);
  settings.species_code = choice.speciesCode;
  settings.licence_density = choice.licenceDensity;
  settings.scenario_type = choice.scenarioType;
  settings.stocking_interval_index = choice.stockingIntervalYears - 1;
  settings.habitat_dd_index = choice.habitatProductivityIndex;
  settings.habitat_slope_index = choice.habitatCapacityIndex;
  settings.growth_index = choice.growthIndex;
  settings.survival_index = choice.survivalIndex;
  settings.class_mix = choice.classMix ? 1 : 0;
  for (std::size_t i = 0; i < 3; ++i) settings.class_percent[i] = choice.classPercent[i];
  settings.angler_class = choice.anglerClassIndex;
  settings.threads = choice.jobs;
  settings.trajectories = trajectories ? 1 : 0;
  // A raw pointer without ownership: the choice, or another holder of the profile, must outlive
  // the use of these settings. It is null for a built-in species.
  settings.profile = choice.profile.get();
  return settings;
}

std::string speciesName(const RunChoice& choice) {
  if (choice.profile) return fennow_profile_name(choice.profile.get());
  const std::optional<fennow_species_info> species = speciesByCode(choice.speciesCode);
  return species ? species->name : "?";
}

bool withoutReproduction(const RunChoice& choice) {
  // Starts at 1 so that an unknown species code counts as reproducing. The comparison below is
  // exact: a small rate above 0 is still reproduction.
  double reproduction = 1.0;
  if (choice.profile) {
    fennow_profile_get(choice.profile.get(), "naturalReproduction", &reproduction);
  } else if (const std::optional<fennow_species_info> species = speciesByCode(choice.speciesCode)) {
    reproduction = species->natural_reproduction;
  }
  return reproduction == 0.0;
}

// Per-class tables carry the class name directly after the label, with no separator. A position
// outside the list gives an empty label.
std::string tableLabel(const RunChoice& choice) {
  const VariableChoice* variable = findVariable(choice.variable);
  if (variable == nullptr) return "";
  return variable->label + (variable->perAnglerClass ? className(choice.anglerClassIndex) : "");
}

std::string resultTablePath(const RunChoice& choice) {
  const fennow_settings settings = engineSettings(choice, false);
  std::string path(kOutputDirectory);
  path += '/';
  char name[512];
  // Without a positive result from the library the path stays "output/", which names a directory
  // and no table.
  if (fennow_result_file_name(&settings, tableLabel(choice).c_str(), -1, name, sizeof name) > 0) path += name;
  return path;
}

std::optional<std::string> crossCheck(const RunChoice& choice) {
  const int scenarios = static_cast<int>(sweepPlan(choice.scenarioType).levers.size());
  // Checked before the columns, so that the series count they are compared with is one the plan
  // can supply.
  if (choice.seriesCount > scenarios) {
    return "--scenario-count: scenario type " + std::to_string(choice.scenarioType) + " has " +
           std::to_string(scenarios) + " scenarios, so at most " + std::to_string(scenarios) +
           " can be shown";
  }
  const int series = effectiveSeriesCount(choice);
  // Fewer columns than series are fine, since effectiveColumns fills the rest. Two columns with a
  // scenario count of 1 give "2 columns given for 1 scenario".
  if (static_cast<int>(choice.seriesColumns.size()) > series) {
    return "--columns: " + std::to_string(choice.seriesColumns.size()) + " columns given for " +
           std::to_string(series) + (series == 1 ? " scenario" : " scenarios");
  }
  const VariableChoice* variable = findVariable(choice.variable);
  // A mix consists of the classes after 0, so a per-class table of class 0 is refused. Without a
  // mix, or for a table that is not per class, class 0 passes.
  if (choice.classMix && variable != nullptr && variable->perAnglerClass && choice.anglerClassIndex == 0) {
    std::string keys;
    for (const std::string& name : mixedClassNames()) keys += (keys.empty() ? "" : ", ") + lowerCase(name);
    return "--angler-class: with --class-mix the anglers are " + mixedClassList() + "; choose one of them (" +
           keys + ") for " + variable->key;
  }
  return std::nullopt;
}

std::string lowerCase(std::string_view text) {
  std::string result(text);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char can hold for bytes above 127.
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

std::string formatPrecise(double value) {
  if (std::isnan(value)) return "";
  char text[64];
  // Without a precision, to_chars writes the shortest text that reads back exactly, whatever the
  // locale. It adds no terminating null, so the string is built from the end pointer; 64
  // characters are enough for any double.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string formatValue(double value) {
  if (std::isnan(value)) return "-";
  char text[64];
  // Large values turn to exponent form: 158.65 stays "158.65", while 1234567 becomes
  // "1.23457e+06". Use formatPrecise where no digits may be lost.
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace fennow_cli
