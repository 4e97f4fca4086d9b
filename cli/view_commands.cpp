/*
 * Implements four commands that run a sweep and show it as a table, CSV or chart, from their
 * option definitions to their exit status. addViewCommands binds the options to the entries of one
 * array, chosenView finds the entry whose command was parsed, checkView completes and tests its
 * options, and runView runs the sweep and hands engine and shape to the matching view. checkView
 * has to come before runView: the views dereference resolved labels and index scenarios without
 * testing them again. Each view writes its text first, then the optional chart, and returns 1 when
 * either failed.
 */
#include "view_commands.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

#include "fennow/engine.h"
#include "interrupt.h"
#include "options.h"
#include "sweep_run.h"
#include "text_table.h"
#include "view_data.h"
#include "views.h"

#if defined(_WIN32)
#include <io.h>
#define FENNOW_ISATTY _isatty
#define FENNOW_FILENO _fileno
#else
#include <unistd.h>
#define FENNOW_ISATTY isatty
#define FENNOW_FILENO fileno
#endif

namespace fennow_cli {
namespace {

constexpr int kExitFailed = 1;

using EngineHandle = Engine;

// ---- Settings and the catalogue before the sweep -------------------------------------------------

// The class names of the angler groups the sweep will have, in group order.
std::vector<std::string> classesInUse(const RunChoice& choice) {
  if (choice.classMix) return mixedClassNames();
  return {className(choice.anglerClassIndex)};
}

struct CatalogueVariable {
  std::string label;
  bool perAnglerClass;
};

// Asks the engine for its lists instead of keeping one here, so the accepted labels follow the
// engine. An entry whose lookup does not return FENNOW_OK is left out without a message. The
// reference indicators join only the table labels, never the trajectory columns, and take no class
// name.
std::vector<CatalogueVariable> catalogueVariables(bool trajectory) {
  std::vector<CatalogueVariable> variables;
  const int32_t count = trajectory ? fennow_trajectory_variable_count() : fennow_variable_count();
  for (int32_t i = 0; i < count; ++i) {
    fennow_variable_info info{};
    const int code = trajectory ? fennow_trajectory_variable(i, &info) : fennow_variable(i, &info);
    if (code == FENNOW_OK) variables.push_back({info.label, info.per_angler_class != 0});
  }
  // The reference indicators of every level (B/B0, E/E0, ...) stand beside the final output tables.
  for (int32_t i = 0; !trajectory && i < fennow_indicator_count(); ++i) {
    fennow_variable_info info{};
    if (fennow_indicator(i, &info) == FENNOW_OK) variables.push_back({info.label, false});
  }
  return variables;
}

// Whether the sweep of `choice` will have a table (or trajectory column) called `label`: a variable's
// label, for an angler variable alone or followed by the class name of a group in use.
std::optional<std::string> labelProblem(const std::string& option, const std::string& label, const RunChoice& choice,
                                        bool trajectory) {
  const std::vector<std::string> classes = classesInUse(choice);
  // Both lists grow during the search and are used only when it finds nothing. accepted holds the
  // plain labels, so the message stays readable; names also holds the labels with a class name
  // added, so that didYouMean can suggest those spellings.
  std::string accepted;
  std::vector<std::string> names;
  for (const CatalogueVariable& v : catalogueVariables(trajectory)) {
    if (v.label == label) return std::nullopt;
    accepted += (accepted.empty() ? "" : ", ") + v.label;
    names.push_back(v.label);
    if (!v.perAnglerClass) continue;
    for (const std::string& c : classes) {
      // For example WTP and Class2 make WTPClass2. Classes outside this sweep are not tried, so
      // such a label ends in the message below.
      if (v.label + c == label) return std::nullopt;
      names.push_back(v.label + c);
    }
  }
  std::string classWords;
  for (const std::string& c : classes) classWords += (classWords.empty() ? "" : ", ") + c;
  return option + ": '" + label + "' is not " + (trajectory ? "a trajectory variable" : "an output variable") +
         " of this sweep" + didYouMean(label, names) + "; accepted values: " + accepted + " (an angler variable alone, or followed by the class " +
         "name of a group in use: " + classWords + ")";
}

fennow_plan_info planOf(int scenarioType) {
  fennow_plan_info plan{};
  fennow_plan(scenarioType, &plan);
  return plan;
}

// ---- Running the sweep -------------------------------------------------------------------------

bool stderrIsTerminal() { return FENNOW_ISATTY(FENNOW_FILENO(stderr)) != 0; }

// State of the progress output during one run. lastShown is -1 until a count has been drawn, so a
// first report of 0 still counts as new. The start time is taken when the object is created, so it
// belongs right before the run.
struct ProgressLine {
  bool terminal = stderrIsTerminal();
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  int32_t lastShown = -1;
};

// On a terminal one line is redrawn through the carriage return, and a repeated count is skipped.
// Elsewhere only a report with done at 0 writes a line, so a log is not filled with counts.
int showProgress(void* user, int32_t done, int32_t total) {
  auto& line = *static_cast<ProgressLine*>(user);
  if (done == 0 && !line.terminal) std::cerr << "fennow: running " << total << " level simulations\n" << std::flush;
  if (line.terminal && done != line.lastShown) {
    std::cerr << "\rfennow: " << done << " of " << total << " level simulations" << std::flush;
    line.lastShown = done;
  }
  return 0;
}

// Runs the sweep in memory (and into the output directory, when given). nullptr after a failure,
// which it has reported; interrupted is the signal (Ctrl-C, SIGTERM, SIGHUP) that stopped it, or 0.
EngineHandle runSweep(const ViewOptions& options, bool trajectories, int& interrupted) {
  const char* directory = options.outputDirectory.empty() ? nullptr : options.outputDirectory.c_str();
  if (directory != nullptr) {
    std::error_code error;
    std::filesystem::create_directories(options.outputDirectory, error);
    if (error || !std::filesystem::is_directory(options.outputDirectory)) {
      std::cerr << "fennow: cannot create the result directory " << options.outputDirectory << ": "
                << error.message() << "\n";
      return nullptr;
    }
  }
  EngineHandle engine(fennow_engine_new(directory));
  if (!engine) {
    std::cerr << "fennow: out of memory\n";
    return nullptr;
  }
  // The engine is given the address of progress, so the object must outlive the run; as a local of
  // this function it lasts until after the closing messages.
  ProgressLine progress;
  fennow_engine_set_progress(engine.get(), showProgress, &progress);
  fennow_engine_set_notice(engine.get(), printNotice, nullptr);
  const fennow_settings settings = engineSettings(options.choice, trajectories);
  int code = FENNOW_E_INTERNAL;
  {
    // The guard ties interrupts to this engine for the length of the block. Its signal has to be
    // read before the block ends, because the guard is gone afterwards.
    const CancelOnInterrupt cancelOnInterrupt(engine.get());
    code = fennow_engine_run(engine.get(), &settings);
    interrupted = cancelOnInterrupt.signal();
  }
  int32_t done = 0;
  int32_t total = 0;
  fennow_engine_progress(engine.get(), &done, &total);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.start).count();
  // Ends the redrawn line, so the next message does not continue it; nothing is needed when no
  // count was drawn.
  if (progress.terminal && progress.lastShown >= 0) std::cerr << "\n";
  // Tested before the result code, because a signal can arrive just as the sweep completes: the
  // code is then FENNOW_OK, yet the run still counts as interrupted and no view is shown. The
  // words about the directory depend on the code for the same reason.
  if (interrupted != 0) {
    std::cerr << "fennow: " << interruptedWords(interrupted) << ": "
              << (code == FENNOW_OK ? std::string("the sweep had just ended") : fennow_engine_error(engine.get()));
    if (directory != nullptr) {
      std::cerr << (code == FENNOW_OK ? "; its result files are in " : "; the result files in ")
                << options.outputDirectory << (code == FENNOW_OK ? "" : " are those from before it");
    }
    std::cerr << "\n";
    return nullptr;
  }
  if (code != FENNOW_OK) {
    std::cerr << "fennow: the sweep did not run: " << fennow_engine_error(engine.get()) << "\n";
    return nullptr;
  }
  char time[32];
  std::snprintf(time, sizeof time, "%.1f s", seconds);
  std::cerr << "fennow: " << done << " of " << total << " level simulations done in " << time << "\n";
  if (directory != nullptr) std::cerr << "fennow: result files in " << options.outputDirectory << "\n";
  return engine;
}

// ---- Text output ---------------------------------------------------------------------------------

// A number in a table: as `fennow run` prints it, with a negative zero shown as 0.
std::string cellText(double value) { return value == 0.0 ? "0" : formatValue(value); }

std::string percentText(double percent) {
  // Not-a-number stands for a missing value. The plus in the format keeps the sign on rises as
  // well: 12.5 becomes +12.5%, and -3 becomes -3.0%.
  if (std::isnan(percent)) return "n/a";
  char text[32];
  std::snprintf(text, sizeof text, "%+.1f%%", percent);
  return text;
}

// Whether a change from the status quo says something in percent: not from 0, not across a change of
// sign, and not at ten thousand percent or more (a status quo near 0).
bool percentSaysSomething(double value, double reference, double percent) {
  if (reference == 0.0 || std::isnan(percent)) return false;
  // A value of exactly 0 is exempt from the sign test: a fall from 5 to 0 is a plain -100 %, and
  // for a negative reference the sign bit of 0 would otherwise look like a change of sign.
  if (value != 0.0 && std::signbit(value) != std::signbit(reference)) return false;
  return std::abs(percent) < 1e4;
}

// The change of a level from the status quo: in percent ("+12.5%") where that says something, else
// the absolute difference without a percent sign ("+0.0836").
std::string changeText(double value, double reference, double percent) {
  if (std::isnan(value) || std::isnan(reference)) return "n/a";
  if (percentSaysSomething(value, reference, percent)) return percentText(percent);
  // Going from -1 to 2 changes the sign, so the difference 3 is shown with a plus. A fall brings
  // its own minus from cellText, and 0 against 0 prints as 0 without a sign.
  const double difference = value - reference;
  return (difference > 0.0 ? "+" : "") + cellText(difference);
}

std::string headingOf(const views::SweepShape& shape, int s, int r) {
  std::string heading = scenarioTitle(shape, s);
  const std::string repetition = repetitionWords(shape, s, r);
  if (!repetition.empty()) heading += ", repetition " + std::to_string(r) + ": " + repetition;
  return heading;
}

std::string leverColumnTitle(const views::ScenarioShape& scenario) { return scenario.lever.column_label; }

// The CSV fields that place a row: scenario, repetition, level (each from 0), lever, lever value, axis, axis value.
std::string placeFields(const views::SweepShape& shape, int s, int r, int k) {
  const views::ScenarioShape& sc = shape.scenarios[static_cast<std::size_t>(s)];
  // An empty axis name marks a scenario without a repeated setting. Its name and value fields stay
  // empty but keep their commas, so a row has seven fields either way: scenario 0, repetition 0,
  // level 3 starts with 0,0,3 and ends with two commas.
  const bool axis = sc.axis.name[0] != '\0';
  return std::to_string(s) + "," + std::to_string(r) + "," + std::to_string(k) + "," + sc.lever.name + "," +
         views::csvNumber(sc.leverValues[static_cast<std::size_t>(k)]) + "," + sc.axis.name + "," +
         (axis ? views::csvNumber(sc.axis.values[r]) : "");
}

// These seven names must stay in the order in which placeFields writes its fields; the views add
// their own columns behind them.
constexpr const char* kPlaceHeader = "scenario,repetition,level,lever,lever_value,axis,axis_value";

// A negative index selects all scenarios in order, and an index past the end selects none;
// checkView has refused the latter before a view runs.
std::vector<int> chosenScenarios(const views::SweepShape& shape, int scenario) {
  std::vector<int> chosen;
  for (int s = 0; s < static_cast<int>(shape.scenarios.size()); ++s) {
    if (scenario < 0 || s == scenario) chosen.push_back(s);
  }
  return chosen;
}

ViewContext contextOf(const RunChoice& choice) {
  ViewContext context;
  context.species = speciesName(choice);
  context.settings = "scenario type " + std::to_string(choice.scenarioType) + ", " +
                     formatValue(choice.licenceDensity) + " licences per ha, ";
  if (choice.classMix) {
    const std::vector<std::string> classes = mixedClassNames();
    context.settings += "anglers";
    // The first class follows the word anglers after a space, later ones after a comma, as in:
    // anglers A 30 %, B 70 %. The loop stops at the shorter of the two lists, so neither is read
    // past its end.
    for (std::size_t g = 0; g < classes.size() && g < choice.classPercent.size(); ++g) {
      context.settings += (g == 0 ? " " : ", ") + classes[g] + " " + std::to_string(choice.classPercent[g]) + " %";
    }
  } else {
    context.settings += className(choice.anglerClassIndex) + " anglers";
  }
  if (withoutReproduction(choice)) context.settings += ", no natural reproduction";
  return context;
}

// ---- The four views ------------------------------------------------------------------------------

int trajectoryView(const ViewOptions& options, const fennow_engine* engine, const views::SweepShape& shape) {
  // No test for an empty result: checkView has already refused labels that the sweep does not
  // have.
  const std::string label = *views::resolveTrajectoryLabel(shape, options.variable);
  // The table and the chart show one scenario, so a negative index means the first one here,
  // whereas chosenScenarios reads it as all of them.
  const int scenario = std::max(options.scenario, 0);
  // The CSV holds every trajectory of the sweep; the table a few years of the chosen scenario.
  const bool csvWritten = showTableOrCsv(options.csv, [&](std::ostream& out, bool csv) {
    if (csv) {
      if (!views::writeTrajectoryCsv(engine, shape, out)) std::cerr << "fennow: the engine kept no trajectories\n";
      return;
    }
    // Years of the table, counted from 1: 100 is the last one without anglers and 101 the first
    // with them, and the years that follow lie closer together than those before.
    constexpr std::array<int, 8> kYears{1, 50, 100, 101, 105, 110, 125, 150};
    out << contextOf(options.choice).species << ": " << variableTitle(label) << " year by year\n"
        << contextOf(options.choice).settings << "\n";
    for (int r = 0; r < shape.repetitions; ++r) {
      const views::ScenarioShape& sc = shape.scenarios[static_cast<std::size_t>(scenario)];
      out << "\n" << headingOf(shape, scenario, r) << "\n";
      std::vector<std::string> titles{"level", leverColumnTitle(sc)};
      for (const int year : kYears) titles.push_back("year " + std::to_string(year));
      TextTable table(titles);
      for (int k = 0; k < views::kLevelCount; ++k) {
        const std::vector<double> values = views::trajectoryValues(engine, scenario, r, k, label);
        std::vector<std::string> row{std::to_string(k), cellText(sc.leverValues[static_cast<std::size_t>(k)])};
        // Year 101 is element 100, since the values start with year 1; the values must therefore
        // reach at least year 150.
        for (const int year : kYears) row.push_back(cellText(values[static_cast<std::size_t>(year - 1)]));
        table.add(row);
      }
      table.print(out);
    }
    out << "\nYears 1-100 are the burn-in without anglers; the anglers arrive in year 101. "
           "\"-\": not computed in that year.\n";
  });
  // Runs whether or not the text was written, so one failure does not cost the user the other
  // output. An empty path means that no chart was asked for and counts as success.
  const bool chartWritten =
      options.plotPath.empty() ||
      writeChart(trajectoryPage(engine, shape, contextOf(options.choice), label, scenario), options.plotPath);
  return csvWritten && chartWritten ? 0 : kExitFailed;
}

// Pairs two variables level by level: element k of xs and element k of ys belong to the same
// scenario, repetition and level, and together make one row.
int tradeoffView(const ViewOptions& options, const fennow_engine* engine, const views::SweepShape& shape) {
  const std::string x = *views::resolveTableLabel(engine, shape, options.xLabel);
  const std::string y = *views::resolveTableLabel(engine, shape, options.yLabel);
  const int scenario = options.scenario;
  const bool csvWritten = showTableOrCsv(options.csv, [&](std::ostream& out, bool csv) {
    if (csv) {
      out << kPlaceHeader << ",status_quo," << x << "," << y << "\n";
    } else {
      out << contextOf(options.choice).species << ": " << y << " against " << x << "\n"
          << contextOf(options.choice).settings << "\n";
    }
    for (const int s : chosenScenarios(shape, scenario)) {
      const views::ScenarioShape& sc = shape.scenarios[static_cast<std::size_t>(s)];
      for (int r = 0; r < shape.repetitions; ++r) {
        const views::LevelArray xs = views::levelValues(engine, x, s, r);
        const views::LevelArray ys = views::levelValues(engine, y, s, r);
        if (csv) {
          for (int k = 0; k < views::kLevelCount; ++k) {
            const auto i = static_cast<std::size_t>(k);
            out << placeFields(shape, s, r, k) << "," << (k == options.statusQuo ? 1 : 0) << ","
                << views::csvNumber(xs[i]) << "," << views::csvNumber(ys[i]) << "\n";
          }
          continue;
        }
        out << "\n" << headingOf(shape, s, r) << "\n";
        TextTable table({"level", leverColumnTitle(sc), x, y});
        for (int k = 0; k < views::kLevelCount; ++k) {
          const auto i = static_cast<std::size_t>(k);
          // The star or a blank follows the level number because the column is aligned to the
          // right: without the blank, 5 would stand under the star of 4* and not under its digit.
          table.add({std::to_string(k) + (k == options.statusQuo ? "*" : " "), cellText(sc.leverValues[i]),
                     cellText(xs[i]), cellText(ys[i])});
        }
        table.print(out);
      }
    }
    if (!csv) out << "\n* status quo\n";
  });
  const bool chartWritten =
      options.plotPath.empty() ||
      writeChart(tradeoffPage(engine, shape, contextOf(options.choice), x, y, scenario, options.statusQuo),
                 options.plotPath);
  return csvWritten && chartWritten ? 0 : kExitFailed;
}

// The CSV has one row per level, like the one of tradeoffView, while the table is turned: a row
// per repetition and a column per level. That suits scenario types with repetitions, which
// checkView requires for this view.
int gridView(const ViewOptions& options, const fennow_engine* engine, const views::SweepShape& shape) {
  const std::string label = *views::resolveTableLabel(engine, shape, options.variable);
  const int scenario = options.scenario;
  const bool csvWritten = showTableOrCsv(options.csv, [&](std::ostream& out, bool csv) {
    if (csv) {
      out << kPlaceHeader << "," << label << "\n";
    } else {
      out << contextOf(options.choice).species << ": " << variableTitle(label) << " by level and repetition\n"
          << contextOf(options.choice).settings << "\n";
    }
    for (const int s : chosenScenarios(shape, scenario)) {
      const views::ScenarioShape& sc = shape.scenarios[static_cast<std::size_t>(s)];
      if (csv) {
        for (int r = 0; r < shape.repetitions; ++r) {
          const views::LevelArray values = views::levelValues(engine, label, s, r);
          for (int k = 0; k < views::kLevelCount; ++k) {
            out << placeFields(shape, s, r, k) << "," << views::csvNumber(values[static_cast<std::size_t>(k)]) << "\n";
          }
        }
        continue;
      }
      out << "\n" << scenarioTitle(shape, s) << "; rows: " << sc.axis.name << " (" << sc.axisUnit
          << "), columns: " << leverColumnTitle(sc) << "\n";
      std::vector<std::string> titles{std::string(sc.axis.name) + " \\ level"};
      for (int k = 0; k < views::kLevelCount; ++k) titles.push_back(std::to_string(k));
      TextTable table(titles);
      // The titles carry the level numbers, so the lever values take the first row of the table;
      // its first cell holds the lever's column title instead of an axis value.
      std::vector<std::string> levers{leverColumnTitle(sc)};
      for (int k = 0; k < views::kLevelCount; ++k) levers.push_back(cellText(sc.leverValues[static_cast<std::size_t>(k)]));
      table.add(levers);
      for (int r = 0; r < shape.repetitions; ++r) {
        const views::LevelArray values = views::levelValues(engine, label, s, r);
        std::vector<std::string> row{cellText(sc.axis.values[r])};
        for (const double v : values) row.push_back(cellText(v));
        table.add(row);
      }
      table.print(out);
    }
  });
  const bool chartWritten =
      options.plotPath.empty() ||
      writeChart(gridPage(engine, shape, contextOf(options.choice), label, scenario), options.plotPath);
  return csvWritten && chartWritten ? 0 : kExitFailed;
}

int compareView(const ViewOptions& options, const fennow_engine* engine, const views::SweepShape& shape) {
  std::vector<std::string> labels;
  // Without --variables the default list depends on the sweep's angler classes; given names are
  // resolved one by one and keep the order in which they were typed.
  if (options.variables.empty()) {
    labels = views::defaultComparisonLabels(shape.anglerClasses);
  } else {
    for (const std::string& v : options.variables) labels.push_back(*views::resolveTableLabel(engine, shape, v));
  }
  // Computed once, before any output, so that the CSV, the table and the chart show the same
  // differences.
  const std::vector<views::ComparisonBlock> blocks =
      views::compareSweep(engine, shape, labels, options.statusQuo, options.scenario);
  const auto statusQuo = static_cast<std::size_t>(options.statusQuo);
  const bool csvWritten = showTableOrCsv(options.csv, [&](std::ostream& out, bool csv) {
    if (csv) {
      out << kPlaceHeader << ",variable,value,status_quo_value,percent_difference\n";
      for (const views::ComparisonBlock& block : blocks) {
        // One row per variable and level, repeating the status quo's value in each. The percentage
        // is written as it is here, while the table goes through changeText and may switch to an
        // absolute difference.
        for (const views::ComparedVariable& v : block.variables) {
          for (int k = 0; k < views::kLevelCount; ++k) {
            const auto i = static_cast<std::size_t>(k);
            out << placeFields(shape, block.scenario, block.repetition, k) << "," << v.label << ","
                << views::csvNumber(v.values[i]) << "," << views::csvNumber(v.values[statusQuo]) << ","
                << views::csvNumber(v.percent[i]) << "\n";
          }
        }
      }
      return;
    }
    out << contextOf(options.choice).species << ": each level against the status quo, level " << options.statusQuo
        << "\n"
        << contextOf(options.choice).settings << "\n";
    for (const views::ComparisonBlock& block : blocks) {
      const views::ScenarioShape& sc = shape.scenarios[static_cast<std::size_t>(block.scenario)];
      out << "\n" << headingOf(shape, block.scenario, block.repetition) << "\n";
      std::vector<std::string> titles{"level", leverColumnTitle(sc)};
      for (const views::ComparedVariable& v : block.variables) {
        titles.push_back(v.label);
        titles.push_back("change");
      }
      TextTable table(titles);
      for (int k = 0; k < views::kLevelCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        std::vector<std::string> row{std::to_string(k) + (k == options.statusQuo ? "*" : " "),
                                     cellText(sc.leverValues[i])};
        for (const views::ComparedVariable& v : block.variables) {
          row.push_back(cellText(v.values[i]));
          // The status quo compared with itself would say nothing, so its cell stays empty; the
          // cell itself must be there to keep the columns in line.
          row.push_back(k == options.statusQuo ? "" : changeText(v.values[i], v.values[statusQuo], v.percent[i]));
        }
        table.add(row);
      }
      table.print(out);
    }
    out << "\n* status quo. change: the difference from the status quo in percent of its size (with %; a rise "
           "is positive also from a negative status quo), or the absolute difference (without %) where a "
           "percentage says nothing: the status quo is 0, the sign changes, or the change is 10,000 % or "
           "more; n/a where a value is missing.\n";
  });
  const bool chartWritten =
      options.plotPath.empty() ||
      writeChart(levelComparisonPage(shape, contextOf(options.choice), blocks, options.statusQuo), options.plotPath);
  return csvWritten && chartWritten ? 0 : kExitFailed;
}

// ---- Options -------------------------------------------------------------------------------------

CLI::Validator levelValidator() { return integerRange(0, kLevels - 1, "a level"); }

// The command's options write into references to these fields, so options must stay at the same
// address until parsing has ended.
void addCommon(CLI::App& command, ViewOptions& options) {
  addSweepOptions(command, options.choice, options.settings);
  command.add_option("--output-dir", options.outputDirectory,
                     "also write the sweep's result files (as `fennow run` does) into this directory, created "
                     "when missing; without it nothing is written but what is asked for")
      ->type_name("DIR");
}

// --scenario-index, and --scenario, its older spelling that counts from 1 (kept for scripts).
void addScenario(CLI::App& command, ViewOptions& options, const std::string& what) {
  // The two spellings fill separate fields, so that checkView can tell which one was given and
  // join them. The upper limit here comes from mostScenarios and not from one type, as the type is
  // still unknown; checkView later tests against the chosen type.
  command.add_option("--scenario-index", options.scenario, what + "; an index: the first scenario is 0")
      ->check(integerRange(0, mostScenarios() - 1, "a scenario index"))
      ->type_name("INDEX");
  command.add_option("--scenario", options.scenarioNumber,
                     "the older spelling of --scenario-index, counting from 1: --scenario N is --scenario-index N-1")
      ->check(integerRange(1, mostScenarios(), "a scenario number counted from 1"))
      ->type_name("N");
}

void addStatusQuo(CLI::App& command, ViewOptions& options) {
  // The default text only appears in the help; the level used without the option is the one
  // already in options.
  command.add_option("--status-quo", options.statusQuo, "the level that stands for the status quo, 0 to " + std::to_string(kLevels - 1))
      ->check(levelValidator())
      ->type_name("LEVEL")
      ->default_str("0");
}

// The scenario types in words, from the catalogue.
std::string scenarioTypesText() {
  std::string text = "Scenario types (--scenario-type):\n";
  for (int32_t type = 0; type < fennow_scenario_type_count(); ++type) {
    fennow_plan_info plan{};
    if (fennow_plan(type, &plan) == FENNOW_OK) text += "  " + std::to_string(type) + "  " + plan.words + "\n";
  }
  return text + "\n";
}

std::string viewFooter() {
  std::string text = scenarioTypesText() + "Variables are the result tables' labels (an angler variable alone means the first angler "
                     "group's; add the class name, e.g. WTPClass2, for another group):\n";
  for (const CatalogueVariable& v : catalogueVariables(false)) {
    fennow_variable_info info{};
    for (int32_t i = 0; i < fennow_variable_count(); ++i) {
      if (fennow_variable(i, &info) == FENNOW_OK && v.label == info.label) break;
    }
    std::string label = v.label;
    // Pads short labels to 19 characters so that the descriptions line up; taking the larger
    // length keeps a longer label from being cut off.
    label.resize(std::max<std::size_t>(label.size(), 19), ' ');
    text += "  " + label + " " + info.words + ", " + info.unit + (v.perAnglerClass ? " (per angler group)" : "") + "\n";
  }
  text += "\n" + countingNote();
  return text;
}

}  // namespace

