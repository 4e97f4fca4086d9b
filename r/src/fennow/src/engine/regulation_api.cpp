// The exported calls of regulations, lever values and grids: the regulation record at the C boundary,
// the evaluation on an engine and its results in memory.
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/float_environment.h"
#include "engine/api_support.h"
#include "engine/engine_run.h"
#include "engine/engine_state.h"
#include "engine/profile_check.h"
#include "engine/regulation_requests.h"
#include "engine/regulation_run.h"
#include "engine/settings_check.h"
#include "engine/trajectory_tables.h"
#include "fennow/engine.h"
#include "output/catalogue.h"
#include "sweep/regulation.h"

namespace {

using namespace fennow;

// The checks and messages here use the limit of the C header, so it must stay equal to the
// engine's own.
static_assert(FENNOW_MAX_REGULATIONS == kMaxRegulations);

// The record's fields in the order of the field table.
constexpr std::array<double fennow_regulation::*, kRegulationFieldCount> kMembers{
    &fennow_regulation::min_size_cm, &fennow_regulation::max_size_cm, &fennow_regulation::bag,
    &fennow_regulation::licence_density, &fennow_regulation::fry, &fennow_regulation::fingerlings,
    &fennow_regulation::adults, &fennow_regulation::stocking_interval_years};

// Copies the C record field by field through kMembers, so values[i] is the field at place i of the
// field table. A NULL name becomes an empty one.
Regulation regulationOf(const fennow_regulation& record) {
  Regulation regulation;
  regulation.name = record.name != nullptr ? record.name : "";
  for (std::size_t i = 0; i < kMembers.size(); ++i) regulation.values[i] = record.*kMembers[i];
  return regulation;
}

// Finds a field of the record by its name. A NULL record, a NULL name and an unknown name all give
// nullptr, which set and get turn into FENNOW_E_ARGUMENT. It works only while kMembers has the
// order that regulationFieldIndex counts in.
double* member(fennow_regulation* regulation, const char* field) {
  if (regulation == nullptr || field == nullptr) return nullptr;
  const std::optional<int> index = regulationFieldIndex(field);
  return index ? &(regulation->*kMembers[static_cast<std::size_t>(*index)]) : nullptr;
}

// The table of an evaluation: the fields as given, the settings columns, every output variable, the
// indicators.
ResultTable evaluationTable(const Evaluation& evaluation) {
  ResultTable table;
  table.label = "regulations";
  table.variable = table.label;
  // The three groups of labels must be added in the same order as the three groups of values in
  // the row loop below, or the columns would carry the wrong headings.
  for (const RegulationFieldRule& rule : kRegulationFields) table.columnLabels.emplace_back(rule.name);
  for (const SettingsColumn& column : kSettingsColumns) table.columnLabels.emplace_back(column.label);
  for (std::string& label : outcomeLabels(evaluation)) table.columnLabels.push_back(std::move(label));
  table.columns = static_cast<int32_t>(table.columnLabels.size());
  table.rows = static_cast<int32_t>(evaluation.outcomes.size());
  // Widened before multiplying, so that the product is not formed in 32 bits.
  table.values.reserve(static_cast<std::size_t>(table.rows) * static_cast<std::size_t>(table.columns));
  for (std::size_t r = 0; r < evaluation.outcomes.size(); ++r) {
    // Outcomes and regulations run in parallel: outcome r belongs to regulation r, and both make
    // up row r.
    const RegulationOutcome& outcome = evaluation.outcomes[r];
    for (double value : evaluation.regulations[r].values) table.values.push_back(value);
    for (double value : outcome.settings) table.values.push_back(value);
    std::vector<double> values;
    appendOutcomeValues(outcome, evaluation.groups, values);
    table.values.insert(table.values.end(), values.begin(), values.end());
  }
  sealTable(table);
  return table;
}

// Checks the settings and the regulations, evaluates them on the engine and keeps the results.
int evaluateOnEngine(fennow_engine& engine, const fennow_settings& settings, EvaluationRequest request,
                     int32_t statusQuoRow) {
  // Inside the guarded run the checks come first, then the model and the engine's counters are
  // changed, then the simulations run, and the results are handed over last.
  return guardedRun(engine, [&] {
    std::string problem;
    const std::optional<fennow_settings> full = completedRecord(settings, problem);
    if (!full) {
      engine.error = problem;
      return FENNOW_E_SETTING;
    }
    const RunSettings run = runSettingsOf(*full);
    if (auto settingsProblem = sweepRecordProblem(*full, Scope::EngineOnly, SettingNames::Engine)) {
      engine.error = *settingsProblem + "; nothing was run";
      return FENNOW_E_SETTING;
    }
    // Settings without a profile of their own skip this check.
    if (run.profile) {
      if (auto error = profileError(*run.profile)) {
        engine.error = "profile '" + run.profile->name + "': " + *error + "; nothing was run";
        return FENNOW_E_SETTING;
      }
    }
    // The last check. A refusal up to this point returns before the model's settings are replaced
    // and before the previous evaluation is dropped.
    if (auto regulationProblem = evaluationProblem(request)) {
      engine.error = *regulationProblem + "; nothing was run";
      return FENNOW_E_SETTING;
    }
    Model& model = *engine.model;
    model.settings = run;
    // Trajectories and threads come from the completed settings, whatever the request held before.
    request.trajectories = full->trajectories != 0;
    request.threads = full->threads;
    const auto total = static_cast<int32_t>(request.regulations.size());
    engine.levelsTotal.store(total);
    engine.levelsDone.store(0);
    // The old results go before the first simulation, so a cancelled evaluation leaves none behind
    // rather than those of an earlier request.
    engine.evaluation.reset();
    // Stores the count first, so that it is current for other threads and for the cancel message,
    // then asks whether to continue. Either a cancel request or a nonzero return from the caller's
    // progress function stops the evaluation; without such a function only the request counts.
    const auto goOn = [&](int32_t done) {
      engine.levelsDone.store(done);
      if (engine.cancelRequested.load(std::memory_order_acquire)) return false;
      return engine.progress == nullptr || engine.progress(engine.progressUser, done, total) == 0;
    };
    // Reports 0 done before any work, which lets a cancel that is already pending stop the
    // evaluation before the first simulation.
    if (!goOn(0)) return FENNOW_E_CANCELLED;
    // The second argument is ignored because total is already known. The function refers to locals
    // of this run, so it must not be called after the run has returned.
    request.progress = [&](int32_t done, int32_t) { return goOn(done); };

    Evaluation evaluation;
    // A false return is taken as a cancel; the message quotes the last count that goOn stored.
    if (!evaluateRegulations(model, request, evaluation)) {
      engine.error = "the evaluation was cancelled after " + std::to_string(engine.levelsDone.load()) + " of " +
                     std::to_string(total) + " simulations";
      return FENNOW_E_CANCELLED;
    }
    // Built apart from the engine and attached only when complete, so an exception on the way
    // leaves the engine without an evaluation instead of with half of one.
    auto results = std::make_unique<EvaluationResults>();
    for (const Regulation& regulation : evaluation.regulations) results->names.push_back(regulation.name);
    results->statusQuo = statusQuoRow;
    // Has to come before the trajectories are moved out of the outcomes below, since the table is
    // made from those outcomes.
    results->table = evaluationTable(evaluation);
    if (request.trajectories) {
      std::vector<Trajectory> trajectories;
      for (RegulationOutcome& outcome : evaluation.outcomes) trajectories.push_back(std::move(outcome.trajectory));
      // Only the first groups entries of classNames are used; the range passes on just those.
      const std::vector<std::string> classes(evaluation.classNames.begin(),
                                             evaluation.classNames.begin() + evaluation.groups);
      results->trajectories = trajectoryTables(trajectories, classes);
    }
    engine.evaluation = std::move(results);
    engine.error.clear();
    return FENNOW_OK;
  });
}

// Tests the two pointers that must be valid before the settings can be dereferenced. While a run
// is active the error text is left alone, because the run writes to the same string, and the
// caller gets FENNOW_E_BUSY.
int startEvaluation(fennow_engine* engine, const fennow_settings* settings) {
  if (engine == nullptr) return FENNOW_E_ARGUMENT;
  if (settings == nullptr) {
    if (engine->running.load(std::memory_order_acquire)) return FENNOW_E_BUSY;
    engine->error = "settings is NULL";
    return FENNOW_E_ARGUMENT;
  }
  return FENNOW_OK;
}

// Reports a request that failed its checks before the guarded run was entered. As in
// startEvaluation, the running flag is read before the error text is touched.
int refuse(fennow_engine& engine, const std::string& problem) {
  if (engine.running.load(std::memory_order_acquire)) return FENNOW_E_BUSY;
  engine.error = problem + "; nothing was run";
  return FENNOW_E_SETTING;
}

// Why a list of count regulations with that status quo cannot run; nothing when it can.
std::optional<std::string> listProblem(const fennow_regulation* regulations, int32_t count, int32_t statusQuo) {
  // Comes first because the later steps index the array and quote count - 1 as the highest status
  // quo; a count of 3 accepts 0..2.
  if (count <= 0 || regulations == nullptr) return std::string("no regulation to evaluate; give at least one");
  if (count > FENNOW_MAX_REGULATIONS) {
    return std::to_string(count) + " regulations asked for, accepted at most " +
           std::to_string(FENNOW_MAX_REGULATIONS) + ", one simulation each";
  }
  if (statusQuo < 0 || statusQuo >= count) {
    return "the status quo is regulation " + std::to_string(statusQuo) + ", accepted 0.." + std::to_string(count - 1) +
           " (one of the regulations)";
  }
  // The records are converted only once count is known to be within the limit; rules about the
  // regulations themselves are left to regulationListProblem.
  std::vector<Regulation> list;
  for (int32_t i = 0; i < count; ++i) list.push_back(regulationOf(regulations[i]));
  return regulationListProblem(list, static_cast<std::size_t>(statusQuo));
}

// Gives nullptr for a NULL engine, during a run and when there are no results, so the getters
// built on it cannot tell these apart. The engine keeps ownership, and the next evaluation to pass
// its checks discards the object.
const EvaluationResults* evaluationOf(const fennow_engine* engine) {
  if (engine == nullptr || engine->running.load(std::memory_order_acquire)) return nullptr;
  return engine->evaluation.get();
}


}  // namespace

