/*
 * Turns command-line text into the settings of a run. The sweep options are not written out here:
 * addSweepOptions builds them from the library's own list of settings and stores what the user
 * typed as plain text. After the parse, applyGivenSettings must be called to pass those texts
 * through the library's checks and copy the result into the RunChoice; until then the choice holds
 * its defaults. The options of the host itself, such as the variable and the columns, are bound to
 * the choice directly, and validators rewrite names into numbers during the parse. Messages for
 * wrong values share one form, with a "did you mean" hint placed before the list of accepted
 * values.
 */
#include "options.h"

#include "profile_commands.h"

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

// Accepts a text only if strtol uses all of it: "12" gives 12, while "12a", "1.5" and the empty
// text give nothing. errno is cleared first because strtol does not reset it, and a number too
// large for long is then seen as an error instead of being clamped.
std::optional<long> parseInteger(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size()) return std::nullopt;
  return value;
}


std::string inQuotes(const std::string& text) { return "'" + text + "'"; }

// A validator that replaces the value by what `lookup` returns, or fails with `rejection`.
// names: the words a user may have meant, for a "did you mean" hint before the rejection's list.
CLI::Validator mapping(std::function<std::optional<std::string>(const std::string&)> lookup,
                       std::string rejection, std::vector<std::string> names = {}) {
  // CLI11 takes an empty return as success and any other text as the failure message. The value is
  // passed by reference, so the assignment is what the option finally receives.
  return CLI::Validator(
      [lookup = std::move(lookup), rejection = std::move(rejection), names = std::move(names)](std::string& value) -> std::string {
        if (const std::optional<std::string> mapped = lookup(value)) {
          value = *mapped;
          return "";
        }
        return withHint(inQuotes(value) + " " + rejection, didYouMean(value, names));
      },
      "");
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
  // The runs below are found by comparing neighbours, so the codes have to be in ascending order.
  std::sort(codes.begin(), codes.end());
  std::string text;
  for (std::size_t first = 0; first < codes.size();) {
    // Each pass takes one run of consecutive codes. For 1, 2, 3, 5 the first pass moves last from
    // index 0 to 2 and writes "1 to 3"; the next starts at index 3 and adds " or 5", without "to"
    // because the run has one member.
    std::size_t last = first;
    while (last + 1 < codes.size() && codes[last + 1] == codes[last] + 1) ++last;
    text += (text.empty() ? "" : " or ") + std::to_string(codes[first]);
    if (last > first) text += " to " + std::to_string(codes[last]);
    first = last + 1;
  }
  return text;
}





// Accepts a variable by key, in upper or lower case, or by number. The list of accepted values is
// put together once, when the option is added; the lookup runs when a value is parsed.
CLI::Validator variableValidator() {
  std::string accepted;
  std::vector<std::string> keys;
  for (const VariableChoice& v : variableChoices()) {
    accepted += (accepted.empty() ? "" : ", ") + v.key + (v.number > 0 ? " (" + std::to_string(v.number) + ")" : "");
    keys.push_back(v.key);
  }
  // The value becomes the variable's position in variableChoices().
  return mapping(
      [](const std::string& text) -> std::optional<std::string> {
        const std::optional<long> number = parseInteger(text);
        const std::vector<VariableChoice>& choices = variableChoices();
        for (std::size_t i = 0; i < choices.size(); ++i) {
          const VariableChoice& v = choices[i];
          // Variables without a positive number can be chosen by key only. The number test keeps a
          // typed 0 from matching them.
          if ((number && v.number > 0 && *number == v.number) || lowerCase(text) == lowerCase(v.key)) return std::to_string(i);
        }
        return std::nullopt;
      },
      "is not an output variable; accepted values: " + accepted, keys);
}


