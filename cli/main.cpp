// fennow: the command-line host of the lake-fishery model. Runs a sweep on the library's engine,
// follows it on standard error, and shows one result table as text, CSV or an SVG chart.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include <CLI/CLI.hpp>

#include "check_command.h"
#include "batch_commands.h"
#include "ensemble_commands.h"
#include "evaluate_commands.h"
#include "fennow/engine.h"
#include "interrupt.h"
#include "options.h"
#include "profile_commands.h"
#include "results.h"
#include "serve_command.h"
#include "settings.h"
#include "sweep_run.h"
#include "text_table.h"
#include "view_commands.h"
#include "views.h"

namespace {

using namespace fennow_cli;

// The run and read commands end with this when the work fails after the command line was accepted.
// A sweep stopped by a signal ends with 128 + the signal instead.
constexpr int kExitFailed = 1;
// main turns every failing CLI11 code into this one, so a script can tell a rejected command line
// (2) from work that failed (1).
constexpr int kExitUsage = 2;

// The settings that decide the names of the result files, in words, for messages.
std::string fileSettingsWords(const RunChoice& choice) {
  // A code that speciesByCode does not know leaves this empty; the message then shows "?" in its
  // place.
  const std::optional<fennow_species_info> species = speciesByCode(choice.speciesCode);
  std::string words = "--species " + std::string(species ? species->key : "?") + " --scenario-type " +
                      std::to_string(choice.scenarioType) + " --licences " + formatValue(choice.licenceDensity);
  const VariableChoice* variable = findVariable(choice.variable);
  // The angler class is named only for a variable with one table per class. The shares of a class
  // mix are left as "...", which the user has to fill in.
  if (variable != nullptr && variable->perAnglerClass) {
    words += choice.classMix ? " --class-mix ..." : "";
    words += " --angler-class " + lowerCase(className(choice.anglerClassIndex));
  }
  return words;
}

// Shows the series of the table as asked: table or CSV on standard output, and the chart.
int presentResults(const SettingsOptions& options, const TableData& table) {
  const ResultSet results = collectResults(options.choice, table);
  // showTableOrCsv chooses the stream and tells the lambda which form to print. Its result is kept
  // rather than returned at once, so the chart below is still attempted when the CSV could not be
  // written.
  const bool csvWritten = showTableOrCsv(options.csv, [&](std::ostream& out, bool csv) {
    if (csv) {
      printCsv(results, out);
    } else {
      printTable(results, out);
    }
  });
  // An empty path means that no chart was asked for. A failed chart gives status 1 even when the
  // table or CSV came out whole.
  if (!options.plotPath.empty() && !writeChart(resultsPage(results), options.plotPath)) return kExitFailed;
  return csvWritten ? 0 : kExitFailed;
}

// Only a note on standard error: the sweep goes on with the shares as given. Shares of 50, 30 and
// 30 give "add up to 110 %"; a sum of exactly 100 prints nothing.
void noteClassShares(const RunChoice& choice) {
  if (!choice.classMix) return;
  const int total = choice.classPercent[0] + choice.classPercent[1] + choice.classPercent[2];
  if (total != 100) std::cerr << "fennow: note: the angler class shares add up to " << total << " %\n";
}

// Runs one sweep and shows one of its tables. The result directory is made first, so that a
// directory that cannot be created ends the command before the simulation time is spent. After the
// sweep the order of the tests matters: the signal, then the engine's code, then the table.
int runCommand(const SettingsOptions& options) {
  const RunChoice& choice = options.choice;
  std::error_code error;
  // An existing directory is no error here, so repeated runs pass. The error_code form reports a
  // failure through `error` instead of throwing.
  std::filesystem::create_directories(std::string(kOutputDirectory), error);
  if (error || !std::filesystem::is_directory(std::string(kOutputDirectory))) {
    std::cerr << "fennow: cannot create the result directory " << kOutputDirectory << ": " << error.message() << "\n";
    return kExitFailed;
  }
  noteClassShares(choice);
  // The outcome owns the engine, and both the error text and the table below are read from that
  // engine, so it has to stay alive to the end of this function.
  const SweepOutcome outcome = runSweepWithProgress(choice, std::string(kOutputDirectory).c_str(), options.verbose);
  // Tested before the code, because a signal can arrive when the sweep is already over and the
  // code is FENNOW_OK. In both cases no table is shown and the status follows the signal, for
  // example 128 + 15 = 143 for SIGTERM.
  if (outcome.interrupted != 0) {
    // Cancelled, no file of this sweep is in place; ended anyway, its files all are.
    const std::string words = interruptedWords(outcome.interrupted);
    if (outcome.code == FENNOW_OK) {
      std::cerr << "fennow: " << words << ": the sweep had just ended; its result files are in " << kOutputDirectory
                << "/\n";
    } else {
      std::cerr << "fennow: " << words << ": " << fennow_engine_error(outcome.engine.get()) << "; the result files in "
                << kOutputDirectory << "/ are those from before it\n";
    }
    return exitStatusAfter(outcome.interrupted);
  }
  // The engine pointer may be empty here, and then there is no engine to ask for its error text;
  // the message says "out of memory" instead.
  if (outcome.code != FENNOW_OK) {
    std::cerr << "fennow: the sweep did not run to its end: "
              << (outcome.engine ? fennow_engine_error(outcome.engine.get()) : "out of memory");
    // A sweep that could not write its files leaves none of them in place, and shows no table.
    if (outcome.code == FENNOW_E_IO) std::cerr << "; the result files in " << kOutputDirectory << "/ are those from before it";
    std::cerr << "\n";
    return kExitFailed;
  }
  // The results come from memory; the files in output/ hold the same numbers.
  const std::optional<TableData> table = tableFromEngine(outcome.engine.get(), tableLabel(choice));
  if (!table) {
    std::cerr << "fennow: the sweep has no table " << tableLabel(choice) << "\n";
    return kExitFailed;
  }
  // The status is kept while the closing note is printed: the result files are in place even if
  // the chart or the CSV could not be written.
  const int status = presentResults(options, *table);
  const fennow_settings settings = engineSettings(choice, false);
  char example[256];
  fennow_result_file_name(&settings, "Nd_lake", -1, example, sizeof example);
  // Goes to standard error, so a CSV redirected from standard output holds nothing but its rows.
  std::cerr << "fennow: result tables in " << kOutputDirectory << "/, one per output variable, named like "
            << example << "\n";
  return status;
}

// Shows a table that an earlier sweep left in the result directory. The path follows from the
// choice alone, so the settings that name the files must match those of the run. Repair comes
// before reading, and the table then takes the same way out as in runCommand.
int readCommand(const SettingsOptions& options) {
  const RunChoice& choice = options.choice;
  const std::string path = resultTablePath(choice);
  if (options.verbose) std::cout << "reading file: " << path << "\n" << std::flush;
  // A sweep cut short while it put its files in place is completed first, so the table read belongs
  // to one whole set.
  char repairProblem[1024];
  // printNotice receives what the repair has to report. A failed repair ends the command without
  // reading, since the files might then mix two sweeps.
  if (fennow_output_repair(std::string(kOutputDirectory).c_str(), printNotice, nullptr, repairProblem,
                           sizeof repairProblem) != FENNOW_OK) {
    std::cerr << "fennow: cannot read the result table " << path << ": " << repairProblem << "\n";
    return kExitFailed;
  }
  std::string problem;
  const std::optional<TableData> table = tableFromFile(path, problem);
  // tableFromFile has two ways to return nothing: with a problem the file could not be used,
  // without one there is no file. The problem is tested first, because the second message advises
  // a new run.
  if (!problem.empty()) {
    std::cerr << "fennow: cannot read the result table " << path << ": " << problem << "\n";
    return kExitFailed;
  }
  if (!table) {
    std::cerr << "fennow: no result table " << path << " to read: run `fennow run " << fileSettingsWords(choice)
              << "` first\n";
    return kExitFailed;
  }
  return presentResults(options, *table);
}

// printf into a string, for the species table's aligned columns.
template <typename... Args>
std::string formatted(const char* format, Args... args) {
  // Holds 511 characters and the closing null; snprintf cuts a longer line. The arguments pass
  // through C varargs, so a std::string has to be given as c_str().
  char line[512];
  std::snprintf(line, sizeof line, format, args...);
  return line;
}

// Writes the same facts in two forms: the CSV with formatPrecise and the raw reproduction field,
// the table with formatValue, units and words.
void printSpecies(const std::vector<fennow_species_info>& facts, std::ostream& out, bool csv) {
  if (csv) {
    // The names here and the fields in the loop below must keep the same order, as nothing else
    // ties a value to its column.
    out << "code,species,natural_reproduction,max_length_cm,fry_length_cm,fingerling_length_cm,"
           "maturation_age,max_fry_per_ha,max_fingerlings_per_ha,max_adults_per_ha\n";
    for (const fennow_species_info& f : facts) {
      out << f.code << ',' << f.key << ',' << f.natural_reproduction << ',' << formatPrecise(f.max_length_cm) << ','
          << formatPrecise(f.fry_length_cm) << ',' << formatPrecise(f.fingerling_length_cm) << ',' << f.age_maturation
          << ',' << f.max_fry_density << ',' << f.max_fingerling_density << ',' << f.max_adult_density << '\n';
    }
    return;
  }
  // The heading, the units line and the species rows repeat the same column widths; a width
  // changed in one has to change in all three.
  out << formatted("%4s  %-15s  %10s  %5s  %10s  %8s  %8s  %15s  %10s  %s\n", "code", "species", "max length", "fry",
                   "fingerling", "maturity", "max fry", "max fingerlings", "max adults", "reproduction");
  out << formatted("%4s  %-15s  %10s  %5s  %10s  %8s  %8s  %15s  %10s\n", "", "", "cm", "cm", "cm", "age", "per ha",
                   "per ha", "per ha");
  for (const fennow_species_info& f : facts) {
    out << formatted("%4d  %-15s  %10s  %5s  %10s  %8d  %8d  %15d  %10d  %s\n", f.code, f.key,
                     formatValue(f.max_length_cm).c_str(), formatValue(f.fry_length_cm).c_str(),
                     formatValue(f.fingerling_length_cm).c_str(), f.age_maturation, f.max_fry_density,
                     f.max_fingerling_density, f.max_adult_density, f.natural_reproduction ? "natural" : "stocking only");
  }
}

// Code 0 stands for no species given and selects the whole catalogue; another code keeps the one
// entry that matches.
int speciesCommand(int code, const CsvChoice& csv) {
  std::vector<fennow_species_info> facts;
  for (const fennow_species_info& species : catalogueSpecies()) {
    if (code == 0 || species.code == code) facts.push_back(species);
  }
  return showTableOrCsv(csv, [&](std::ostream& out, bool asCsv) { printSpecies(facts, out, asCsv); }) ? 0 : kExitFailed;
}

// After "arguments were not expected": the options of the subcommand near a mistyped one.
void noteNearOptions(const CLI::App& app, int argc, char** argv) {
  const CLI::App* command = &app;
  // Goes down from the program to the innermost subcommand that was parsed, so a hint for a nested
  // command compares with that command's own options and not with its parent's. If no subcommand
  // was parsed, the program itself remains.
  for (const CLI::App* sub = &app; sub != nullptr;) {
    command = sub;
    const std::vector<const CLI::App*> parsed = sub->get_subcommands([](const CLI::App* c) { return c->parsed(); });
    sub = parsed.empty() ? nullptr : parsed.front();
  }
  std::vector<std::string> names;
  for (const CLI::Option* option : command->get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  for (int i = 1; i < argc; ++i) {
    // Cuts off a value joined by "=", so "--licence=5" is compared as "--licence". Without "="
    // find gives npos and the whole word stays.
    const std::string given = std::string(argv[i]).substr(0, std::string(argv[i]).find('='));
    // Values, short options and long options the command does know are passed over; only an
    // unknown long option can get a hint.
    if (!given.starts_with("--") || std::find(names.begin(), names.end(), given) != names.end()) continue;
    if (const std::string hint = didYouMean(given, names); !hint.empty()) {
      std::cerr << "fennow: " << given << " is not an option of `" << command->get_name() << "`" << hint << "\n";
    }
  }
}

}  // namespace

// Works in three stages: every subcommand binds its options to a local struct, the parse and the
// checks that span several options run inside one try block, and the parsed command is then
// carried out. CLI11 keeps references to the bound variables, so the structs have to be declared
// here, where they outlive the parse.
int main(int argc, char** argv) {
  CLI::App app{"fennow: sweeps of management options for a recreational lake fishery (size limits, bag "
               "limits, stocking),\nrun through the FennowModel library and shown as tables and charts.",
               "fennow"};
  // Exactly one subcommand has to be given, which is why the dispatch at the end can test them one
  // after the other.
  app.require_subcommand(1);
  // FENNOW_VERSION is joined with the text around it at compile time and must therefore be a
  // string literal; the interface number is asked from the linked library at run time.
  app.set_version_flag("--version", "fennow " FENNOW_VERSION " (engine interface " +
                                        std::to_string(fennow_engine_version()) + ")");
  app.footer("Run `fennow run --help` for the settings of a sweep.");

  SettingsOptions runOptions;
  CLI::App* run = app.add_subcommand(
      "run", "simulate a sweep (each level a 150-year simulation), write its result tables to output/ and "
             "show one of them");
  addSettingsOptions(*run, runOptions);
  addJobsOption(*run, runOptions.choice);
  RegulationOptions runLeverOptions;
  addLeverOptions(*run, runLeverOptions, 1);
  run->footer(settingsFooter());

  SettingsOptions readOptions;
  CLI::App* read = app.add_subcommand(
      "read", "show another result table of an earlier sweep without simulating again. The species, "
              "scenario type and licences (and, for the angler tables, the angler class) name the files: "
              "give the ones of the run; the other settings of a run play no part here");
  // No jobs option and no levers are added to read, as nothing is simulated.
  addSettingsOptions(*read, readOptions);
  read->footer(settingsFooter());

  // Stays 0 when no species is given, which speciesCommand takes as all of them.
  int speciesCode = 0;
  CsvChoice speciesCsv;
  CLI::App* species = app.add_subcommand(
      "species", "facts of one species or of all: maximum length, stocking lengths, age at maturation and "
                 "maximum stocking densities");
  // The transform turns a name into its code before CLI11 converts the text to int.
  species->add_option("species", speciesCode, "a species name or code; all species when left out")
      ->transform(speciesValidator())
      ->type_name("CODE|NAME");
  addCsvOption(*species, speciesCsv, "one row per species");

  ViewCommands viewCommands;
  addViewCommands(app, viewCommands);
  RegulationOptions gridLeverOptions;
  // The grid command is taken by its position, so a change in the order of viewCommands has to be
  // followed here. It is held by reference because its address is compared with the chosen view
  // later.
  ViewCommand& gridCommand = viewCommands[2];
  addLeverOptions(*gridCommand.command, gridLeverOptions, 2);

  EvaluateOptions evaluateOptions;
  CLI::App* evaluate = addEvaluateCommand(app, evaluateOptions);
  EnsembleOptions ensembleOptions;
  CLI::App* ensembleCommand = addEnsembleCommand(app, ensembleOptions);

  CheckOptions checkOptions;
  CLI::App* check = addCheckCommand(app, checkOptions);
  BatchOptions batchOptions;
  CLI::App* batch = addBatchCommands(app, batchOptions);

  fennow_web::ServeOptions serveOptions;
  CLI::App* serve = addServeCommand(app, serveOptions);

  ProfileOptions profileOptions;
  CLI::App* profile = addProfileCommands(app, profileOptions);

  ViewCommand* view = nullptr;
  try {
    app.parse(argc, argv);
    view = chosenView(viewCommands);
    // A grid of the user's levers is not a view of a scenario type's sweep.
    const bool userGrid = view == &gridCommand && leversGiven(gridLeverOptions);
    // The user's grid skips checkView, so its settings are applied and checked separately further
    // down.
    if (view != nullptr && !userGrid) checkView(*view);
    // One loop checks both commands that take levers: run needs exactly one, the grid exactly two.
    // It also refuses a --regulation that has no --lever to belong to.
    for (const auto& [command, levers, count] : {std::tuple{run, &runLeverOptions, std::size_t{1}},
                                                 std::tuple{gridCommand.command, &gridLeverOptions, std::size_t{2}}}) {
      if (!command->parsed()) continue;
      if (leversGiven(*levers) && levers->levers.size() != count) {
        // A ValidationError is one of CLI11's parse errors, so the checks made here end in the
        // same catch block, with the same status, as a mistake found by the parser.
        throw CLI::ValidationError("--lever: `" + command->get_name() + "` takes " +
                                   (count == 1 ? std::string("one --lever") : std::string("two --lever options")) +
                                   ", " + std::to_string(levers->levers.size()) + " were given");
      }
      if (!leversGiven(*levers) && !levers->texts.empty()) {
        throw CLI::ValidationError("--regulation: give it with --lever (for named regulations use `fennow evaluate`)");
      }
    }
    if (userGrid) {
      ViewOptions& options = gridCommand.options;
      // The given texts must be applied before crossCheck, which looks at the finished choice.
      if (const std::optional<std::string> problem = applyGivenSettings(options.settings, options.choice)) {
        throw CLI::ValidationError(*problem);
      }
      if (const std::optional<std::string> problem = crossCheck(options.choice)) throw CLI::ValidationError(*problem);
    }
    // `fennow species --csv pike`, as scripts wrote it while --csv took no file: the species, on standard output.
    if (species->parsed() && speciesCsv.toFile() && species->count("species") == 0) {
      std::string text = speciesCsv.path;
      // The validator rewrites its argument: on success "pike" has become the code as digits,
      // which stoi can read. If the text is no species it stays a file name.
      if (speciesValidator()(text).empty()) {
        speciesCode = std::stoi(text);
        speciesCsv.path = "-";
      }
    }
    // Comes after the rewrite above; otherwise a species name would be checked as an output file.
    if (species->parsed()) checkOutputFiles(speciesCsv, "");
    const CLI::App* chosen = run->parsed() ? run : read->parsed() ? read : nullptr;
    if (chosen != nullptr) {
      SettingsOptions& options = chosen == run ? runOptions : readOptions;
      if (const std::optional<std::string> problem = applyGivenSettings(options.settings, options.choice)) {
        throw CLI::ValidationError(*problem);
      }
      if (const std::optional<std::string> problem = crossCheck(options.choice)) {
        throw CLI::ValidationError(*problem);
      }
      // Found out before the sweep, not after it.
      checkOutputFiles(options.csv, options.plotPath);
    }
  } catch (const CLI::ParseError& error) {
    // The request for help or the version also arrives here as a ParseError, but with exit code 0,
    // and goes on to app.exit, which prints it.
    if (error.get_exit_code() != 0 && app.get_subcommands().empty()) {
      // No subcommand was recognised: name the ones there are.
      std::string names;
      for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        names += (names.empty() ? "" : ", ") + command->get_name();
      }
      // A first word without a dash was meant as a subcommand and gets a hint. For an option or an
      // empty command line the parser's own message is used.
      if (argc > 1 && argv[1][0] != '-') {
        std::vector<std::string> commands;
        for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
          commands.push_back(command->get_name());
        }
        std::cerr << "fennow: '" << argv[1] << "' is not a subcommand" << didYouMean(argv[1], commands)
                  << "; the subcommands are: " << names << "\n";
      } else {
        std::cerr << error.what() << "; the subcommands are: " << names << "\n";
      }
      std::cerr << "Run with --help for more information.\n";
      return kExitUsage;
    }
    // The hints are printed before app.exit writes the parser's message.
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) noteNearOptions(app, argc, argv);
    const int code = app.exit(error);
    return code == 0 ? 0 : kExitUsage;
  }

  // Has to come before the general view test, since the grid is itself a view and would otherwise
  // run as the scenario type's sweep.
  if (view == &gridCommand && leversGiven(gridLeverOptions)) {
    const ViewOptions& options = gridCommand.options;
    return runLevers(options.choice, gridLeverOptions, options.plotPath, options.csv, options.variable);
  }
  if (view != nullptr) return runView(*view);
  if (evaluate->parsed()) return runEvaluate(evaluateOptions);
  if (ensembleCommand->parsed()) return runEnsemble(ensembleOptions);
  // The same order for run: with a lever it goes to runLevers, and only without one to runCommand.
  if (run->parsed() && leversGiven(runLeverOptions)) {
    return runLevers(runOptions.choice, runLeverOptions, runOptions.plotPath, runOptions.csv, "");
  }
  if (run->parsed()) return runCommand(runOptions);
  if (read->parsed()) return readCommand(readOptions);
  if (serve->parsed()) return fennow_web::serve(serveOptions);
  if (check->parsed()) return checkCommand(checkOptions, kExitUsage);
  if (batch->parsed()) return batchCommand(batchOptions);
  if (profile->parsed()) return profileCommand(profileOptions);
  // Species is the command left when none of the tests above matched.
  return speciesCommand(speciesCode, speciesCsv);
}