namespace fennow {

// Fills out only after the whole list has passed. The regulations are appended, so out must arrive
// with an empty list for statusQuo to pick the right one. The status quo also stays in the list as
// an ordinary row.
std::optional<std::string> regulationsRequest(const fennow_regulation* regulations, int32_t count, int32_t statusQuo,
                                              EvaluationRequest& out) {
  if (auto problem = listProblem(regulations, count, statusQuo)) return problem;
  for (int32_t i = 0; i < count; ++i) out.regulations.push_back(regulationOf(regulations[i]));
  out.statusQuo = out.regulations[static_cast<std::size_t>(statusQuo)];
  return std::nullopt;
}

// Builds the regulations from one lever, or from the combinations of two. Both levers are checked
// in full before statusQuo or regulations in out is written, so a refusal leaves out unchanged.
std::optional<std::string> leversRequest(const fennow_regulation* statusQuo, const fennow_lever_values* levers,
                                         int32_t leverCount, EvaluationRequest& out) {
  if (levers == nullptr || leverCount < 1 || leverCount > 2) {
    return std::string("a sweep has one lever and a grid two; " + std::to_string(leverCount) + " were given");
  }
  std::array<int, 2> fields{};
  std::array<std::vector<double>, 2> values;
  // A double, so that the product of two very large counts cannot wrap round and slip under the
  // limit. Levers with 20 and 30 values make 600 cells.
  double cells = 1.0;
  for (int32_t l = 0; l < leverCount; ++l) {
    const fennow_lever_values& lever = levers[l];
    // A lever with a NULL field name is handled like an unknown one, and the message then lists
    // the accepted names.
    const std::optional<int> field = lever.field != nullptr ? regulationFieldIndex(lever.field) : std::nullopt;
    if (!field) {
      std::string names;
      for (const RegulationFieldRule& rule : kRegulationFields) names += (names.empty() ? "" : ", ") + std::string(rule.name);
      return std::string("lever " + std::to_string(l + 1) + " is '" +
                                 std::string(lever.field != nullptr ? lever.field : "") + "', accepted " + names);
    }
    if (lever.count <= 0 || lever.values == nullptr) {
      return std::string("lever " + std::string(lever.field) + " has no values; give at least one");
    }
    // Only the second lever has something to compare with; fields[0] was set in the first pass.
    if (l == 1 && *field == fields[0]) {
      return std::string("both levers of the grid are " + std::string(lever.field) + "; give two different ones");
    }
    fields[static_cast<std::size_t>(l)] = *field;
    cells *= static_cast<double>(lever.count);
    // Tested before the values are copied, so a list that is too long costs no memory.
    if (cells > static_cast<double>(FENNOW_MAX_REGULATIONS)) {
      return std::string("the levers give more than " + std::to_string(FENNOW_MAX_REGULATIONS) +
                                 " simulations (a grid's cells are the product of its levers' value counts)");
    }
    values[static_cast<std::size_t>(l)].assign(lever.values, lever.values + lever.count);
  }
  // A given status quo without a name gets one. With none given, out.statusQuo keeps the field
  // values it came with and is only named.
  if (statusQuo != nullptr) {
    out.statusQuo = regulationOf(*statusQuo);
    if (out.statusQuo.name.empty()) out.statusQuo.name = "status quo";
  } else {
    out.statusQuo.name = "unregulated";
  }
  out.regulations = leverCount == 1 ? leverRegulations(out.statusQuo, fields[0], values[0])
                                    : gridRegulations(out.statusQuo, fields[0], values[0], fields[1], values[1]);
  return std::nullopt;
}

}  // namespace fennow