// Accepts a column by number or by header label. A column without a label is left out of the list
// and of the label search, so that only its number selects it.
CLI::Validator columnValidator() {
  std::string labels;
  std::vector<std::string> keys;
  for (const ColumnChoice& c : columnChoices()) {
    if (!c.label.empty()) labels += (labels.empty() ? "" : ", ") + std::string(c.label);
    if (!c.label.empty()) keys.emplace_back(c.label);
  }
  return mapping(
      [](const std::string& text) -> std::optional<std::string> {
        const std::optional<long> number = parseInteger(text);
        if (number && *number >= 1 && *number <= static_cast<long>(columnChoices().size())) {
          // Returns the parsed number and not the text, so "07" becomes "7".
          return std::to_string(*number);
        }
        for (const ColumnChoice& c : columnChoices()) {
          if (!c.label.empty() && lowerCase(text) == lowerCase(std::string(c.label))) return std::to_string(c.column);
        }
        return std::nullopt;
      },
      "is not a result-table column; accepted values: 1 to " + std::to_string(columnChoices().size()) +
          " or a label: " + labels,
      keys);
}

}  // namespace

// Asks the library for the nearest name and returns the hint, or an empty text when the index is
// negative. The pointers in words refer to the strings in names, which must stay unchanged during
// the call.
std::string didYouMean(const std::string& word, const std::vector<std::string>& names) {
  std::vector<const char*> words;
  for (const std::string& name : names) words.push_back(name.c_str());
  const int32_t near = fennow_nearest_name(word.c_str(), words.data(), static_cast<int32_t>(words.size()));
  return near < 0 ? "" : " (did you mean " + names[static_cast<std::size_t>(near)] + "?)";
}

// Puts the hint in front of the list of choices, where it is not lost behind a long line: "'pyke'
// is not a species; accepted values: ..." becomes "'pyke' is not a species (did you mean pike?);
// accepted values: ...". A message without such a list gets the hint at its end.
std::string withHint(const std::string& message, const std::string& hint) {
  // The first of the places where a message starts to list what there is.
  std::size_t at = message.size();
  for (const std::string_view list : {"; accepted", ", accepted", "; columns", "; the ", " with a field of"}) {
    // A phrase that is not found gives npos, the largest value, so min leaves the position as it
    // was.
    at = std::min(at, message.find(list));
  }
  return message.substr(0, at) + hint + message.substr(at);
}

// One of CLI11's validators, with its failure message replaced by one that names the value and the
// accepted ones in the words of this host.
CLI::Validator explained(CLI::Validator check, std::string rejection, std::vector<std::string> names) {
  return CLI::Validator(
      [check = std::move(check), rejection = std::move(rejection), names = std::move(names)](std::string& value) -> std::string {
        // The wrapped check may rewrite the value. On success that change is kept, as transformers
        // need it; on failure the typed text is put back, and the message quotes what the user
        // wrote.
        const std::string given = value;
        if (check(value).empty()) return "";
        value = given;
        return withHint(inQuotes(given) + " " + rejection, didYouMean(given, names));
      },
      "");
}

// Both ends belong to the range: with 1 and 5, the values 1 and 5 pass and 0 and 6 are refused.
CLI::Validator integerRange(int low, int high, const std::string& what) {
  return explained(CLI::Range(low, high),
                   "is not " + what + "; accepted values: " + std::to_string(low) + " to " + std::to_string(high));
}

CLI::Validator speciesValidator() {
  // The key a user types, or the code itself.
  std::vector<std::pair<std::string, std::string>> keys;
  std::vector<std::string> names;
  for (const fennow_species_info& species : catalogueSpecies()) {
    keys.emplace_back(species.key, std::to_string(species.code));
    names.emplace_back(species.key);
  }
  // CheckedTransformer replaces a key by its code, ignoring case, and also lets a text through
  // that already is one of the codes. After it the value is a code in digits either way.
  return explained(CLI::CheckedTransformer(keys, CLI::ignore_case),
                   "is not a species; accepted values: " + speciesKeys() + ", or a species code " + speciesCodes() +
                       " (`fennow species` lists them)",
                   names);
}

