// The exported calls of ensembles: the uncertainty description at the C boundary, the ensemble on an
// engine and its draws, summaries, targets and convergence in memory.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/float_environment.h"
#include "engine/api_support.h"
#include "engine/engine_run.h"
#include "engine/engine_state.h"
#include "engine/ensemble_block.h"
#include "engine/ensemble_run.h"
#include "engine/profile_check.h"
#include "engine/regulation_requests.h"
#include "engine/settings_check.h"
#include "engine/sweep_ensemble.h"
#include "engine/uncertainty.h"
#include "fennow/engine.h"

namespace {

using namespace fennow;

// The host's ensemble record completed to this header's size.
fennow_ensemble completedEnsemble(const fennow_ensemble& ensemble) {
  // Starting from fennow_ensemble_init's values means a field that lies beyond the host's
  // struct_size keeps its default: a record too short to hold first_draw starts at draw 1.
  fennow_ensemble full;
  fennow_ensemble_init(&full);
  const std::size_t size = ensemble.struct_size < sizeof(full) ? ensemble.struct_size : sizeof(full);
  // The copy skips struct_size itself. A record claiming four bytes or fewer copies nothing;
  // without this test the unsigned subtraction below would wrap, for a struct_size of 0 to a huge
  // length.
  if (size > sizeof(uint32_t)) {
    std::memcpy(reinterpret_cast<char*>(&full) + sizeof(uint32_t), reinterpret_cast<const char*>(&ensemble) + sizeof(uint32_t),
                size - sizeof(uint32_t));
  }
  full.struct_size = sizeof(full);
  return full;
}

// The uncertainty of the text around that profile: JSON (a description or a whole profile) or a
// profile CSV's lower,upper columns.
std::optional<Uncertainty> uncertaintyOf(const char* text, const SpeciesProfile& profile, std::string& problem) {
  // Null and blank text both give a default Uncertainty, which is a valid answer. Only an empty
  // optional means failure, and then problem holds the sentence.
  if (text == nullptr) return Uncertainty{};
  const std::string_view source(text);
  const std::size_t first = source.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return Uncertainty{};
  // The first character that is not blank picks the reader, but the reader gets the whole text,
  // leading blanks included.
  if (source[first] == '{' || source[first] == '[') return readUncertainty(source, profile, problem);
  return readCsvUncertainty(source, profile, problem);
}


// The request of the settings and the ensemble record; the sentence when they cannot run.
std::optional<std::string> ensembleRequestOf(const fennow_settings& settings, const fennow_ensemble& record,
                                             EnsembleRequest& request, fennow_settings& full) {
  // The steps build on each other: the record is completed, then checked, then turned into run
  // settings, whose profile is checked before the uncertainty text is read around it. The first
  // problem found is the one returned, so a bad uncertainty text hides a bad number of draws. On
  // failure request and full may be partly filled and must not be used.
  std::string problem;
  const std::optional<fennow_settings> completed = completedRecord(settings, problem);
  if (!completed) return problem;
  full = *completed;
  // Checked on the completed record, so fields an older host does not know are judged by their
  // defaults.
  if (auto settingsProblem = sweepRecordProblem(full, Scope::EngineOnly, SettingNames::Engine)) return settingsProblem;
  const fennow_ensemble ensemble = completedEnsemble(record);
  request.settings = runSettingsOf(full);
  if (request.settings.profile) {
    if (auto error = profileError(*request.settings.profile)) return "profile '" + request.settings.profile->name + "': " + *error;
  }
  request.draws = ensemble.draws;
  request.firstDraw = ensemble.first_draw;
  request.seed = ensemble.seed;
  request.threads = full.threads;
  // baseProfile needs the run settings, so this cannot move above the profile check. A failed read
  // leaves its sentence in problem.
  const std::optional<Uncertainty> uncertainty = uncertaintyOf(ensemble.uncertainty, baseProfile(request.settings), problem);
  if (!uncertainty) return problem;
  request.uncertainty = *uncertainty;
  if (request.draws < 1 || request.draws > kMaxDraws) {
    return "draws is " + std::to_string(request.draws) + ", accepted 1 to " + std::to_string(kMaxDraws);
  }
  // firstDrawProblem gets the number of draws as well, so it runs once that number is known to be
  // in range. Its empty answer is also this function's success.
  return firstDrawProblem(request.firstDraw, request.draws);
}

// The value columns of a draw, after the leading columns of a table.
void appendValues(ResultTable& table, const std::vector<double>& values, std::size_t regulation, std::size_t columns) {
  // values holds one block of columns numbers per row, back to back: with 3 columns, regulation 2
  // reads entries 6, 7 and 8. The caller must make sure that values reaches (regulation + 1) *
  // columns entries.
  for (std::size_t c = 0; c < columns; ++c) table.values.push_back(values[regulation * columns + c]);
}

// The leading columns of a row: the regulation, or a sweep's row with its place in the sweep.
std::vector<std::string> rowLabels(const Ensemble& e) {
  // An empty sweepRows marks an ensemble of regulations. appendRow makes the same test, and the
  // two must agree on one or four leading columns, or the values that follow slide under the wrong
  // labels.
  if (e.sweepRows.empty()) return {"regulation"};
  return {"row", "scenario", "repetition", "level"};
}

void appendRow(ResultTable& table, const Ensemble& e, std::size_t r) {
  // The row's index comes first in both kinds of ensemble; a sweep adds the scenario, repetition
  // and level in the order of rowLabels.
  table.values.push_back(static_cast<double>(r));
  if (e.sweepRows.empty()) return;
  const SweepRow& row = e.sweepRows[r];
  for (int32_t value : {row.scenario, row.repetition, row.level}) table.values.push_back(static_cast<double>(value));
}

// The kept trajectory as tables: the run without uncertainty, then each statistic over the draws.
void buildTrajectories(EnsembleResults& results) {
  const Ensemble& e = results.ensemble;
  // Without a kept trajectory the list stays empty, which fennow_engine_ensemble_trajectory
  // reports as no result.
  if (e.trajectoryRow < 0 || e.centralTrajectory.empty()) return;
  const std::size_t columns = e.trajectoryLabels.size();
  // One pass more than there are statistics: table 0 is the run without uncertainty and table s +
  // 1 is statistic s. fennow_engine_ensemble_trajectory relies on this shift.
  for (std::size_t t = 0; t <= kStatisticNames.size(); ++t) {
    const std::vector<double> values = t == 0 ? e.centralTrajectory : trajectorySummary(e, t - 1);
    ResultTable& table = results.trajectories.emplace_back();
    table.label = table.variable = "trajectory";
    table.columnLabels = {"year"};
    table.columnLabels.insert(table.columnLabels.end(), e.trajectoryLabels.begin(), e.trajectoryLabels.end());
    for (int32_t year = 1; year <= kSimulationYears; ++year) {
      table.values.push_back(static_cast<double>(year));
      for (std::size_t c = 0; c < columns; ++c) {
        // Years count from 1 and blocks from 0: with 5 columns, year 2 and column 3 give entry 1 *
        // 5 + 3 = 8. Entries past the end of values become NaN, so each table has kSimulationYears
        // full rows.
        const std::size_t i = static_cast<std::size_t>(year - 1) * columns + c;
        table.values.push_back(i < values.size() ? values[i] : std::nan(""));
      }
    }
    table.rows = kSimulationYears;
    table.columns = static_cast<int32_t>(table.columnLabels.size());
    // A later emplace_back may move this table, but moving the vector of labels hands over its
    // buffer, so the pointers sealed here keep pointing at the labels.
    sealTable(table);
  }
}

}  // namespace