extern "C" {

// Stores the name pointer without copying the text, so the text must outlive the record. Every
// field starts as NaN, which stays distinct from any number a caller sets, 0 included.
FENNOW_API void fennow_regulation_init(fennow_regulation* regulation, const char* name) {
  if (regulation == nullptr) return;
  regulation->name = name;
  for (double fennow_regulation::*field : kMembers) regulation->*field = std::nan("");
}

FENNOW_API int32_t fennow_regulation_field_count(void) { return kRegulationFieldCount; }

FENNOW_API int fennow_regulation_field(int32_t index, fennow_regulation_field_info* out) {
  if (out == nullptr || index < 0 || index >= kRegulationFieldCount) return FENNOW_E_ARGUMENT;
  // The texts handed out belong to the static field table and must not be freed. A field without
  // an upper bound reports DBL_MAX as its highest value.
  const RegulationFieldRule& rule = kRegulationFields[static_cast<std::size_t>(index)];
  // The table's texts are string literals, so their data is NUL-terminated.
  *out = {rule.name.data(), rule.unit.data(), rule.words.data(), rule.none.data(),
          rule.lowest,      rule.highest == kUnbounded ? DBL_MAX : rule.highest, rule.whole ? 1 : 0};
  return FENNOW_OK;
}

// Stores the value as it is; no range is tested at this point.
FENNOW_API int fennow_regulation_set(fennow_regulation* regulation, const char* field, double value) {
  double* target = member(regulation, field);
  if (target == nullptr) return FENNOW_E_ARGUMENT;
  *target = value;
  return FENNOW_OK;
}

FENNOW_API int fennow_regulation_get(const fennow_regulation* regulation, const char* field, double* out) {
  // The cast lets the lookup be shared with fennow_regulation_set; the record is only read through
  // the result.
  const double* source = member(const_cast<fennow_regulation*>(regulation), field);
  if (source == nullptr || out == nullptr) return FENNOW_E_ARGUMENT;
  *out = *source;
  return FENNOW_OK;
}

FENNOW_API int fennow_regulation_parse(const char* text, fennow_regulation* out, char* name_buffer,
                                       size_t name_size, char* message, size_t size) {
  if (text == nullptr || out == nullptr || name_buffer == nullptr || name_size == 0) return FENNOW_E_ARGUMENT;
  try {
    Regulation regulation;
    std::string problem;
    if (!parseRegulation(text, regulation, problem)) {
      copyName(problem, message, size);
      return FENNOW_E_SETTING;
    }
    // Equality is refused too, because the terminating NUL needs a byte: a name of 8 bytes takes a
    // buffer of 9. The test precedes the first write, so a refusal changes neither out nor
    // name_buffer.
    if (regulation.name.size() >= name_size) {
      copyName("the name '" + regulation.name + "' is longer than its buffer of " + std::to_string(name_size) +
                   " bytes",
               message, size);
      return FENNOW_E_ARGUMENT;
    }
    copyName(regulation.name, name_buffer, name_size);
    // The record points into the caller's buffer, which must therefore live and stay unchanged as
    // long as the record is used.
    out->name = name_buffer;
    for (std::size_t i = 0; i < kMembers.size(); ++i) out->*kMembers[i] = regulation.values[i];
    return FENNOW_OK;
  } catch (...) {
    // No C++ exception may cross the C boundary; whatever was thrown is reported as a memory
    // failure.
    return FENNOW_E_MEMORY;
  }
}

FENNOW_API int fennow_lever_values_parse(const char* text, double* values, int32_t size, int32_t* count,
                                         char* message, size_t message_size) {
  if (text == nullptr || count == nullptr || (values == nullptr && size > 0) || size < 0) return FENNOW_E_ARGUMENT;
  try {
    std::string problem;
    const std::optional<std::vector<double>> parsed = parseLeverValues(text, problem);
    if (!parsed) {
      copyName(problem, message, message_size);
      return FENNOW_E_SETTING;
    }
    *count = static_cast<int32_t>(parsed->size());
    // Writes at most size values, while count already holds the full number. Five values with room
    // for 3 fill 3 and report 5, so a call with NULL and size 0 can ask for the length first.
    for (std::size_t i = 0; i < parsed->size() && i < static_cast<std::size_t>(size); ++i) values[i] = (*parsed)[i];
    return FENNOW_OK;
  } catch (...) {
    return FENNOW_E_MEMORY;
  }
}

FENNOW_API int fennow_regulations_check(const fennow_regulation* regulations, int32_t count, int32_t status_quo,
                                        char* message, size_t size) {
  // Only a NULL array that claims entries is an argument error. A count of 0 goes on to
  // listProblem and comes back as FENNOW_E_SETTING with a message.
  if (regulations == nullptr && count > 0) return FENNOW_E_ARGUMENT;
  try {
    const std::optional<std::string> problem = listProblem(regulations, count, status_quo);
    if (!problem) return FENNOW_OK;
    copyName(*problem, message, size);
    return FENNOW_E_SETTING;
  } catch (...) {
    return FENNOW_E_MEMORY;
  }
}

FENNOW_API int fennow_engine_evaluate(fennow_engine* engine, const fennow_settings* settings,
                                      const fennow_regulation* regulations, int32_t count, int32_t status_quo) {
  // Lives until the call returns, so building the request and running the evaluation both happen
  // within it.
  const FloatEnvironmentGuard floatEnvironment;
  if (const int code = startEvaluation(engine, settings); code != FENNOW_OK) return code;
  try {
    EvaluationRequest request;
    // The regulations are checked here, ahead of the settings, so when both are wrong the caller
    // hears about the regulations.
    if (auto problem = regulationsRequest(regulations, count, status_quo, request)) return refuse(*engine, *problem);
    return evaluateOnEngine(*engine, *settings, std::move(request), status_quo);
  } catch (...) {
    return FENNOW_E_MEMORY;
  }
}

FENNOW_API int fennow_engine_evaluate_levers(fennow_engine* engine, const fennow_settings* settings,
                                             const fennow_regulation* status_quo, const fennow_lever_values* levers,
                                             int32_t lever_count) {
  const FloatEnvironmentGuard floatEnvironment;
  if (const int code = startEvaluation(engine, settings); code != FENNOW_OK) return code;
  try {
    EvaluationRequest request;
    if (auto problem = leversRequest(status_quo, levers, lever_count, request)) return refuse(*engine, *problem);
    // The status quo was given apart from the levers, so no row number is recorded for it; -1 says
    // so.
    return evaluateOnEngine(*engine, *settings, std::move(request), -1);
  } catch (...) {
    return FENNOW_E_MEMORY;
  }
}

FENNOW_API int32_t fennow_engine_evaluation_count(const fennow_engine* engine) {
  const EvaluationResults* results = evaluationOf(engine);
  return results != nullptr ? static_cast<int32_t>(results->names.size()) : 0;
}

// The text belongs to the engine's results, so the pointer is good only until they are replaced or
// dropped. A caller that needs the name longer must copy it.
FENNOW_API const char* fennow_engine_evaluation_name(const fennow_engine* engine, int32_t row) {
  const EvaluationResults* results = evaluationOf(engine);
  if (results == nullptr || row < 0 || row >= static_cast<int32_t>(results->names.size())) return nullptr;
  return results->names[static_cast<std::size_t>(row)].c_str();
}

// -1 has two meanings: there are no readable results, or they came from levers.
FENNOW_API int32_t fennow_engine_evaluation_status_quo(const fennow_engine* engine) {
  const EvaluationResults* results = evaluationOf(engine);
  return results != nullptr ? results->statusQuo : -1;
}

// Unlike the getters above, this tells a NULL argument, a run in progress and absent results apart
// by its return code.
FENNOW_API int fennow_engine_evaluation_table(const fennow_engine* engine, fennow_table* out) {
  if (engine == nullptr || out == nullptr) return FENNOW_E_ARGUMENT;
  if (engine->running.load(std::memory_order_acquire)) return FENNOW_E_BUSY;
  if (!engine->evaluation) return FENNOW_E_NO_RESULT;
  fillTable(engine->evaluation->table, *out);
  return FENNOW_OK;
}

FENNOW_API int fennow_engine_indicators(const fennow_engine* engine, int32_t scenario, int32_t repetition,
                                        int32_t level, fennow_indicators* out) {
  if (engine == nullptr || out == nullptr) return FENNOW_E_ARGUMENT;
  if (engine->running.load(std::memory_order_acquire)) return FENNOW_E_BUSY;
  // Reads the engine's results over scenarios, repetitions and levels, not the evaluation of
  // regulations; either can exist without the other.
  if (!engine->results) return FENNOW_E_NO_RESULT;
  const EngineResults& results = *engine->results;
  const auto scenarios = static_cast<int32_t>(results.axes.size());
  if (scenario < 0 || scenario >= scenarios || repetition < 0 || repetition >= results.repetitions || level < 0 ||
      level >= kLevels) {
    return FENNOW_E_ARGUMENT;
  }
  // Level varies fastest, then repetition, then scenario. With 3 repetitions, scenario 1,
  // repetition 2 and level 0 give (1 x 3 + 2) x kLevels, the start of the sixth block.
  const auto index = static_cast<std::size_t>((scenario * results.repetitions + repetition) * kLevels + level);
  // The arguments were in range, so an index past the end means the stored indicators do not match
  // the axes; that is an internal error, not the caller's.
  if (index >= results.indicators.size()) return FENNOW_E_INTERNAL;
  const auto& v = results.indicators[index];
  *out = {v[0], v[1], v[2], v[3], v[4], v[5]};
  return FENNOW_OK;
}

FENNOW_API int32_t fennow_indicator_count(void) { return kIndicatorCount; }

FENNOW_API int fennow_indicator(int32_t index, fennow_variable_info* out) {
  if (out == nullptr || index < 0 || index >= kIndicatorCount) return FENNOW_E_ARGUMENT;
  // The texts come from the static column table, so they stay valid without an engine.
  const IndicatorColumn& column = kIndicatorColumns[static_cast<std::size_t>(index)];
  *out = {column.label.data(), column.words.data(), column.unit.data(), 0, 0};
  return FENNOW_OK;
}

FENNOW_API int fennow_engine_evaluation_trajectory(const fennow_engine* engine, int32_t row, fennow_table* out) {
  if (engine == nullptr || out == nullptr) return FENNOW_E_ARGUMENT;
  if (engine->running.load(std::memory_order_acquire)) return FENNOW_E_BUSY;
  if (!engine->evaluation) return FENNOW_E_NO_RESULT;
  const EvaluationResults& results = *engine->evaluation;
  // Checked before the trajectories, so a row out of range is an argument error even when none
  // were kept.
  if (row < 0 || row >= static_cast<int32_t>(results.names.size())) return FENNOW_E_ARGUMENT;
  // Empty when the evaluation ran with the trajectories setting at 0; the summary table is still
  // available then.
  if (results.trajectories.empty()) return FENNOW_E_NO_RESULT;
  fillTable(results.trajectories[static_cast<std::size_t>(row)], *out);
  return FENNOW_OK;
}

}  // extern "C"
