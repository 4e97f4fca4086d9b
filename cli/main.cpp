// fennow: the command-line host of the lake-fishery model. Runs a sweep through the library's C
// calls, follows it on standard error, and shows one result table as text, CSV or an SVG chart.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

#include "fennow/FennowModel.h"
#include "library_run.h"
#include "options.h"
#include "results.h"
#include "serve.h"
#include "settings.h"
#include "view_commands.h"
#include "views.h"

namespace {

using namespace fennow_cli;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

std::string lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

// The settings that decide the names of the result files, in words, for messages.
std::string fileSettingsWords(const RunChoice& choice) {
  const SpeciesChoice* species = findSpeciesByCode(choice.speciesCode);
  std::string words = "--species " + std::string(species != nullptr ? species->key : "?") + " --scenario-type " +
                      std::to_string(choice.scenarioType) + " --licences " + formatValue(choice.licenceDensity);
  const VariableChoice* variable = findVariable(choice.outputVariable);
  if (variable != nullptr && variable->perAnglerClass) {
    words += choice.classMix ? " --class-mix ..." : "";
    words += " --angler-class " + lower(kClassNames[static_cast<std::size_t>(choice.anglerClassIndex)]);
  }
  return words;
}

// Shows the loaded series as asked: table or CSV on standard output, and the chart.
int presentResults(const SettingsOptions& options) {
  const ResultSet results = collectResults(options.choice);
  if (options.csv) {
    printCsv(results, std::cout);
  } else {
    printTable(results, std::cout);
  }
  std::cout.flush();
  if (!options.plotPath.empty()) {
    if (!chart::writeSvg(resultsPage(results), options.plotPath)) {
      std::cerr << "fennow: cannot write the chart " << options.plotPath << "\n";
      return kExitFailed;
    }
    std::cerr << "fennow: chart written to " << options.plotPath << "\n";
  }
  return 0;
}

void noteClassShares(const RunChoice& choice) {
  if (!choice.classMix) return;
  const int total = choice.classPercent[0] + choice.classPercent[1] + choice.classPercent[2];
  if (total != 100) std::cerr << "fennow: note: the angler class shares add up to " << total << " %\n";
}

int runCommand(const SettingsOptions& options) {
  const RunChoice& choice = options.choice;
  std::error_code error;
  std::filesystem::create_directories(std::string(kOutputDirectory), error);
  if (error || !std::filesystem::is_directory(std::string(kOutputDirectory))) {
    std::cerr << "fennow: cannot create the result directory " << kOutputDirectory << ": " << error.message() << "\n";
    return kExitFailed;
  }
  noteClassShares(choice);
  sendSettings(choice);
  const RunOutcome outcome = runLibrary(true, sweepPlan(choice.scenarioType).levelSimulations(), options.verbose);
  if (outcome.returned != 0) {
    if (!outcome.sweepStarted) {
      std::cerr << "fennow: the library did not run the sweep: it rejected a setting (named on the line above)\n";
    } else {
      std::cerr << "fennow: the sweep ran, but its result table " << resultTablePath(choice)
                << " could not be read\n";
    }
    return kExitFailed;
  }
  const int status = presentResults(options);
  std::cerr << "fennow: result tables in " << kOutputDirectory << "/, named "
            << findSpeciesByCode(choice.speciesCode)->fileName << "_final_output_*"
            << resultSuffix(choice.scenarioType, choice.licenceDensity) << "*.txt\n";
  return status;
}

int readCommand(const SettingsOptions& options) {
  const RunChoice& choice = options.choice;
  sendSettings(choice);
  const RunOutcome outcome = runLibrary(false, 0, options.verbose);
  if (outcome.returned != 0) {
    std::cerr << "fennow: no result table " << resultTablePath(choice) << " to read: run `fennow run "
              << fileSettingsWords(choice) << "` first\n";
    return kExitFailed;
  }
  return presentResults(options);
}

int speciesCommand(int code, bool csv) {
  struct Facts {
    const SpeciesChoice* species;
    double maxLength, fryLength, fingerlingLength;
    int maturation, maxFry, maxFingerlings, maxAdults;
  };
  std::vector<Facts> facts;
  for (const SpeciesChoice& species : speciesChoices()) {
    if (code != 0 && species.code != code) continue;
    RunChoice choice;
    choice.speciesCode = species.code;
    sendSettings(choice);  // the getters read the stored species code
    facts.push_back({&species, getLength(0), getLength(1), getLength(2), getAgeMaturation(species.code),
                     getMaxDensity(0), getMaxDensity(1), getMaxDensity(2)});
  }
  if (csv) {
    std::cout << "code,species,natural_reproduction,max_length_cm,fry_length_cm,fingerling_length_cm,"
                 "maturation_age,max_fry_per_ha,max_fingerlings_per_ha,max_adults_per_ha\n";
    for (const Facts& f : facts) {
      std::cout << f.species->code << ',' << f.species->key << ',' << (f.species->code > 10 ? 0 : 1) << ','
                << formatPrecise(f.maxLength) << ',' << formatPrecise(f.fryLength) << ','
                << formatPrecise(f.fingerlingLength) << ',' << f.maturation << ',' << f.maxFry << ','
                << f.maxFingerlings << ',' << f.maxAdults << '\n';
    }
    return 0;
  }
  std::printf("%4s  %-15s  %10s  %5s  %10s  %8s  %8s  %15s  %10s  %s\n", "code", "species", "max length", "fry",
              "fingerling", "maturity", "max fry", "max fingerlings", "max adults", "reproduction");
  std::printf("%4s  %-15s  %10s  %5s  %10s  %8s  %8s  %15s  %10s\n", "", "", "cm", "cm", "cm", "age", "per ha",
              "per ha", "per ha");
  for (const Facts& f : facts) {
    std::printf("%4d  %-15s  %10s  %5s  %10s  %8d  %8d  %15d  %10d  %s\n", f.species->code,
                std::string(f.species->key).c_str(), formatValue(f.maxLength).c_str(),
                formatValue(f.fryLength).c_str(), formatValue(f.fingerlingLength).c_str(), f.maturation, f.maxFry,
                f.maxFingerlings, f.maxAdults, f.species->code > 10 ? "stocking only" : "natural");
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"fennow: sweeps of management options for a recreational lake fishery (size limits, bag "
               "limits, stocking),\nrun through the FennowModel library and shown as tables and charts.",
               "fennow"};
  app.require_subcommand(1);
  app.footer("Run `fennow run --help` for the settings of a sweep.");

  SettingsOptions runOptions;
  CLI::App* run = app.add_subcommand(
      "run", "simulate a sweep (each level a 150-year simulation), write its result tables to output/ and "
             "show one of them");
  addSettingsOptions(*run, runOptions);
  run->footer(settingsFooter());

  SettingsOptions readOptions;
  CLI::App* read = app.add_subcommand(
      "read", "show another result table of an earlier sweep without simulating again. The species, "
              "scenario type and licences (and, for the angler tables, the angler class) name the files: "
              "give the ones of the run; the other settings of a run play no part here");
  addSettingsOptions(*read, readOptions);
  read->footer(settingsFooter());

  int speciesCode = 0;
  bool speciesCsv = false;
  CLI::App* species = app.add_subcommand(
      "species", "facts of one species or of all: maximum length, stocking lengths, age at maturation and "
                 "maximum stocking densities");
  species->add_option("species", speciesCode, "a species name or code; all species when left out")
      ->transform(speciesValidator())
      ->type_name("CODE|NAME");
  species->add_flag("--csv", speciesCsv, "print comma-separated values instead of the table");

  ViewCommands viewCommands;
  addViewCommands(app, viewCommands);

  ServeOptions serveOptions;
  CLI::App* serve = addServeCommand(app, serveOptions);

  ViewCommand* view = nullptr;
  try {
    app.parse(argc, argv);
    view = chosenView(viewCommands);
    if (view != nullptr) checkView(*view);
    for (SettingsOptions* options : {&runOptions, &readOptions}) {
      if (options->classMix.size() == 3) {
        options->choice.classMix = true;
        for (std::size_t i = 0; i < 3; ++i) options->choice.classPercent[i] = options->classMix[i];
      }
    }
    const CLI::App* chosen = run->parsed() ? run : read->parsed() ? read : nullptr;
    if (chosen != nullptr) {
      const SettingsOptions& options = chosen == run ? runOptions : readOptions;
      if (const std::optional<std::string> problem = crossCheck(options.choice)) {
        throw CLI::ValidationError(*problem);
      }
      // Found out before the sweep, not after it.
      const std::filesystem::path chartFolder = std::filesystem::path(options.plotPath).parent_path();
      if (!chartFolder.empty() && !std::filesystem::is_directory(chartFolder)) {
        throw CLI::ValidationError("--plot: there is no directory " + chartFolder.string() + " for the chart");
      }
    }
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : kExitUsage;
  }

  if (view != nullptr) return runView(*view);
  if (run->parsed()) return runCommand(runOptions);
  if (read->parsed()) return readCommand(readOptions);
  if (serve->parsed()) return serveCommand(serveOptions);
  return speciesCommand(speciesCode, speciesCsv);
}