// Fills the draws, central and summary tables and the trajectories from a finished
// results.ensemble. It appends, so it expects a fresh EnsembleResults. In each table the labels
// are written first and the values row by row in the same order; a column added to one side must
// be added to the other. The convergence table is left alone, as it is built on request.
void fennow::buildEnsembleTables(EnsembleResults& results) {
  const Ensemble& e = results.ensemble;
  const std::size_t columns = e.columnLabels.size();
  const std::size_t rows = e.rowNames.size();
  const std::vector<std::string> leading = rowLabels(e);

  ResultTable& draws = results.draws;
  draws.label = draws.variable = "draws";
  draws.columnLabels = {"draw"};
  draws.columnLabels.insert(draws.columnLabels.end(), leading.begin(), leading.end());
  draws.columnLabels.push_back("counts");
  for (const std::string& name : e.fieldNames) draws.columnLabels.push_back(name);
  for (const std::string& label : e.columnLabels) draws.columnLabels.push_back(label);
  // The labels must be complete here, since their number is the row width: 1000 draws of 2 rows
  // with 10 columns reserve 20000 values.
  draws.values.reserve(e.draws.size() * rows * draws.columnLabels.size());
  for (std::size_t d = 0; d < e.draws.size(); ++d) {
    const EnsembleDraw& draw = e.draws[d];
    for (std::size_t r = 0; r < rows; ++r) {
      // Draws carry their number in the ensemble, not their place in this run: with a first draw
      // of 101, the entry at index 0 is written as 101.
      draws.values.push_back(static_cast<double>(d) + static_cast<double>(e.firstDraw));
      appendRow(draws, e, r);
      // A draw with a problem keeps its rows and is marked with 0, so the table has the same
      // number of rows for each draw.
      draws.values.push_back(draw.problem.empty() ? 1.0 : 0.0);
      for (std::size_t f = 0; f < e.fieldNames.size(); ++f) {
        draws.values.push_back(f < draw.fieldValues.size() ? draw.fieldValues[f] : std::nan(""));
      }
      // A draw that lacks the values of this row gets NaN in their place: with 4 columns, row 1
      // needs at least 8 values. This keeps the row at full width and appendValues within the
      // vector.
      if (draw.values.size() < (r + 1) * columns) {
        for (std::size_t c = 0; c < columns; ++c) draws.values.push_back(std::nan(""));
      } else {
        appendValues(draws, draw.values, r, columns);
      }
    }
  }
  draws.columns = static_cast<int32_t>(draws.columnLabels.size());
  draws.rows = static_cast<int32_t>(e.draws.size() * rows);
  sealTable(draws);

  ResultTable& central = results.central;
  central.label = central.variable = "central";
  central.columnLabels = leading;
  // Only a sweep's central table carries the settings and the axis value. The labels added here
  // must match, in number and order, the values pushed in the row loop below.
  if (!e.sweepRows.empty()) {
    for (const SettingsColumn& column : kSettingsColumns) central.columnLabels.emplace_back(column.label);
    central.columnLabels.emplace_back("axis");
  }
  for (const std::string& label : e.columnLabels) central.columnLabels.push_back(label);
  for (std::size_t r = 0; r < rows; ++r) {
    appendRow(central, e, r);
    if (!e.sweepRows.empty()) {
      for (double value : e.sweepRows[r].settings) central.values.push_back(value);
      central.values.push_back(e.sweepRows[r].axisValue);
    }
    appendValues(central, e.central, r, columns);
  }
  central.columns = static_cast<int32_t>(central.columnLabels.size());
  central.rows = static_cast<int32_t>(rows);
  sealTable(central);

  const EnsembleSummary summary = summarize(e);
  ResultTable& table = results.summary;
  table.label = table.variable = "summary";
  table.columnLabels = leading;
  // The two extra columns tell the rows of one regulation or level apart: the statistic's index,
  // as fennow_ensemble_statistic takes it, and its quantile level.
  table.columnLabels.insert(table.columnLabels.end(), {"statistic", "quantile"});
  for (const std::string& label : e.columnLabels) table.columnLabels.push_back(label);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t s = 0; s < kStatisticNames.size(); ++s) {
      appendRow(table, e, r);
      table.values.push_back(static_cast<double>(s));
      // Statistic 0 is not a quantile and gets NaN; the others are shifted by one, so statistic 1
      // takes kQuantileLevels[0].
      table.values.push_back(s == 0 ? std::nan("") : kQuantileLevels[s - 1]);
      // The summary's blocks run through all statistics of a row before the next row: if there
      // were 4 statistics, row 2 and statistic 1 would be block 2 * 4 + 1 = 9.
      appendValues(table, summary.values, r * kStatisticNames.size() + s, columns);
    }
  }
  table.columns = static_cast<int32_t>(table.columnLabels.size());
  table.rows = static_cast<int32_t>(rows * kStatisticNames.size());
  sealTable(table);
  buildTrajectories(results);
}

