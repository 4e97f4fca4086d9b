#include "options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

namespace fennow_cli {
namespace {

std::optional<long> parseInteger(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> parseReal(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

std::string inQuotes(const std::string& text) { return "'" + text + "'"; }

// A validator that replaces the value by what `lookup` returns, or fails with `rejection`.
CLI::Validator mapping(std::function<std::optional<std::string>(const std::string&)> lookup,
                       std::string rejection) {
  return CLI::Validator(
      [lookup = std::move(lookup), rejection = std::move(rejection)](std::string& value) -> std::string {
        if (const std::optional<std::string> mapped = lookup(value)) {
          value = *mapped;
          return "";
        }
        return inQuotes(value) + " " + rejection;
      },
      "");
}

// A multiplier given by its value, turned into its index in the table.
CLI::Validator multiplier(std::string_view field, const std::string& what) {
  const std::vector<double> table = settingMultipliers(field);
  std::string accepted;
  for (const double value : table) accepted += (accepted.empty() ? "" : ", ") + formatValue(value);
  return mapping(
      [table](const std::string& text) -> std::optional<std::string> {
        const std::optional<double> value = parseReal(text);
        if (!value) return std::nullopt;
        for (std::size_t i = 0; i < table.size(); ++i) {
          if (table[i] == *value) return std::to_string(i);
        }
        return std::nullopt;
      },
      "is not " + what + "; accepted values: " + accepted);
}

std::string speciesKeys() {
  std::string keys;
  for (const fennow_species_info& species : catalogueSpecies()) keys += (keys.empty() ? "" : ", ") + std::string(species.key);
  return keys;
}

// The species codes as ranges: "1 to 9 or 11 to 13".
std::string speciesCodes() {
  std::vector<int32_t> codes;
  for (const fennow_species_info& species : catalogueSpecies()) codes.push_back(species.code);
  std::sort(codes.begin(), codes.end());
  std::string text;
  for (std::size_t first = 0; first < codes.size();) {
    std::size_t last = first;
    while (last + 1 < codes.size() && codes[last + 1] == codes[last] + 1) ++last;
    text += (text.empty() ? "" : " or ") + std::to_string(codes[first]);
    if (last > first) text += " to " + std::to_string(codes[last]);
    first = last + 1;
  }
  return text;
}

// The species a user can type: those of lakes with natural reproduction, then the stocked-only ones.
std::string speciesHelp() {
  std::string natural;
  std::string stocked;
  for (const fennow_species_info& species : catalogueSpecies()) {
    std::string& list = species.natural_reproduction != 0 ? natural : stocked;
    list += (list.empty() ? "" : ", ") + std::string(species.key);
    if (species.natural_reproduction != 0 && std::string_view(species.words) != species.key) {
      list += " (" + std::string(species.words) + ")";
    }
  }
  return "fish species: " + natural + "; " + stocked +
         " for a lake without natural reproduction, kept up by stocking; or the species code (see `fennow "
         "species`)";
}

// The angler classes in the stored numbering.
std::vector<std::string> anglerClassNames() {
  std::vector<std::string> names;
  for (int32_t c = 0; fennow_angler_class_name(c) != nullptr; ++c) names.push_back(className(c));
  return names;
}

// "a, b, c or d"
std::string spokenList(const std::vector<std::string>& items, const std::string& lastJoin = " or ") {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? lastJoin : ", ";
    text += items[i];
  }
  return text;
}

std::string anglerClassHelp() {
  std::vector<std::string> names;
  for (const std::string& name : anglerClassNames()) names.push_back(lowerCase(name));
  std::vector<std::string> tables;
  for (const VariableChoice& v : variableChoices()) {
    if (v.perAnglerClass && v.number > 0) tables.push_back(v.key);
  }
  return "angler class: " + spokenList(names) + " (0 to " + std::to_string(names.size() - 1) +
         "). Without --class-mix one group of this class fishes the lake; it is also the class whose "
         "table " + spokenList(tables) + " show";
}

CLI::Validator licenceValidator() {
  return CLI::Validator(
      [](std::string& value) -> std::string {
        const std::optional<double> density = parseReal(value);
        if (density && std::isfinite(*density) && *density >= 0.0) return "";
        return inQuotes(value) + " is not a number of licences per hectare; accepted values: a finite number, 0 or more";
      },
      "");
}

CLI::Validator variableValidator() {
  std::string accepted;
  for (const VariableChoice& v : variableChoices()) {
    accepted += (accepted.empty() ? "" : ", ") + v.key + (v.number > 0 ? " (" + std::to_string(v.number) + ")" : "");
  }
  // The value becomes the variable's position in variableChoices().
  return mapping(
      [](const std::string& text) -> std::optional<std::string> {
        const std::optional<long> number = parseInteger(text);
        const std::vector<VariableChoice>& choices = variableChoices();
        for (std::size_t i = 0; i < choices.size(); ++i) {
          const VariableChoice& v = choices[i];
          if ((number && v.number > 0 && *number == v.number) || lowerCase(text) == lowerCase(v.key)) return std::to_string(i);
        }
        return std::nullopt;
      },
      "is not an output variable; accepted values: " + accepted);
}

// A class name (any case) or the stored class number 0..3.
CLI::Validator anglerClassValidator() {
  std::vector<std::pair<std::string, std::string>> names;
  std::string accepted;
  for (const std::string& name : anglerClassNames()) {
    accepted += (accepted.empty() ? "" : ", ") + lowerCase(name);
    names.emplace_back(lowerCase(name), std::to_string(names.size()));
  }
  return explained(CLI::CheckedTransformer(names, CLI::ignore_case),
                   "is not an angler class; accepted values: " + accepted + " (or 0 to " +
                       std::to_string(names.size() - 1) + ")");
}

CLI::Validator columnValidator() {
  std::string labels;
  for (const ColumnChoice& c : columnChoices()) {
    if (!c.label.empty()) labels += (labels.empty() ? "" : ", ") + std::string(c.label);
  }
  return mapping(
      [](const std::string& text) -> std::optional<std::string> {
        const std::optional<long> number = parseInteger(text);
        if (number && *number >= 1 && *number <= static_cast<long>(columnChoices().size())) {
          return std::to_string(*number);
        }
        for (const ColumnChoice& c : columnChoices()) {
          if (!c.label.empty() && lowerCase(text) == lowerCase(std::string(c.label))) return std::to_string(c.column);
        }
        return std::nullopt;
      },
      "is not a result-table column; accepted values: 1 to " + std::to_string(columnChoices().size()) +
          " or a label: " + labels);
}

}  // namespace

// One of CLI11's validators, with its failure message replaced by one that names the value and the
// accepted ones in the words of this host.
CLI::Validator explained(CLI::Validator check, std::string rejection) {
  return CLI::Validator(
      [check = std::move(check), rejection = std::move(rejection)](std::string& value) -> std::string {
        const std::string given = value;
        if (check(value).empty()) return "";
        value = given;
        return inQuotes(given) + " " + rejection;
      },
      "");
}

CLI::Validator integerRange(int low, int high, const std::string& what) {
  return explained(CLI::Range(low, high),
                   "is not " + what + "; accepted values: " + std::to_string(low) + " to " + std::to_string(high));
}

CLI::Validator speciesValidator() {
  // The key a user types, or the code itself.
  std::vector<std::pair<std::string, std::string>> keys;
  for (const fennow_species_info& species : catalogueSpecies()) keys.emplace_back(species.key, std::to_string(species.code));
  return explained(CLI::CheckedTransformer(keys, CLI::ignore_case),
                   "is not a species; accepted values: " + speciesKeys() +
                       ", or a species code " + speciesCodes() + " (`fennow species` lists them)");
}

namespace {

// The value an index setting's option shows by default: the multiplier its index selects.
std::string multiplierAt(std::string_view field, int index) {
  const std::vector<double> values = settingMultipliers(field);
  return index >= 0 && index < static_cast<int>(values.size()) ? formatValue(values[static_cast<std::size_t>(index)])
                                                              : std::to_string(index);
}

// The range of the stocking interval in years: "1 to 5".
std::string intervalYears(int& first, int& last) {
  const std::vector<double> years = settingMultipliers("stocking_interval_index");
  first = years.empty() ? 1 : static_cast<int>(years.front());
  last = years.empty() ? 1 : static_cast<int>(years.back());
  return std::to_string(first) + " to " + std::to_string(last);
}

}  // namespace

void addSweepOptions(CLI::App& command, RunChoice& choice, std::vector<int>& classMix) {
  // The options show the choice's values, which start at the library's values at load.
  const std::optional<fennow_species_info> species = speciesByCode(choice.speciesCode);
  int firstYears = 1;
  int lastYears = 1;
  const std::string years = intervalYears(firstYears, lastYears);
  command.add_option("-s,--species", choice.speciesCode, speciesHelp())
      ->transform(speciesValidator())
      ->type_name("NAME|CODE")
      ->default_str(species ? species->key : std::to_string(choice.speciesCode));
  command.add_option("-l,--licences,--licence-density", choice.licenceDensity,
                     "angling licences issued per hectare, the same in every simulation of the sweep")
      ->check(licenceValidator())
      ->type_name("PER_HA")
      ->default_str(formatValue(choice.licenceDensity));
  command.add_option("-t,--scenario-type", choice.scenarioType,
                     "which sweeps run, 0 to " + std::to_string(fennow_scenario_type_count() - 1) +
                         " (listed below)")
      ->transform(integerRange(0, fennow_scenario_type_count() - 1, "a scenario type"))
      ->type_name("TYPE")
      ->default_str(std::to_string(choice.scenarioType));
  command.add_option("--stocking-interval", choice.stockingIntervalYears,
                     "years between two stocking events, " + years)
      ->transform(integerRange(firstYears, lastYears, "a stocking interval in years"))
      ->type_name("YEARS")
      ->default_str(std::to_string(choice.stockingIntervalYears));
  command.add_option("--habitat-productivity", choice.habitatProductivityIndex,
                     "habitat change that multiplies the recruits per spawner (the stock-recruitment "
                     "alpha) by M: " + multiplierList("habitat_dd_index", " (no change)"))
      ->transform(multiplier("habitat_dd_index", "a habitat multiplier"))
      ->type_name("M")
      ->default_str(multiplierAt("habitat_dd_index", choice.habitatProductivityIndex));
  command.add_option("--habitat-capacity", choice.habitatCapacityIndex,
                     "habitat change that divides the density dependence of recruitment (the "
                     "stock-recruitment beta) by M, so the lake holds M times as many young fish: " +
                         multiplierList("habitat_slope_index", " (no change)") +
                         "; only one habitat change at a time")
      ->transform(multiplier("habitat_slope_index", "a habitat multiplier"))
      ->type_name("M")
      ->default_str(multiplierAt("habitat_slope_index", choice.habitatCapacityIndex));
  command.add_option("--growth", choice.growthIndex,
                     "growth of the fish relative to the species' usual growth: " + multiplierList("growth_index"))
      ->transform(multiplier("growth_index", "a growth multiplier"))
      ->type_name("M")
      ->default_str(multiplierAt("growth_index", choice.growthIndex));
  command.add_option("--survival", choice.survivalIndex,
                     "survival of stocked fish (their eggs, young, immature and mature fish) relative to "
                     "wild fish: " + multiplierList("survival_index"))
      ->transform(multiplier("survival_index", "a relative survival"))
      ->type_name("M")
      ->default_str(multiplierAt("survival_index", choice.survivalIndex));
  command.add_option("-a,--angler-class", choice.anglerClassIndex,
                     anglerClassHelp())
      ->transform(anglerClassValidator())
      ->type_name("CLASS")
      ->default_str(lowerCase(className(choice.anglerClassIndex)));
  command.add_option("--class-mix", classMix,
                     "instead of one class, three angler groups of " + mixedClassList() +
                         " with these percentages of the anglers, each 0 to 100, e.g. 50,30,20")
      ->delimiter(',')
      ->expected(3)
      ->check(integerRange(0, 100, "a percentage"))
      ->type_name("PERCENT");
}

void addSettingsOptions(CLI::App& command, SettingsOptions& options) {
  RunChoice& choice = options.choice;
  addSweepOptions(command, choice, options.classMix);
  command.add_option("-V,--variable", choice.variable,
                     "the result table to show, by name or number (listed below)")
      ->transform(variableValidator())
      ->type_name("NAME|NUMBER")
      ->default_str("Nd_lake");
  command.add_option("-n,--series", choice.seriesCount,
                     "how many scenarios of the sweep to show, 1 to " + std::to_string(mostScenarios()) +
                         " (at most the sweep's scenarios; default: all of them)")
      ->transform(integerRange(1, mostScenarios(), "a series count"))
      ->type_name("N");
  command.add_option("--columns", choice.seriesColumns,
                     "the x column of each series, comma-separated: a number 1 to 11 or a header label "
                     "(listed below); default: the column that shows the scenario's lever")
      ->delimiter(',')
      ->expected(1, mostScenarios())
      ->transform(columnValidator())
      ->type_name("LIST");
  command.add_option("--plot", options.plotPath, "also draw the series as an SVG chart into FILE")
      ->type_name("FILE.svg");
  command.add_flag("--csv", options.csv, "print the series as comma-separated values instead of the table");
  command.add_flag("--verbose", options.verbose,
                   "let the library's own console lines through (\"Sim # ...\", \"reading file: ...\")");
}

void addJobsOption(CLI::App& command, RunChoice& choice) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  command.add_option("-j,--jobs", choice.jobs,
                     "threads to run the sweep's simulations on, 1 to 1024; the result files are the same "
                     "for any number")
      ->transform(integerRange(1, 1024, "a number of threads"))
      ->type_name("N")
      ->default_str("all " + std::to_string(cores) + " cores");
}

std::string settingsFooter() {
  std::string text = "Scenario types (the levers are swept over " + std::to_string(kLevels) +
                     " levels, each sweep run once per repetition):\n";
  for (int type = 0; type < fennow_scenario_type_count(); ++type) {
    text += "  " + std::to_string(type) + "  " + sweepPlan(type).words + "\n";
  }
  text += "\nOutput variables (--variable), by name or by the number before it:\n";
  for (const VariableChoice& v : variableChoices()) {
    std::string key(v.key);
    key.resize(std::max<std::size_t>(key.size(), 19), ' ');
    const std::string number = v.number > 0 ? std::to_string(v.number) : "";
    text += "  " + std::string(4 - number.size(), ' ') + number + "  " + key + " " + v.words + "\n";
  }
  text += "\nColumns for the x values (--columns):\n";
  for (const ColumnChoice& c : columnChoices()) {
    std::string label(c.label);
    label.resize(std::max<std::size_t>(label.size(), 25), ' ');
    text += "  " + std::string(c.column < 10 ? " " : "") + std::to_string(c.column) + "  " + label + " " + c.words + "\n";
  }
  fennow_settings example;
  fennow_settings_init(&example);
  char name[256];
  fennow_result_file_name(&example, "Nd_lake", -1, name, sizeof name);
  text += "\nResult tables are written to output/ below the working directory, one file per output "
          "variable,\nnamed after the species, the variable, the scenario type and the licences, e.g. ";
  text += name;
  text += ".";
  return text;
}

}  // namespace fennow_cli
