// The command-line options of `fennow run` and `fennow read`, with validators that turn the user's
// words into the library's numbers and reject anything else before the library is called.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "output_options.h"
#include "settings.h"

namespace fennow_cli {

// The sweep settings a user gave, each under the spelling used (a name of the library's rule table or
// an alias) with the texts given; the library turns them into the settings record.
struct GivenSettings {
  std::deque<std::pair<std::string, std::vector<std::string>>> given;
  std::string profilePath;  // --profile
};

struct SettingsOptions {
  RunChoice choice = choiceAtLoad();
  GivenSettings settings;
  std::string plotPath;
  CsvChoice csv;
  bool verbose = false;
};

// Adds an option for every sweep setting of the library's rule table and for each of its aliases
// ("--licence-density", "--licences"), with the words, accepted values and default the table gives;
// the texts given go to `given`.
void addSweepOptions(CLI::App& command, const RunChoice& choice, GivenSettings& given);

// The choice with the given settings applied by the library, which checks them as a sweep would:
// nothing, or the library's sentence.
std::optional<std::string> applyGivenSettings(const GivenSettings& given, RunChoice& choice);

// Adds every setting and the presentation options to a subcommand.
void addSettingsOptions(CLI::App& command, SettingsOptions& options);

// Adds -j/--jobs, the threads a sweep's simulations run on (default: every core), to a subcommand
// that runs a sweep.
void addJobsOption(CLI::App& command, RunChoice& choice);

// The library's verdict on one value of a setting (the other settings at their load values): nothing,
// or its sentence.
CLI::Validator settingValidator(const std::string& name);

// " (did you mean X?)" when one of names is near the mistyped word (the library's edit distance),
// else "".
std::string didYouMean(const std::string& word, const std::vector<std::string>& names);
// The message with the hint put before its list of the accepted values, or at its end.
std::string withHint(const std::string& message, const std::string& hint);

// One of CLI11's validators, with its failure message replaced by "'<value>' " + rejection, and a
// "did you mean" among names.
CLI::Validator explained(CLI::Validator check, std::string rejection, std::vector<std::string> names = {});
// A whole number low..high: "'<value>' is not <what>; accepted values: <low> to <high>".
CLI::Validator integerRange(int low, int high, const std::string& what);

// The species option's validator: a name or a code, turned into the code.
CLI::Validator speciesValidator();

// How the command line counts scenarios, repetitions and levels, for the help texts.
std::string countingNote();

// The help text after the options: scenario types, species, output variables and columns.
std::string settingsFooter();

}  // namespace fennow_cli