namespace {

// Runs an ensemble on the engine: run(goOn, ensemble), where goOn(done) reports `unit`s done of total
// and answers false on a cancel; the results replace the engine's last ensemble when it finishes.
template <typename Run>
int runOnEngine(fennow_engine& engine, int32_t total, const char* unit, int32_t statusQuoRow, int32_t scenarioType,
                const std::string& origin, const Run& run) {
  // Runs inside guardedRun, which has already cleared cancelRequested and marked the engine as
  // running. The counters are atomic because they may be read while the run is going on.
  engine.levelsTotal.store(total);
  engine.levelsDone.store(0);
  // The last ensemble goes before the new one starts, so a cancelled or failed run leaves none.
  // Settings refused before this point leave it in place.
  engine.ensemble.reset();
  // The count is stored before either way of stopping is tested, so the cancel message below can
  // quote it. A cancel request wins without the callback being called; otherwise a nonzero answer
  // from the callback stops the run.
  const auto goOn = [&](int32_t done) {
    engine.levelsDone.store(done);
    if (engine.cancelRequested.load(std::memory_order_acquire)) return false;
    return engine.progress == nullptr || engine.progress(engine.progressUser, done, total) == 0;
  };
  // Asked once before any work, so a cancel or a refusal by the callback at 0 stops the run before
  // anything is simulated.
  if (!goOn(0)) return FENNOW_E_CANCELLED;
  auto results = std::make_unique<EnsembleResults>();
  // Any false from run is reported as a cancel, with the last count goOn stored, as in "cancelled
  // after 40 of 200 draws".
  if (!run(goOn, results->ensemble)) {
    engine.error = "the ensemble was cancelled after " + std::to_string(engine.levelsDone.load()) + " of " +
                   std::to_string(total) + " " + unit;
    return FENNOW_E_CANCELLED;
  }
  results->names = results->ensemble.rowNames;
  results->statusQuo = statusQuoRow;
  results->scenarioType = scenarioType;
  results->origin = origin;
  buildEnsembleTables(*results);
  // Handed over only when all tables are built. The handlers in guardedRun do not reset ensemble,
  // so an exception above must find it empty rather than half built.
  engine.ensemble = std::move(results);
  engine.error.clear();
  return FENNOW_OK;
}

// Runs an ensemble of regulations or lever values. The checks happen inside guardedRun because
// they write engine.error, which belongs to the run while the engine is marked as running.
int ensembleOnEngine(fennow_engine& engine, const fennow_settings& settings, const fennow_ensemble& record,
                     EvaluationRequest evaluation, int32_t statusQuoRow) {
  return guardedRun(engine, [&] {
    EnsembleRequest request;
    fennow_settings full;
    if (auto problem = ensembleRequestOf(settings, record, request, full)) {
      engine.error = *problem + "; nothing was run";
      return FENNOW_E_SETTING;
    }
    // The body runs once, so it can move the evaluation out of the parameter it captured by
    // reference.
    request.evaluation = std::move(evaluation);
    request.trajectoryRow = engine.ensembleTrajectoryRow;
    // Comes after the evaluation and the trajectory row are in place, as the check is given the
    // whole request.
    if (auto problem = ensembleProblem(request)) {
      engine.error = *problem + "; nothing was run";
      return FENNOW_E_SETTING;
    }
    return runOnEngine(engine, request.draws, "draws", statusQuoRow, -1, ensembleOrigin(request.seed, request.uncertainty),
                       [&](const auto& goOn, Ensemble& ensemble) {
      // Set here because goOn exists only inside runOnEngine. The total the ensemble reports is
      // ignored; the host sees the one passed to runOnEngine.
      request.progress = [&](int32_t done, int32_t) { return goOn(done); };
      return runEnsemble(request, ensemble);
    });
  });
}

// Runs an ensemble over a whole sweep. The settings, uncertainty and draws are read by the same
// ensembleRequestOf as for regulations and then copied into the sweep's own request, so both kinds
// accept the same records.
int sweepEnsembleOnEngine(fennow_engine& engine, const fennow_settings& settings, const fennow_ensemble& record) {
  return guardedRun(engine, [&] {
    EnsembleRequest common;
    fennow_settings full;
    if (auto problem = ensembleRequestOf(settings, record, common, full)) {
      engine.error = *problem + "; nothing was run";
      return FENNOW_E_SETTING;
    }
    SweepEnsembleRequest request;
    request.settings = common.settings;
    request.uncertainty = common.uncertainty;
    request.seed = common.seed;
    request.draws = common.draws;
    request.threads = common.threads;
    request.firstDraw = common.firstDraw;
    request.trajectoryRow = engine.ensembleTrajectoryRow;
    if (auto problem = sweepEnsembleProblem(request)) {
      engine.error = *problem + "; nothing was run";
      return FENNOW_E_SETTING;
    }
    // Progress counts level simulations, and the 1 stands for the run without uncertainty: 200
    // draws of a sweep with 44 levels make 201 * 44 = 8844.
    const int32_t total = (request.draws + 1) * sweepLevelCount(request.settings.scenarioType);
    return runOnEngine(engine, total, "level simulations", -1, request.settings.scenarioType,
                       ensembleOrigin(request.seed, request.uncertainty), [&](const auto& goOn, Ensemble& ensemble) {
      request.progress = [&](int64_t done, int64_t) { return goOn(static_cast<int32_t>(done)); };
      return runSweepEnsemble(request, ensemble);
    });
  });
}

// Turns away a request whose regulations or levers cannot be read, before guardedRun is entered.
// The busy test comes first because engine.error must not be written while a run may be using it.
int refuse(fennow_engine& engine, const std::string& problem) {
  if (engine.running.load(std::memory_order_acquire)) return FENNOW_E_BUSY;
  engine.error = problem + "; nothing was run";
  return FENNOW_E_SETTING;
}

// The argument checks shared by the calls that start an ensemble. FENNOW_OK only means that the
// pointers are there; it does not reserve the engine, which guardedRun does under its lock. With a
// null engine there is nowhere to leave a message.
int startEnsemble(fennow_engine* engine, const fennow_settings* settings, const fennow_ensemble* ensemble) {
  if (engine == nullptr) return FENNOW_E_ARGUMENT;
  if (settings == nullptr || ensemble == nullptr) {
    if (engine->running.load(std::memory_order_acquire)) return FENNOW_E_BUSY;
    engine->error = settings == nullptr ? "settings is NULL" : "ensemble is NULL";
    return FENNOW_E_ARGUMENT;
  }
  return FENNOW_OK;
}

// The last ensemble, or null for a null engine, during a run or when there is none. The calls
// built on it cannot tell these cases apart and answer 0, -1 or null.
const EnsembleResults* ensembleOf(const fennow_engine* engine) {
  if (engine == nullptr || engine->running.load(std::memory_order_acquire)) return nullptr;
  return engine->ensemble.get();
}

// The member pointer selects the table, so the draws, central and summary calls share one set of
// checks. The table given out refers to memory of the engine's ensemble and must not be used once
// another ensemble run has begun.
int giveTable(const fennow_engine* engine, const ResultTable EnsembleResults::*table, fennow_table* out) {
  if (engine == nullptr || out == nullptr) return FENNOW_E_ARGUMENT;
  if (engine->running.load(std::memory_order_acquire)) return FENNOW_E_BUSY;
  if (!engine->ensemble) return FENNOW_E_NO_RESULT;
  fillTable((*engine->ensemble).*table, *out);
  return FENNOW_OK;
}

}  // namespace