namespace {

// Short options of the settings users type most.
constexpr std::pair<std::string_view, std::string_view> kShortOptions[] = {
    {"species", "-s"}, {"licences", "-l"}, {"scenario_type", "-t"}, {"angler_class", "-a"}};

// The library spells names with underscores and the command line with dashes: "scenario_type"
// becomes "scenario-type".
std::string dashed(std::string_view name) {
  std::string option(name);
  std::replace(option.begin(), option.end(), '_', '-');
  return option;
}

// An empty text gives no items, so a setting without aliases adds no spelling. A comma at the end
// adds no empty item either, since the loop stops once nothing is left.
std::vector<std::string> commaSeparated(std::string_view text) {
  std::vector<std::string> items;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    items.emplace_back(text.substr(0, comma));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return items;
}

// The value a spelling shows by default: the key or shown value of the choice in the record, else
// the number.
std::string defaultText(const fennow_settings& settings, int32_t index, const fennow_setting_info& info,
                        bool alias) {
  std::string text;
  // A setting with several elements, such as the class shares, is shown joined by commas, in the
  // form the library reads.
  for (int32_t e = 0; e < info.count; ++e) {
    double value = 0.0;
    fennow_settings_value(&settings, index, e, &value);
    std::string one = formatValue(value);
    for (int32_t c = 0; c < info.choices; ++c) {
      fennow_setting_choice_info choice{};
      // The choice is found by comparing its value with the one in the record. A key is preferred;
      // the shown value is used only for an alias. With value 1 shown as 0.8, an alias displays
      // 0.8 and the setting's own name displays 1.
      if (fennow_setting_choice(index, c, &choice) != FENNOW_OK || choice.value != value) continue;
      if (choice.key[0] != '\0') {
        one = choice.key;
      } else if (alias) {
        one = formatValue(choice.shown);
      }
    }
    text += (e == 0 ? "" : ",") + one;
  }
  return text;
}

// What an alias takes instead of the indexes: " by the value it selects: 0.6, 0.8, 1 or 1.2".
std::string shownValues(int32_t index, const fennow_setting_info& info) {
  std::string text;
  bool differs = false;
  for (int32_t c = 0; c < info.choices; ++c) {
    fennow_setting_choice_info choice{};
    if (fennow_setting_choice(index, c, &choice) != FENNOW_OK) continue;
    // One choice whose shown value is not its stored value is enough to need the list. If all are
    // equal, the alias takes the same numbers as the setting itself and nothing is added to the
    // help.
    differs = differs || choice.shown != choice.value;
    text += (c == 0 ? "" : c + 1 == info.choices ? " or " : ", ") + formatValue(choice.shown);
  }
  return differs ? " by the value it selects: " + text : "";
}

}  // namespace

// Adds one option for each spelling of each sweep setting the library lists, so a setting added
// there appears here without a new line. The choice serves only for the defaults shown in the
// help. Values are not checked at this point; applyGivenSettings does that after the parse.
void addSweepOptions(CLI::App& command, const RunChoice& choice, GivenSettings& given) {
  const fennow_settings settings = engineSettings(choice, false);
  for (int32_t i = 0; i < fennow_setting_count(); ++i) {
    fennow_setting_info info{};
    if (fennow_setting(i, &info) != FENNOW_OK || info.sweep_setting == 0 || std::string_view(info.record) != "settings") {
      continue;
    }
    // The setting's own name comes first and the aliases after it. Each gets an option of its own,
    // because an alias may show another default and take other values.
    std::vector<std::string> spellings{info.name};
    for (const std::string& alias : commaSeparated(info.aliases)) spellings.push_back(alias);
    for (const std::string& spelling : spellings) {
      const bool alias = spelling != info.name;
      std::string names = "--" + dashed(spelling);
      // A short letter belongs to one exact spelling and is not repeated for the aliases, as CLI11
      // refuses two options with the same name in one command.
      for (const auto& [name, letter] : kShortOptions) {
        if (name == spelling) names = std::string(letter) + "," + names;
      }
      std::string help = info.words;
      if (info.unit[0] != '\0') help += " (" + std::string(info.unit) + ")";
      help += alias ? "; the same as --" + dashed(info.name) + shownValues(i, info) : "; accepted " + std::string(info.accepted);
      if (info.rule[0] != '\0') help += "; " + std::string(info.rule);
      // CLI11 keeps a reference to texts and fills it during the parse. The container must
      // therefore not move its elements when later spellings are added, and the GivenSettings must
      // outlive the parse.
      auto& texts = given.given.emplace_back(spelling, std::vector<std::string>{}).second;
      command.add_option(names, texts, help)
          // Up to three values, which the library reads joined by commas (a class mix "50 30 20").
          ->expected(1, 3)
          ->type_name(info.count > 1 ? "N,N,N" : info.kind == FENNOW_SETTING_NUMBER ? "NUMBER" : "VALUE")
          ->default_str(defaultText(settings, i, info, alias));
    }
  }
  command.add_option("--profile", given.profilePath,
                     "the species as a profile file (JSON or CSV, see `fennow profile export`) instead of "
                     "--species; the result files are named from the profile's name")
      ->type_name("FILE");
}

