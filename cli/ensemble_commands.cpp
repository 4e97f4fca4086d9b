/*
 * Turns the options of the ensemble command into one run of the engine and shows the result.
 * addEnsembleCommand binds the options, and runEnsemble later checks settings, uncertainty,
 * regulations or levers, output paths and the --for row before it spends time on draws. It then
 * runs the engine or joins block files, and from there both ways read the same tables. Sweeps,
 * trajectories and convergence go on to the views of ensemble_views.h, while regulations and
 * levers are shown here as a table or CSV and, when asked, as the chart that bandedPage builds.
 */
#include "ensemble_commands.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include "chart.h"
#include "ensemble_shared.h"
#include "ensemble_views.h"
#include "evaluate_shared.h"
#include "fennow/engine.h"
#include "options.h"
#include "text_table.h"
#include "view_data.h"

namespace fennow_cli {
namespace {

// The exit status when the run was accepted but a block, CSV or chart could not be written.
constexpr int kExitFailed = 1;
// The exit status when the options or the files they name do not make sense, so that a script can
// tell a wrong call from a failed one.
constexpr int kExitUsage = 2;

// Whether --scenario-type (or an alias) was given.
bool scenarioTypeGiven(const GivenSettings& settings) {
  // Names are compared by the index the library finds for them, so an alias counts like the full
  // name. An entry with an empty value counts as not given.
  const int32_t index = fennow_setting_find("scenario_type");
  return std::any_of(settings.given.begin(), settings.given.end(), [&](const auto& entry) {
    return !entry.second.empty() && fennow_setting_find(entry.first.c_str()) == index;
  });
}

// Returns the problem in words, or nothing when the file was read. On a problem text keeps what it
// held, so callers must look at the result first.
std::optional<std::string> readText(const std::string& path, std::string& text) {
  // Opened as binary so that the bytes reach the library's parser without any translation of line
  // ends.
  std::ifstream file(path, std::ios::binary);
  if (!file) return "cannot read " + path;
  std::ostringstream content;
  content << file.rdbuf();
  text = content.str();
  return std::nullopt;
}

// The summaries as CSV: for each regulation a row of the run without uncertainty ("central") and one
// per statistic, every value column, then the probability of each target.
void writeCsv(const ValueTable& central, const ValueTable& summary, const std::vector<std::string>& targets,
              const std::vector<std::vector<double>>& probabilities, std::ostream& out) {
  // The labels come from the summary and serve the central rows too, which works because both
  // tables were cut down to the same value columns.
  const EvaluationView& view = summary.view;
  out << "name,status_quo,statistic";
  for (int32_t c = 0; c < view.table.columns; ++c) out << "," << view.table.column_labels[c];
  for (const std::string& target : targets) out << "," << quoted("P(" + target + ")");
  out << "\n";
  for (std::size_t r = 0; r < view.names.size(); ++r) {
    const int regulation = static_cast<int>(r);
    // Starts at -1 to give the run without uncertainty a row of its own ahead of the statistics: 3
    // regulations with 9 statistics would make 3 x 10 = 30 rows.
    for (int s = -1; s < fennow_ensemble_statistic_count(); ++s) {
      out << quoted(view.names[r]) << "," << (regulation == view.statusQuo ? 1 : 0) << ","
          << (s < 0 ? "central" : fennow_ensemble_statistic(s));
      for (int32_t c = 0; c < view.table.columns; ++c) {
        // The central table has one row per regulation, hence statistic 0 there, while the summary
        // has one for each statistic s.
        out << "," << views::csvNumber(s < 0 ? central.at(regulation, 0, c) : summary.at(regulation, s, c));
      }
      // A probability belongs to the regulation, not to a statistic, so the same number is
      // repeated on each of its rows.
      for (const std::vector<double>& p : probabilities) out << "," << views::csvNumber(p[r]);
      out << "\n";
    }
  }
  out.flush();
}

// One panel per column: the median of each regulation (or lever value) against B/B0 or the lever,
// thick whiskers over the middle 50 % of the draws, thin ones over 10-90 %, and the run without
// uncertainty marked.
chart::Page bandedPage(const ValueTable& summary, const ValueTable& central, const std::vector<int>& columns,
                       int xColumn, const std::vector<double>& leverValues, const std::string& xLabel,
                       const std::string& title, const std::string& context) {
  // Empty lever values mean named regulations, and this one flag then decides the x axis, the
  // horizontal whiskers, the point labels and the status quo mark.
  const bool levers = !leverValues.empty();
  chart::Page page;
  page.title = title;
  page.notes = {context, "median of the draws with whiskers over the middle 50 % (thick) and 10-90 % (thin) of "
                         "them; diamonds: the run without uncertainty"};
  const EvaluationView& view = summary.view;
  // The row offsets of the quantiles within a regulation's block of the summary, looked up by name
  // so that the chart does not depend on the order of the library's statistics.
  const int q10 = statistic("q10"), q25 = statistic("q25"), q50 = statistic("q50"), q75 = statistic("q75"),
            q90 = statistic("q90");
  const int count = static_cast<int>(view.names.size());
  for (int c : columns) {
    // Without levers the x axis is itself a column, and a panel of that column against itself
    // would show nothing but a diagonal. BiomassD is left out there as well; with levers both may
    // have a panel.
    if ((!levers && c == xColumn) || (!levers && std::string(view.table.column_labels[c]) == "BiomassD")) continue;
    const std::string label = view.table.column_labels[c];
    chart::Panel panel;
    const std::optional<ColumnMeaning> meaning = meaningOf(label);
    panel.title = headerLabel(label) + (meaning ? ": " + meaning->words : "");
    panel.xTitle = axisTitle(xLabel);
    panel.yTitle = axisTitle(label);
    panel.yFromZero = levers;
    // With levers, x is the lever's value of the row (the ensemble's columns hold no regulation fields).
    const auto x = [&](int r, int s) {
      // A lever's value is set and not drawn, so it is the same for every statistic s; for named
      // regulations x is a quantile of the x column.
      return levers ? leverValues[static_cast<std::size_t>(r)] : summary.at(r, s, xColumn);
    };
    for (int r = 0; r < count; ++r) {
      // Two whiskers per regulation, the thin wide one first and the thick short one after it,
      // both centred on the same median point.
      for (const auto& [low, high, width, name] : {std::tuple{q10, q90, 1.5, "10-90 % of draws"},
                                                   std::tuple{q25, q75, 5.0, "50 % of draws"}}) {
        chart::Series vertical;
        // Only the first regulation's whiskers carry a name, so that the legend has one entry per
        // width and not one per regulation.
        vertical.name = r == 0 ? name : "";
        vertical.marker = chart::Marker::None;
        vertical.lineWidth = width;
        vertical.colour = "#56B4E9";
        // Two points with the same x make the upright whisker: it runs from the low to the high
        // quantile of the column at the median of x.
        vertical.x = {x(r, q50), x(r, q50)};
        vertical.y = {summary.at(r, low, c), summary.at(r, high, c)};
        panel.series.push_back(vertical);
        // For named regulations the x value varies between draws too, so a second whisker lies
        // flat at the median height. With a lever it would have no length.
        if (!levers) {
          // Copied to keep width, colour and marker the same; the name is cleared because the
          // upright whisker already stands in the legend.
          chart::Series horizontal = vertical;
          horizontal.name.clear();
          horizontal.x = {summary.at(r, low, xColumn), summary.at(r, high, xColumn)};
          horizontal.y = {summary.at(r, q50, c), summary.at(r, q50, c)};
          panel.series.push_back(horizontal);
        }
      }
    }
    chart::Series medians;
    medians.name = "median";
    // Lever values have an order, so their medians are joined by a line; named regulations stay
    // separate points.
    medians.line = levers;
    chart::Series deterministic;
    deterministic.name = "without uncertainty";
    deterministic.line = false;
    deterministic.marker = chart::Marker::Diamond;
    deterministic.colour = std::string(chart::categoricalColour(1));
    for (int r = 0; r < count; ++r) {
      medians.x.push_back(x(r, q50));
      medians.y.push_back(summary.at(r, q50, c));
      // Labels are pushed in step with the points, so that label r belongs to point r.
      if (!levers) medians.pointLabels.push_back(view.names[static_cast<std::size_t>(r)]);
      deterministic.x.push_back(levers ? leverValues[static_cast<std::size_t>(r)] : central.at(r, 0, xColumn));
      deterministic.y.push_back(central.at(r, 0, c));
    }
    if (!levers && view.statusQuo >= 0) {
      // The row of the status quo is also the index of its median point, since the loop above adds
      // one point per regulation in row order. A negative status quo marks nothing.
      medians.highlighted = {static_cast<std::size_t>(view.statusQuo)};
      panel.highlightName = "status quo: " + view.names[static_cast<std::size_t>(view.statusQuo)];
    }
    panel.series.push_back(std::move(medians));
    panel.series.push_back(std::move(deterministic));
    page.panels.push_back(std::move(panel));
  }
  // One or two panels stand side by side, more are wrapped after three: 7 panels make rows of 3, 3
  // and 1.
  page.columns = std::min<std::size_t>(page.panels.size(), 3);
  return page;
}

}  // namespace

// The options are bound by reference and filled when the command line is parsed, so the
// EnsembleOptions passed in must outlive the app's parsing.
CLI::App* addEnsembleCommand(CLI::App& app, EnsembleOptions& options) {
  fennow_ensemble defaults{};
  fennow_ensemble_init(&defaults);
  // The library's own defaults replace those of the struct, so that the help text, an option left
  // out and the engine agree on one number.
  options.draws = defaults.draws;
  options.seed = defaults.seed;
  CLI::App* ensemble = app.add_subcommand(
      "ensemble", "run regulations (or a lever's values, or a grid of two levers) for many parameter sets drawn "
                  "from the uncertainty beside the profile, the same draws for every regulation; shows medians "
                  "with 10-90 % bands and the probability of meeting targets");
  addSweepOptions(*ensemble, options.choice, options.settings);
  addJobsOption(*ensemble, options.choice);
  ensemble->add_option("--draws", options.draws, "parameter sets drawn [" + std::to_string(defaults.draws) + "]")
      ->check(integerRange(1, 10000, "a number of draws"))
      ->type_name("N");
  ensemble->add_option("--seed", options.seed, "the seed of the draws [1]")->type_name("N");
  // Has to follow --draws, because the block options keep a pointer to that option to tell later
  // whether it was given.
  addEnsembleBlockOptions(*ensemble, options.blocks);
  ensemble->add_option("--uncertainty", options.uncertaintyPath,
                       "a file with the uncertainty description: JSON, or a profile with an \"uncertainty\" member "
                       "or lower,upper columns [the --profile file]")
      ->type_name("FILE");
  ensemble->add_option("--regulations", options.regulations.file,
                       "a CSV of regulations, one a line, with the header name," + fieldNames())
      ->type_name("FILE.csv");
  ensemble->add_option("--regulation", options.regulations.texts,
                       "a regulation, repeatable: \"today: min_size_cm=45, bag=3\"; with --lever, the one the values "
                       "change")
      ->type_name("TEXT");
  ensemble->add_option("--status-quo", options.regulations.statusQuo, "the regulation the others are measured "
                                                                       "against [the first one]")
      ->type_name("NAME");
  ensemble->add_option("--lever", options.regulations.levers,
                       "a regulation field to run over --values instead of named regulations; twice for a grid")
      ->type_name("FIELD");
  ensemble->add_option("--values", options.regulations.values, "the values after each --lever: 30:70:5 or 30,45,60")
      ->type_name("VALUES");
  // The delimiter splits one argument into several names: \"Effort,WTP\" arrives as two entries.
  // Targets have no delimiter, so each --target is taken as one text.
  ensemble->add_option("--variables", options.regulations.variables,
                       "the columns shown, comma-separated [Harvest_D, Catch_D, Effort, WTP, Welfare, Net_Benefit, "
                       "BiomassD, B_B0, E_E0]")
      ->delimiter(',')
      ->type_name("LIST");
  ensemble->add_option("--target", options.targets,
                       "a target whose probability is shown, repeatable: \"B_B0>=0.4\", \"BiomassD>=20\"")
      ->type_name("TEXT");
  addCsvOption(*ensemble, options.csv, "the summaries of every column");
  ensemble->add_option("--plot", options.plotPath,
                       "draw the medians with 50 % and 10-90 % whiskers as an SVG chart, the run without "
                       "uncertainty marked")
      ->type_name("FILE.svg");
  ensemble->add_option("--trajectory", options.trajectory,
                       "show how this variable develops year by year for the --for row instead: the median with "
                       "50 % and 90 % bands per year")
      ->type_name("VARIABLE");
  ensemble->add_flag("--convergence", options.convergence,
                     "show the summary of the --for row over the first n draws instead, to judge whether the draws "
                     "are enough");
  ensemble->add_option("--for", options.focus,
                       "the row of --trajectory and --convergence: a regulation's name [the status quo], a lever's "
                       "value (a grid's two: 45,3) [the first], or a sweep's scenario:repetition:level [0:0:0]")
      ->type_name("WHAT");
  ensemble->footer(
      "The uncertainty description (JSON), for example:\n"
      "  {\"biology.growthIncrement\": {\"dist\": \"lognormal\", \"cv\": 0.1},\n"
      "   \"angling.catchability\": {\"dist\": \"uniform\", \"lower\": 0.0005, \"upper\": 0.002},\n"
      "   \"recruitment\": {\"sd\": 0.3, \"autocorrelation\": 0.5}}\n\n"
      "Without regulations or levers, --scenario-type N runs that sweep's ensemble: every level of every scenario "
      "with the same draws.\n\n"
      "Example:\n  fennow ensemble --profile p.json --draws 100 --seed 1 --regulation \"today: min_size_cm=45, "
      "bag=3\" \\\n    --regulation \"slot: min_size_cm=50, max_size_cm=80, bag=3\" --target \"B_B0>=0.4\" "
      "--plot bands.svg\n  fennow ensemble --profile p.json --scenario-type 0 --draws 100 --plot sweep.svg");
  return ensemble;
}

// Every early return below leaves the engine unused: the checks come first, in an order where
// later ones build on earlier results, such as the --for row on the finished list of regulations.
int runEnsemble(const EnsembleOptions& options) {
  const RegulationOptions& given = options.regulations;
  const bool levers = !given.levers.empty();
  // A copy, since the options are const and the settings given on the command line are still to be
  // applied on top of it.
  RunChoice choice = options.choice;
  if (auto problem = applyGivenSettings(options.settings, choice)) {
    std::cerr << "fennow: " << *problem << "\n";
    return kExitUsage;
  }
  // Settings are checked against each other only once all of them are applied; before that a valid
  // pair could look wrong halfway.
  if (auto problem = crossCheck(choice)) {
    std::cerr << "fennow: " << *problem << "\n";
    return kExitUsage;
  }
  // The profile stands in when --uncertainty is missing. When neither is given the path stays
  // empty, no file is read and the text stays empty.
  const std::string uncertaintyPath =
      options.uncertaintyPath.empty() ? options.settings.profilePath : options.uncertaintyPath;
  std::string uncertainty;
  if (!uncertaintyPath.empty()) {
    if (auto problem = readText(uncertaintyPath, uncertainty)) {
      std::cerr << "fennow: --uncertainty: " << *problem << "\n";
      return kExitUsage;
    }
  }
  fennow_ensemble ensemble{};
  fennow_ensemble_init(&ensemble);
  ensemble.draws = options.draws;
  ensemble.seed = options.seed;
  ensemble.first_draw = options.blocks.firstDraw;
  // The struct holds a bare pointer into the string, so uncertainty must not be changed or go out
  // of scope until the run is over.
  ensemble.uncertainty = uncertainty.c_str();
  const fennow_settings settings = settingsOf(choice);
  char message[1024];
  // Asks the library to check settings and uncertainty together before any draw is run. A path, if
  // there is one, goes before its message to show which file it speaks of.
  if (fennow_ensemble_check(&settings, &ensemble, message, sizeof message) != FENNOW_OK) {
    std::cerr << "fennow: " << (uncertaintyPath.empty() ? "" : uncertaintyPath + ": ") << message << "\n";
    return kExitUsage;
  }

  RegulationList list;
  // Row 0, the first regulation, is the status quo unless --status-quo names another below.
  int statusQuo = 0;
  // Sized before the loop fills it: leverList keeps pointers into these vectors, and growing or
  // refilling them afterwards would leave those pointers dangling.
  std::vector<std::vector<double>> values(given.levers.size());
  std::vector<fennow_lever_values> leverList;
  if (levers) {
    // Levers and value lists are paired by position, so their numbers must match; a third lever is
    // refused.
    if (given.levers.size() > 2 || given.values.size() != given.levers.size()) {
      std::cerr << "fennow: give one or two --lever, each followed by its --values\n";
      return kExitUsage;
    }
    // With levers a regulation is the starting point that the values change, so a second one or a
    // whole file of them would have no meaning.
    if (given.texts.size() > 1 || !given.file.empty()) {
      std::cerr << "fennow: --regulation: with --lever give at most one regulation, the one the values change\n";
      return kExitUsage;
    }
    for (std::size_t l = 0; l < given.levers.size(); ++l) {
      if (auto problem = leverValues(given.values[l], values[l])) {
        std::cerr << "fennow: --values: " << *problem << "\n";
        return kExitUsage;
      }
      // The values are complete at this point, so their address and count can be taken.
      leverList.push_back({given.levers[l].c_str(), values[l].data(), static_cast<int32_t>(values[l].size())});
    }
  } else if (!given.file.empty()) {
    if (auto problem = readRegulationsCsv(given.file, list)) {
      std::cerr << "fennow: --regulations: " << *problem << "\n";
      return kExitUsage;
    }
  }
  // Runs for levers as well, where it yields at most one entry, and otherwise adds to whatever the
  // CSV put into the list, so the file and --regulation may be combined.
  for (const std::string& text : given.texts) {
    if (auto problem = addRegulationText(text, list)) {
      std::cerr << "fennow: " << *problem << "\n";
      return kExitUsage;
    }
  }
  // A sweep is what remains when a scenario type was given and nothing else says what to run.
  const bool sweep = !levers && list.regulations.empty() && scenarioTypeGiven(options.settings);
  if (!levers && !sweep && list.regulations.empty()) {
    std::cerr << "fennow: ensemble: give the regulations with --regulations FILE.csv or --regulation \"name: "
                 "field=value, ...\", a --lever with --values, or a --scenario-type for its sweep\n";
    return kExitUsage;
  }
  // Reached with levers or regulations present, since the check above has ruled out having nothing
  // to run.
  if (scenarioTypeGiven(options.settings) && !sweep) {
    std::cerr << "fennow: --scenario-type: give the sweep's type or regulations (levers), not both: regulations "
                 "run without a sweep\n";
    return kExitUsage;
  }
  if (!options.trajectory.empty() && options.convergence) {
    std::cerr << "fennow: give --trajectory or --convergence, one view at a time\n";
    return kExitUsage;
  }
  if (!levers && !given.statusQuo.empty()) {
    const auto found = std::find(list.names.begin(), list.names.end(), given.statusQuo);
    if (found == list.names.end()) {
      std::cerr << "fennow: --status-quo: there is no regulation '" << given.statusQuo << "'"
                << didYouMean(given.statusQuo, {list.names.begin(), list.names.end()}) << "\n";
      return kExitUsage;
    }
    statusQuo = static_cast<int>(found - list.names.begin());
  }
  // Output paths are checked ahead of the run, so that a wrong one does not cost the time of the
  // draws.
  if (!checkPlotPath(options.plotPath)) return kExitUsage;
  if (const std::optional<std::string> problem = outputFilesProblem(options.csv, "")) {
    std::cerr << "fennow: " << *problem << "\n";
    return kExitUsage;
  }
  FocusChoices focus;
  // -1 tells focusRow that there is no sweep. It looks at the scenario type first, then at lever
  // values, then at names, so exactly the kind being run must be filled in.
  focus.scenarioType = sweep ? choice.scenarioType : -1;
  focus.names.assign(list.names.begin(), list.names.end());
  focus.statusQuo = statusQuo;
  if (levers) focus.leverValues = values;
  std::string focusProblem;
  // Worked out even when no view needs the row, so a wrong --for ends the command in any case.
  const std::optional<int> focusedRow = focusRow(options.focus, focus, focusProblem);
  if (!focusedRow) {
    std::cerr << "fennow: " << focusProblem << "\n";
    return kExitUsage;
  }
  std::vector<std::string> blocks;
  if (!readJoinFiles(options.blocks, blocks)) return kExitUsage;
  // A warning and not an error: the run still goes ahead. With blocks to join nothing is drawn
  // here, so the description's absence does not matter.
  if (uncertainty.empty() && blocks.empty()) {
    std::cerr << "fennow: no uncertainty given (--uncertainty, or a --profile with one): every draw is the run "
                 "without uncertainty\n";
  }

  fennow_plan_info plan{};
  fennow_plan(choice.scenarioType, &plan);
  // The length of the progress count. A sweep is counted in level simulations, with one round more
  // than there are draws: 100 draws of 44 levels count to 101 x 44 = 4444.
  const int total = sweep ? (options.draws + 1) * plan.level_simulations : options.draws;
  // Given blocks take the place of the run: the callback is not called then, and the joined engine
  // is read below just like one that ran.
  const Outcome outcome = !blocks.empty() ? joinBlockFiles(options.blocks, blocks, ensemble)
                                           : runWithProgress(total, [&](fennow_engine* engine) {
    // Must come before the run, because the engine has to know while it simulates which row's
    // years to keep for the trajectory view.
    if (!options.trajectory.empty()) fennow_engine_ensemble_keep_trajectory(engine, *focusedRow);
    if (sweep) return fennow_engine_ensemble_sweep(engine, &settings, &ensemble);
    if (levers) {
      return fennow_engine_ensemble_levers(engine, &settings, &ensemble,
                                           list.regulations.empty() ? nullptr : &list.regulations[0],
                                           leverList.data(), static_cast<int32_t>(leverList.size()));
    }
    return fennow_engine_ensemble(engine, &settings, &ensemble, list.regulations.data(),
                                  static_cast<int32_t>(list.regulations.size()), statusQuo);
  }, sweep ? "level simulations" : "draws");
  if (outcome.code != FENNOW_OK) return failed(outcome);
  std::size_t rows = sweep ? static_cast<std::size_t>(plan.level_simulations) : levers ? 1 : list.regulations.size();
  // Adds up the expected rows by multiplication: levers start from 1, so 9 values by 3 values give
  // 27 cells. Without levers the list is empty and rows stays as it was.
  for (const std::vector<double>& v : values) rows *= v.size();
  if (!joinedAsGiven(options.blocks, outcome.engine.get(), std::vector<std::string>(list.names.begin(), list.names.end()),
                     rows)) {
    return kExitUsage;
  }
  // Written before targets and columns are looked up, so a misspelt --target or --variables does
  // not lose the draws already run.
  if (!writeBlockFile(options.blocks, outcome.engine.get())) return kExitFailed;
  const fennow_engine* engine = outcome.engine.get();
  // Draws left out are named on standard error, which keeps them out of a table or CSV sent to
  // standard output.
  for (int32_t p = 0; p < fennow_engine_ensemble_problem_count(engine); ++p) {
    std::cerr << "fennow: left out: " << fennow_engine_ensemble_problem(engine, p) << "\n";
  }

  std::vector<std::string> names;
  // Names are taken from the engine and not from the list, because lever values and sweep levels
  // have no entry there.
  for (int32_t r = 0; r < fennow_engine_ensemble_count(engine); ++r) names.emplace_back(fennow_engine_ensemble_name(engine, r));
  // These views return from here, trajectory before convergence before the sweep, so a sweep with
  // --trajectory shows the years of one level instead of all its levels.
  if (sweep || !options.trajectory.empty() || options.convergence) {
    // The title gives the draws that count: 100 draws with 2 left out are announced as 98.
    const int counted = ensembleDraws(engine) - fennow_engine_ensemble_problem_count(engine);
    EnsembleShow show;
    show.title = std::to_string(counted) + " draws (seed " + std::to_string(options.seed) + ") of " +
                 (sweep ? "the " + std::to_string(plan.level_simulations) + " level simulations of scenario type " +
                              std::to_string(choice.scenarioType)
                        : std::to_string(names.size()) + (levers ? " lever values" : " regulations"));
    show.context = contextWords(choice);
    show.variables = given.variables;
    show.targets = options.targets;
    show.csv = options.csv;
    show.plotPath = options.plotPath;
    const std::string& rowName = names[static_cast<std::size_t>(*focusedRow)];
    if (!options.trajectory.empty()) return showEnsembleTrajectory(engine, rowName, options.trajectory, show);
    // Takes the engine from the outcome again, since this view needs one that is not const.
    if (options.convergence) return showEnsembleConvergence(outcome.engine.get(), *focusedRow, show);
    return showSweepEnsemble(engine, show);
  }
  const int sq = fennow_engine_ensemble_status_quo(engine);
  fennow_table table{};
  fennow_engine_ensemble_summary(engine, &table);
  // Drops the 3 leading columns of the summary and, below, the 1 of the central table, after which
  // column c means the same in both. The values are copied, so the table struct can be reused.
  const ValueTable summary = valuesOf(table, 3, fennow_ensemble_statistic_count(), names, sq);
  fennow_engine_ensemble_central(engine, &table);
  const ValueTable central = valuesOf(table, 1, 1, names, sq);

  const std::optional<std::vector<std::vector<double>>> chances = targetProbabilities(engine, options.targets);
  // The reason is already on standard error when there are no probabilities.
  if (!chances) return kExitUsage;
  const std::vector<std::vector<double>>& probabilities = *chances;
  std::string problem;
  // Indices into the summary's value columns, used unchanged for the central table in the chart.
  std::optional<std::vector<int>> columns = shownColumns(summary.view, given.variables, problem);
  if (!columns) {
    std::cerr << "fennow: " << problem << "\n";
    return kExitUsage;
  }

  const int counted = ensembleDraws(engine) - fennow_engine_ensemble_problem_count(engine);
  std::string title = std::to_string(counted) + " draws (seed " + std::to_string(options.seed) + ") of ";
  if (levers) {
    title += given.levers.size() == 1 ? given.levers[0] + " over " + std::to_string(names.size()) + " values"
                                      : given.levers[0] + " x " + given.levers[1] + ", " +
                                            std::to_string(names.size()) + " cells";
  } else {
    title += std::to_string(names.size()) + " regulations against the status quo '" +
             names[static_cast<std::size_t>(std::max(sq, 0))] + "'";
  }
  std::ostringstream out;  // the table, shown unless the CSV takes its place
  out << title << ", year 150\n" << contextWords(choice) << "\n\n";
  std::vector<std::string> titles{levers ? "regulation" : "regulation"};
  std::vector<std::string> legend;
  for (int c : *columns) {
    titles.push_back(headerLabel(summary.view.table.column_labels[c]));
    legend.emplace_back(summary.view.table.column_labels[c]);
  }
  for (const std::string& target : options.targets) titles.push_back("P(" + target + ")");
  // Built as text up front and handed over as a whole in the callback further down.
  TextTable text(titles, 1);
  const int q10 = statistic("q10"), q50 = statistic("q50"), q90 = statistic("q90");
  for (std::size_t r = 0; r < names.size(); ++r) {
    const int row = static_cast<int>(r);
    // Both prefixes are two characters wide, so the names stay lined up whether or not they are
    // starred.
    std::vector<std::string> cells{(row == sq ? "* " : "  ") + names[r]};
    for (int c : *columns) {
      // Shows the median with its range, in the form 12 [9, 15].
      cells.push_back(cellValue(summary.at(row, q50, c)) + " [" + cellValue(summary.at(row, q10, c)) + ", " +
                      cellValue(summary.at(row, q90, c)) + "]");
    }
    for (const std::vector<double>& p : probabilities) cells.push_back(cellValue(p[r]));
    text.add(cells);
  }
  text.print(out);
  out << "\nMedian of the draws [10 %, 90 % quantiles]; P: the share of the draws meeting the target."
      << (sq >= 0 ? " * status quo." : "") << "\n";
  printLegend(legend, out);
  out << indicatorNote() << "\n";
  // The callback is told which form is wanted for the stream it gets. A failed CSV is remembered
  // and not returned at once, so a chart asked for is still drawn.
  const bool csvWritten = showTableOrCsv(options.csv, [&](std::ostream& to, bool csv) {
    if (csv) {
      writeCsv(central, summary, options.targets, probabilities, to);
    } else {
      to << out.str();
    }
  });
  if (!options.plotPath.empty()) {
    // The chart has a single x axis, so two levers are turned down with a note, which leaves the
    // exit status alone.
    if (given.levers.size() == 2) {
      std::cerr << "fennow: --plot: a grid's ensemble has no chart; see the table or --csv\n";
    } else {
      const int x = summary.view.column("B_B0");
      // Left empty for named regulations, which is how bandedPage knows to use the B_B0 column as
      // x.
      const std::vector<double> xValues = levers ? values[0] : std::vector<double>();
      const std::string xLabel = levers ? given.levers[0] : "B_B0";
      if (!writeChart(bandedPage(summary, central, *columns, x, xValues, xLabel, title, contextWords(choice)),
                      options.plotPath)) {
        return kExitFailed;
      }
    }
  }
  return csvWritten ? 0 : kExitFailed;
}

}  // namespace fennow_cli