extern "C" {

// Hosts call this before setting fields: struct_size tells completedEnsemble how many bytes of the
// record it may read.
FENNOW_API void fennow_ensemble_init(fennow_ensemble* ensemble) {
  if (ensemble == nullptr) return;
  ensemble->struct_size = sizeof(fennow_ensemble);
  ensemble->draws = kDefaultDraws;
  ensemble->seed = kDefaultSeed;
  ensemble->uncertainty = nullptr;
  ensemble->first_draw = 1;
}

// Tests the settings and the ensemble record as a run would, without an engine. Regulations,
// levers and the kept trajectory row are not part of it, so a run can still be refused after
// FENNOW_OK. On success the message is emptied.
FENNOW_API int fennow_ensemble_check(const fennow_settings* settings, const fennow_ensemble* ensemble, char* message,
                                     size_t size) {
  if (settings == nullptr || ensemble == nullptr) return FENNOW_E_ARGUMENT;
  try {
    EnsembleRequest request;
    fennow_settings full;
    if (auto problem = ensembleRequestOf(*settings, *ensemble, request, full)) {
      copyName(*problem, message, size);
      return FENNOW_E_SETTING;
    }
    copyName("", message, size);
    return FENNOW_OK;
  } catch (...) {
    return FENNOW_E_MEMORY;
  }
}

FENNOW_API int fennow_engine_ensemble(fennow_engine* engine, const fennow_settings* settings,
                                      const fennow_ensemble* ensemble, const fennow_regulation* regulations,
                                      int32_t count, int32_t status_quo) {
  // Declared first so that it covers the whole call, up to and including the return.
  const FloatEnvironmentGuard floatEnvironment;
  if (const int code = startEnsemble(engine, settings, ensemble); code != FENNOW_OK) return code;
  try {
    EvaluationRequest request;
    if (auto problem = regulationsRequest(regulations, count, status_quo, request)) return refuse(*engine, *problem);
    return ensembleOnEngine(*engine, *settings, *ensemble, std::move(request), status_quo);
  } catch (...) {
    // Exceptions inside the run are turned into codes by guardedRun; this catches those thrown
    // around it, such as while the request is built, since none may cross the C boundary.
    return FENNOW_E_MEMORY;
  }
}

FENNOW_API int fennow_engine_ensemble_levers(fennow_engine* engine, const fennow_settings* settings,
                                             const fennow_ensemble* ensemble, const fennow_regulation* status_quo,
                                             const fennow_lever_values* levers, int32_t lever_count) {
  const FloatEnvironmentGuard floatEnvironment;
  if (const int code = startEnsemble(engine, settings, ensemble); code != FENNOW_OK) return code;
  try {
    EvaluationRequest request;
    if (auto problem = leversRequest(status_quo, levers, lever_count, request)) return refuse(*engine, *problem);
    // No status quo row is recorded for levers, so fennow_engine_ensemble_status_quo answers -1
    // afterwards.
    return ensembleOnEngine(*engine, *settings, *ensemble, std::move(request), -1);
  } catch (...) {
    return FENNOW_E_MEMORY;
  }
}

FENNOW_API int32_t fennow_engine_ensemble_count(const fennow_engine* engine) {
  const EnsembleResults* results = ensembleOf(engine);
  return results != nullptr ? static_cast<int32_t>(results->names.size()) : 0;
}

// The name belongs to the engine's ensemble and ends with it when the next ensemble run starts.
FENNOW_API const char* fennow_engine_ensemble_name(const fennow_engine* engine, int32_t row) {
  const EnsembleResults* results = ensembleOf(engine);
  if (results == nullptr || row < 0 || row >= static_cast<int32_t>(results->names.size())) return nullptr;
  return results->names[static_cast<std::size_t>(row)].c_str();
}

FENNOW_API int32_t fennow_engine_ensemble_status_quo(const fennow_engine* engine) {
  const EnsembleResults* results = ensembleOf(engine);
  return results != nullptr ? results->statusQuo : -1;
}

FENNOW_API int fennow_engine_ensemble_draws(const fennow_engine* engine, fennow_table* out) {
  return giveTable(engine, &EnsembleResults::draws, out);
}

FENNOW_API int fennow_engine_ensemble_central(const fennow_engine* engine, fennow_table* out) {
  return giveTable(engine, &EnsembleResults::central, out);
}

FENNOW_API int fennow_engine_ensemble_summary(const fennow_engine* engine, fennow_table* out) {
  return giveTable(engine, &EnsembleResults::summary, out);
}

FENNOW_API int32_t fennow_ensemble_statistic_count(void) { return static_cast<int32_t>(kStatisticNames.size()); }

FENNOW_API const char* fennow_ensemble_statistic(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(kStatisticNames.size())) return nullptr;
  return kStatisticNames[static_cast<std::size_t>(index)].data();
}