namespace {

// The keys of a setting's choices ("pike", "class2"), the names a mistyped value may have meant.
std::vector<std::string> choiceKeys(const std::string& setting) {
  // Stays empty for an unknown setting and for one whose choices have no keys; didYouMean then has
  // no names to offer.
  std::vector<std::string> keys;
  const int32_t index = fennow_setting_find(setting.c_str());
  fennow_setting_info info{};
  if (index < 0 || fennow_setting(index, &info) != FENNOW_OK) return keys;
  for (int32_t c = 0; c < info.choices; ++c) {
    fennow_setting_choice_info choice{};
    if (fennow_setting_choice(index, c, &choice) == FENNOW_OK && choice.key[0] != '\0') keys.emplace_back(choice.key);
  }
  return keys;
}

}  // namespace

// Returns the problem in words, or nothing when the choice is complete. The settings are set on a
// local record and copied to the choice only after the last check, so a refused value leaves those
// fields of the choice as they were.
std::optional<std::string> applyGivenSettings(const GivenSettings& given, RunChoice& choice) {
  if (!given.profilePath.empty()) {
    // The profile is loaded into the choice before engineSettings builds the record from that
    // choice.
    if (auto problem = loadProfileFile(given.profilePath, choice.profile)) return "--profile: " + *problem;
  }
  fennow_settings settings = engineSettings(choice, false);
  char message[512];
  // The texts are applied in the order in which the options were added, not in the order typed. An
  // option that was not given has no texts and leaves the record's value alone.
  for (const auto& [spelling, texts] : given.given) {
    if (texts.empty()) continue;
    std::string text;
    // Separate words and a ready list end up the same: "50 30 20" becomes "50,30,20".
    for (const std::string& part : texts) text += (text.empty() ? "" : ",") + part;
    if (fennow_settings_set(&settings, spelling.c_str(), text.c_str(), message, sizeof message) != FENNOW_OK) {
      return withHint(message, didYouMean(text, choiceKeys(spelling)));
    }
  }
  // Checks the record as a whole, once every given value is in it, since a rule may concern more
  // than one setting.
  if (fennow_settings_check(&settings, message, sizeof message) != FENNOW_OK) return std::string(message);
  // A value the library accepted reaches the choice only through these lines. A new sweep setting
  // needs its own line here, or its option would be taken without effect on the choice.
  choice.speciesCode = settings.species_code;
  choice.licenceDensity = settings.licence_density;
  choice.scenarioType = settings.scenario_type;
  // The record counts the interval from 0 and the choice in years: index 0 is every year, index 4
  // every 5 years.
  choice.stockingIntervalYears = settings.stocking_interval_index + 1;
  choice.habitatProductivityIndex = settings.habitat_dd_index;
  choice.habitatCapacityIndex = settings.habitat_slope_index;
  choice.growthIndex = settings.growth_index;
  choice.survivalIndex = settings.survival_index;
  choice.classMix = settings.class_mix != 0;
  for (std::size_t i = 0; i < 3; ++i) choice.classPercent[i] = settings.class_percent[i];
  choice.anglerClassIndex = settings.angler_class;
  return std::nullopt;
}