// Registers the four commands and fills one entry for each. The kind stored first decides later
// which checks and which view run, so it has to match the command put into the same entry. The
// command pointers belong to app, so app must outlive their use, and commands must not move before
// parsing, since the options refer to its fields.
void addViewCommands(CLI::App& app, ViewCommands& commands) {
  commands[0].kind = ViewKind::Trajectory;
  commands[1].kind = ViewKind::Tradeoff;
  commands[2].kind = ViewKind::Grid;
  commands[3].kind = ViewKind::Compare;

  ViewOptions& t = commands[0].options;
  CLI::App* trajectory = app.add_subcommand(
      "trajectory", "run a sweep keeping every level simulation's years 1 to 150 and show how a variable "
                    "develops: a table of a few years, all years as CSV, a chart of one line per level");
  addCommon(*trajectory, t);
  addScenario(*trajectory, t, "the scenario shown in the table and the chart [0]");
  trajectory->add_option("-V,--variable", t.variable, "the variable shown: a trajectory column (listed below)")
      ->type_name("LABEL")
      ->default_str("Nd_lake");
  addCsvOption(*trajectory, t.csv, "every trajectory of the sweep, one row per scenario, repetition, level and year");
  addPlotOption(*trajectory, t.plotPath,
                "the scenario's trajectories, one line per level, the burn-in shaded and year 101 marked,");
  std::string trajectoryColumns;
  for (const CatalogueVariable& v : catalogueVariables(true)) {
    trajectoryColumns += (trajectoryColumns.empty() ? "" : ", ") + v.label + (v.perAnglerClass ? "<class>" : "");
  }
  trajectory->footer(scenarioTypesText() + "Trajectory columns (--variable): " + trajectoryColumns +
                     ".\nThe angling model's values (utility, welfare, net benefit and the angler groups' values) "
                     "start in year 101; before it they are empty in the CSV and \"-\" in the table.\n" + countingNote());
  commands[0].command = trajectory;

  ViewOptions& o = commands[1].options;
  CLI::App* tradeoff = app.add_subcommand(
      "tradeoff", "run a sweep and set two output variables against each other over the levels, to see "
                  "which levels are dominated: a table, CSV, or an SVG scatter with each marker labelled "
                  "with its lever value and the status quo ringed");
  addCommon(*tradeoff, o);
  tradeoff->add_option("--x", o.xLabel, "the variable on the x axis, e.g. Harvest_D")->required()->type_name("LABEL");
  tradeoff->add_option("--y", o.yLabel, "the variable on the y axis, e.g. WTP")->required()->type_name("LABEL");
  addScenario(*tradeoff, o, "show only this scenario [all]");
  addStatusQuo(*tradeoff, o);
  addPlotOption(*tradeoff, o.plotPath, "the scatter, one panel per scenario,");
  addCsvOption(*tradeoff, o.csv, "one row per scenario, repetition and level");
  tradeoff->footer(viewFooter());
  commands[1].command = tradeoff;

  ViewOptions& g = commands[2].options;
  CLI::App* grid = app.add_subcommand(
      "grid", "run a sweep of a scenario type with repetitions (" + typesWithRepetitions() + "; the first of them by default" +
                  ") and show one variable over level x "
              "repetition: a table, CSV, or an SVG heat map with each cell's value");
  addCommon(*grid, g);
  grid->add_option("-V,--variable", g.variable, "the variable shown")->type_name("LABEL")->default_str("Nd_lake");
  addScenario(*grid, g, "show only this scenario [all]");
  addPlotOption(*grid, g.plotPath, "the heat map, one per scenario,");
  addCsvOption(*grid, g.csv, "one row per scenario, repetition and level");
  grid->footer(viewFooter());
  commands[2].command = grid;

  ViewOptions& c = commands[3].options;
  CLI::App* compare = app.add_subcommand(
      "compare", "run a sweep and show, for every level, each variable's value and its difference in percent "
                 "from the status-quo level");
  addCommon(*compare, c);
  // The delimiter splits one argument at its commas, so A,B arrives as two labels. An empty list
  // stays empty and makes compareView use its defaults.
  compare->add_option("--variables", c.variables,
                      "the variables compared, comma-separated [Nd_lake, Harvest_D, trophy_catch and WTP of each "
                      "angler group, Net_Benefit]; also the reference indicators B_B0 and E_E0 (year-150 biomass "
                      "and egg production against the same lake without anglers), B0, E0, B, E")
      ->delimiter(',')
      ->type_name("LIST");
  addStatusQuo(*compare, c);
  addScenario(*compare, c, "show only this scenario [all]");
  addPlotOption(*compare, c.plotPath,
                "each variable over the lever's levels, one panel per scenario and variable, the status quo ringed,");
  addCsvOption(*compare, c.csv,
               "one row per scenario, repetition, level and variable (percent_difference empty where the status quo "
               "is 0)");
  compare->footer(viewFooter());
  commands[3].command = compare;
}