FENNOW_API int fennow_engine_ensemble_target(const fennow_engine* engine, const char* target, double* probabilities,
                                             int32_t size, char* message, size_t message_size) {
  // A null probabilities is accepted with size 0, which lets a host check a target without
  // fetching the shares.
  if (engine == nullptr || target == nullptr || (probabilities == nullptr && size > 0)) return FENNOW_E_ARGUMENT;
  if (engine->running.load(std::memory_order_acquire)) return FENNOW_E_BUSY;
  if (!engine->ensemble) return FENNOW_E_NO_RESULT;
  try {
    std::string problem;
    const std::optional<Target> parsed = parseTarget(target, engine->ensemble->ensemble.columnLabels, problem);
    if (!parsed) {
      copyName(problem, message, message_size);
      return FENNOW_E_SETTING;
    }
    const std::vector<double> shares = targetProbabilities(engine->ensemble->ensemble, *parsed);
    // Copies no more than both sides hold: with 3 rows and size 2, the first two shares are
    // written and the call still succeeds.
    for (std::size_t r = 0; r < shares.size() && r < static_cast<std::size_t>(size); ++r) probabilities[r] = shares[r];
    return FENNOW_OK;
  } catch (...) {
    return FENNOW_E_MEMORY;
  }
}

// The engine keeps a single convergence table, so each successful call replaces the one an earlier
// call gave out. The column must match a label of the ensemble exactly; an unknown one is an
// argument error without a message.
FENNOW_API int fennow_engine_ensemble_convergence(fennow_engine* engine, int32_t regulation, const char* column,
                                                  fennow_table* out) {
  if (engine == nullptr || column == nullptr || out == nullptr) return FENNOW_E_ARGUMENT;
  if (engine->running.load(std::memory_order_acquire)) return FENNOW_E_BUSY;
  if (!engine->ensemble) return FENNOW_E_NO_RESULT;
  try {
    EnsembleResults& results = *engine->ensemble;
    const std::vector<std::string>& labels = results.ensemble.columnLabels;
    const auto found = std::find(labels.begin(), labels.end(), std::string(column));
    if (found == labels.end() || regulation < 0 || regulation >= static_cast<int32_t>(results.names.size())) {
      return FENNOW_E_ARGUMENT;
    }
    ResultTable& table = results.convergence;
    table = ResultTable{};
    table.label = table.variable = "convergence";
    table.columnLabels = {"n", "mean", "q10", "q50", "q90"};
    const std::vector<double> rows =
        convergence(results.ensemble, regulation, static_cast<int32_t>(found - labels.begin()));
    // Copied rather than moved because the table's vector uses another allocator. The numbers come
    // five to a row, so 200 of them make 40 rows.
    table.values.assign(rows.begin(), rows.end());
    table.columns = 5;
    table.rows = static_cast<int32_t>(rows.size() / 5);
    sealTable(table);
    fillTable(table, *out);
    return FENNOW_OK;
  } catch (...) {
    return FENNOW_E_MEMORY;
  }
}