void addSettingsOptions(CLI::App& command, SettingsOptions& options) {
  RunChoice& choice = options.choice;
  addSweepOptions(command, choice, options.settings);
  // The transform stores a position in variableChoices(), whatever the user typed. The default
  // text is for the help only; the value used comes from the choice.
  command.add_option("-V,--variable", choice.variable,
                     "the result table to show, by name or number (listed below)")
      ->transform(variableValidator())
      ->type_name("NAME|NUMBER")
      ->default_str("Nd_lake");
  command.add_option("-n,--scenario-count,--series", choice.seriesCount,
                     "how many scenarios of the sweep to show, the first N: a count, 1 to " +
                         std::to_string(mostScenarios()) +
                         " (at most the sweep's scenarios; default: all of them); --series is its older name")
      ->transform(integerRange(1, mostScenarios(), "a scenario count"))
      ->type_name("COUNT");
  // The list is split at the commas first, so the validator sees one column at a time and names
  // just the wrong one.
  command.add_option("--columns", choice.seriesColumns,
                     "the x column of each scenario shown, comma-separated: a number 1 to 11 or a header label "
                     "(listed below); default: the column that shows the scenario's lever")
      ->delimiter(',')
      ->expected(1, mostScenarios())
      ->transform(columnValidator())
      ->type_name("LIST");
  addPlotOption(command, options.plotPath, "the values shown, one panel per scenario,");
  addCsvOption(command, options.csv, "one row per scenario, level and repetition");
  command.add_flag("--verbose", options.verbose,
                   "let the library's own console lines through (\"Sim # ...\", \"reading file: ...\")");
}

// Checks one value by the library's own rules, without keeping the result: the value is set on a
// scratch record that otherwise holds the defaults. The text itself is not changed, so the option
// still converts what was typed.
CLI::Validator settingValidator(const std::string& name) {
  return CLI::Validator(
      [name](std::string& text) -> std::string {
        fennow_settings scratch;
        fennow_settings_init(&scratch);
        char message[512];
        if (fennow_settings_set(&scratch, name.c_str(), text.c_str(), message, sizeof message) != FENNOW_OK ||
            fennow_settings_check(&scratch, message, sizeof message) != FENNOW_OK) {
          return message;
        }
        return "";
      },
      "");
}

void addJobsOption(CLI::App& command, RunChoice& choice) {
  // hardware_concurrency may return 0 when the number is not known; the help then says 1.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  fennow_setting_info threads{};
  fennow_setting(fennow_setting_find("threads"), &threads);
  // Bound to the choice directly, so this option does not pass through applyGivenSettings and
  // needs its check during the parse.
  command.add_option("-j,--jobs,--threads", choice.jobs,
                     std::string(threads.words) + "; accepted " + threads.accepted)
      ->check(settingValidator("threads"))
      ->type_name("N")
      ->default_str("all " + std::to_string(cores) + " cores");
}

std::string countingNote() {
  return "Scenarios, repetitions and levels are counted from 0 in the tables, CSV and charts, as in the result "
         "files and the web API:\nscenario 0 is the sweep's first, level 0 its lever's first value. "
         "--scenario-count N (a count) shows the first N\nscenarios of `run` and `read`; --scenario-index I (an "
         "index) chooses one in the views.";
}

// Builds the help text from the same lists that the validators use, so the names shown are the
// names accepted.
std::string settingsFooter() {
  std::string text = "Scenario types (the levers are swept over " + std::to_string(kLevels) +
                     " levels, each sweep run once per repetition):\n";
  for (int type = 0; type < fennow_scenario_type_count(); ++type) {
    text += "  " + std::to_string(type) + "  " + sweepPlan(type).words + "\n";
  }
  text += "\nOutput variables (--variable), by name or by the number before it:\n";
  for (const VariableChoice& v : variableChoices()) {
    std::string key(v.key);
    // Pads the key to 19 characters so that the descriptions line up; a longer key keeps its full
    // length.
    key.resize(std::max<std::size_t>(key.size(), 19), ' ');
    const std::string number = v.number > 0 ? std::to_string(v.number) : "";
    // Right-aligns the number in four places. It may have at most four digits, because the
    // unsigned subtraction would wrap around beyond that.
    text += "  " + std::string(4 - number.size(), ' ') + number + "  " + key + " " + v.words + "\n";
  }
  text += "\n" + countingNote() + "\n";
  text += "\nColumns for the x values (--columns):\n";
  for (const ColumnChoice& c : columnChoices()) {
    std::string label(c.label);
    label.resize(std::max<std::size_t>(label.size(), 25), ' ');
    text += "  " + std::string(c.column < 10 ? " " : "") + std::to_string(c.column) + "  " + label + " " + c.words + "\n";
  }
  // The example name is made from the default settings by the library itself, so it follows the
  // real naming of the files.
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