// Null tells the caller that none of these four commands was parsed. The test on command covers
// entries that addViewCommands has not filled.
ViewCommand* chosenView(ViewCommands& commands) {
  for (ViewCommand& view : commands) {
    if (view.command != nullptr && view.command->parsed()) return &view;
  }
  return nullptr;
}

// Completes the options as well as testing them: it may set the scenario type and the scenario
// index, so it needs the entry itself and has to run before runView. Problems are thrown as
// validation errors, in an order in which later tests can build on earlier results.
void checkView(ViewCommand& view) {
  ViewOptions& options = view.options;
  RunChoice& choice = options.choice;
  // The given settings come first, because the scenario type and the classes in the choice decide
  // the plan and the labels tested below.
  if (const std::optional<std::string> problem = applyGivenSettings(options.settings, choice)) {
    throw CLI::ValidationError(*problem);
  }
  if (const std::optional<std::string> problem = crossCheck(choice)) throw CLI::ValidationError(*problem);
  // A grid needs repetitions: without --scenario-type it takes the first scenario type that has them.
  if (view.kind == ViewKind::Grid && view.command->count("--scenario-type") == 0) {
    // The condition asks for the plan of the current choice in each round, so a type that already
    // has repetitions is kept and the search stops at the first match. If types 0 and 1 had one
    // repetition and type 2 three, a choice of 0 would become 2 in the third round and the loop
    // would end. With no match the choice stays and the grid check below refuses it.
    for (int type = 0; planOf(choice.scenarioType).repetitions <= 1 && type < fennow_scenario_type_count(); ++type) {
      if (planOf(type).repetitions > 1) choice.scenarioType = type;
    }
  }
  const fennow_plan_info plan = planOf(choice.scenarioType);
  const bool older = options.scenarioNumber > 0;
  if (older) {
    if (view.command->count("--scenario-index") > 0) {
      throw CLI::ValidationError("--scenario: give --scenario-index or its older spelling --scenario, not both");
    }
    // The views work with the index from 0: --scenario 1 becomes 0 and --scenario 3 becomes 2.
    options.scenario = options.scenarioNumber - 1;
  }
  // A negative index passes, as it stands for no single scenario. The message counts in the
  // spelling the user chose: for a type with 3 scenarios it offers 1 to 3 for --scenario and 0 to
  // 2 for --scenario-index.
  if (options.scenario >= plan.scenarios) {
    throw CLI::ValidationError(std::string(older ? "--scenario" : "--scenario-index") + ": scenario type " +
                               std::to_string(choice.scenarioType) + " has " + std::to_string(plan.scenarios) +
                               " scenarios; accepted values: " + (older ? "1 to " : "0 to ") +
                               std::to_string(older ? plan.scenarios : plan.scenarios - 1));
  }
  if (older) {
    // The tables count from 0: say which scenario the older spelling chose.
    std::cerr << "fennow: note: --scenario counts from 1; --scenario " << options.scenarioNumber
              << " is --scenario-index " << options.scenario << ", the "
              << leverWords(sweepPlan(choice.scenarioType).levers[static_cast<std::size_t>(options.scenario)])
              << " sweep\n";
  }
  const auto checkLabel = [&](const std::string& option, const std::string& label, bool trajectory) {
    if (const std::optional<std::string> problem = labelProblem(option, label, choice, trajectory)) {
      throw CLI::ValidationError(*problem);
    }
  };
  switch (view.kind) {
    case ViewKind::Trajectory:
      checkLabel("--variable", options.variable, true);
      break;
    case ViewKind::Tradeoff:
      checkLabel("--x", options.xLabel, false);
      checkLabel("--y", options.yLabel, false);
      break;
    case ViewKind::Grid:
      // Reached with one repetition when such a type was named on the command line, or when no
      // type has more.
      if (plan.repetitions <= 1) {
        throw CLI::ValidationError("--scenario-type: scenario type " + std::to_string(choice.scenarioType) +
                                   " has no repetitions, so there is no grid of levels x repetitions; "
                                   "accepted values: " + typesWithRepetitions());
      }
      checkLabel("--variable", options.variable, false);
      break;
    case ViewKind::Compare:
      for (const std::string& v : options.variables) checkLabel("--variables", v, false);
      break;
  }
  checkOutputFiles(options.csv, options.plotPath);
}