FENNOW_API int32_t fennow_engine_ensemble_problem_count(const fennow_engine* engine) {
  const EnsembleResults* results = ensembleOf(engine);
  if (results == nullptr) return 0;
  int32_t count = 0;
  for (const EnsembleDraw& draw : results->ensemble.draws) count += draw.problem.empty() ? 0 : 1;
  return count;
}

// The index counts only the draws with a problem: if the second and fourth draws have one, index 1
// gives the fourth draw's sentence. It runs from 0 to below fennow_engine_ensemble_problem_count.
FENNOW_API const char* fennow_engine_ensemble_problem(const fennow_engine* engine, int32_t index) {
  const EnsembleResults* results = ensembleOf(engine);
  if (results == nullptr || index < 0) return nullptr;
  int32_t seen = 0;
  for (const EnsembleDraw& draw : results->ensemble.draws) {
    if (draw.problem.empty()) continue;
    if (seen++ == index) return draw.problem.c_str();
  }
  return nullptr;
}

FENNOW_API int fennow_engine_ensemble_sweep(fennow_engine* engine, const fennow_settings* settings,
                                            const fennow_ensemble* ensemble) {
  const FloatEnvironmentGuard floatEnvironment;
  if (const int code = startEnsemble(engine, settings, ensemble); code != FENNOW_OK) return code;
  try {
    return sweepEnsembleOnEngine(*engine, *settings, *ensemble);
  } catch (...) {
    return FENNOW_E_MEMORY;
  }
}

// -1 stands both for an ensemble of regulations and for no readable ensemble;
// fennow_engine_ensemble_count tells them apart.
FENNOW_API int32_t fennow_engine_ensemble_scenario_type(const fennow_engine* engine) {
  const EnsembleResults* results = ensembleOf(engine);
  return results != nullptr ? results->scenarioType : -1;
}

// Needs no engine. The caller must give rows room for the whole result, as its size is not passed
// in. A count of 0 allows null pointers, and a negative return is an error code rather than a
// count.
FENNOW_API int32_t fennow_ensemble_convergence_of(const double* values, int32_t count, double* rows) {
  if (count < 0 || (count > 0 && (values == nullptr || rows == nullptr))) return FENNOW_E_ARGUMENT;
  try {
    const std::vector<double> out = convergenceOf(std::vector<double>(values, values + count));
    std::copy(out.begin(), out.end(), rows);
    return count;
  } catch (...) {
    return FENNOW_E_MEMORY;
  }
}

// The row stays set for later ensembles until it is changed; -1 turns it off. There is no upper
// limit here because the number of rows is known only once an ensemble is requested.
FENNOW_API int fennow_engine_ensemble_keep_trajectory(fennow_engine* engine, int32_t row) {
  if (engine == nullptr || row < -1) return FENNOW_E_ARGUMENT;
  if (engine->running.load(std::memory_order_acquire)) return FENNOW_E_BUSY;
  engine->ensembleTrajectoryRow = row;
  return FENNOW_OK;
}

FENNOW_API int fennow_engine_ensemble_trajectory(const fennow_engine* engine, int32_t statistic, fennow_table* out) {
  if (engine == nullptr || out == nullptr) return FENNOW_E_ARGUMENT;
  if (engine->running.load(std::memory_order_acquire)) return FENNOW_E_BUSY;
  if (!engine->ensemble || engine->ensemble->trajectories.empty()) return FENNOW_E_NO_RESULT;
  // -1 asks for the run without uncertainty, which the shift by one below turns into table 0. A
  // list that is not empty holds one table more than there are statistics, so the index stays
  // within it.
  if (statistic < -1 || statistic >= static_cast<int32_t>(kStatisticNames.size())) return FENNOW_E_ARGUMENT;
  fillTable(engine->ensemble->trajectories[static_cast<std::size_t>(statistic + 1)], *out);
  return FENNOW_OK;
}

}  // extern "C"