int runView(const ViewCommand& view) {
  const ViewOptions& options = view.options;
  if (options.choice.classMix) {
    // Only a note: the sweep still runs with the shares as given.
    const int total = options.choice.classPercent[0] + options.choice.classPercent[1] + options.choice.classPercent[2];
    if (total != 100) std::cerr << "fennow: note: the angler class shares add up to " << total << " %\n";
  }
  int interrupted = 0;
  // Only the trajectory view asks the engine to keep the yearly values.
  const EngineHandle engine = runSweep(options, view.kind == ViewKind::Trajectory, interrupted);
  // runSweep returns null after an interrupt too, so this test has to come before the one for a
  // failed sweep; otherwise the exit status would not reflect the signal.
  if (interrupted != 0) return exitStatusAfter(interrupted);
  if (!engine) return kExitFailed;
  const std::optional<views::SweepShape> shape = views::sweepShape(engine.get(), options.choice.scenarioType);
  if (!shape) {
    std::cerr << "fennow: the engine returned no results\n";
    return kExitFailed;
  }
  // The views borrow the engine through a plain pointer; the handle above frees it when this
  // function returns, after the view has finished reading.
  switch (view.kind) {
    case ViewKind::Trajectory: return trajectoryView(options, engine.get(), *shape);
    case ViewKind::Tradeoff: return tradeoffView(options, engine.get(), *shape);
    case ViewKind::Grid: return gridView(options, engine.get(), *shape);
    case ViewKind::Compare: return compareView(options, engine.get(), *shape);
  }
  return kExitFailed;
}

}  // namespace fennow_cli
