// The exported engine calls: argument checks and conversion at the C boundary, over the engine and the
// library's own tables. Nothing crosses the boundary as an exception.
#include "fennow/engine.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "core/angler_tables.h"
#include "core/float_environment.h"
#include "engine/api_support.h"
#include "engine/catalogue.h"
#include "engine/engine_run.h"
#include "engine/engine_state.h"
#include "engine/profile_handle.h"
#include "output/catalogue.h"
#include "output/file_names.h"
#include "output/trajectory.h"
#include "core/species.h"
#include "sweep/run_settings.h"
#include "sweep/sweep_plan.h"

namespace {

using namespace fennow;

// The catalogue's texts are string literals, so their data is NUL-terminated.
const char* text(std::string_view literal) { return literal.data(); }

// Accepts 0 to count - 1, and nothing when count is 0. It has to come before the casts to size_t,
// which would turn a negative index into a huge one.
bool validIndex(int32_t index, int32_t count) { return index >= 0 && index < count; }

// Joins one user-facing choice with the biology and stocking tables. The row is dereferenced
// without a test, so each code in kSpeciesChoices must have a table row; both callers pass entries
// of that list only. The texts point into static tables, so a host has nothing to free.
void fillSpecies(const SpeciesChoice& choice, fennow_species_info& out) {
  const auto row = static_cast<std::size_t>(*speciesRowForCode(choice.code));
  const SpeciesBiology& biology = kSpeciesTable[row];
  const SpeciesStocking& stocking = kStockingTable[row];
  out.code = choice.code;
  out.name = text(biology.name);
  out.key = text(choice.key);
  out.words = text(choice.words);
  // Asked by code and not by row, because the codes above 10 are the ones without natural
  // reproduction.
  out.natural_reproduction = naturalRecruitmentForCode(choice.code);
  out.max_length_cm = biology.lengthMax;
  out.fry_length_cm = stocking.fryLength;
  out.fingerling_length_cm = stocking.fingerlingLength;
  out.age_maturation = biology.ageMaturation;
  // Truncated toward zero, as the desktop getter answers.
  out.max_fry_density = static_cast<int32_t>(stocking.fryMaxDensity);
  out.max_fingerling_density = static_cast<int32_t>(stocking.fingerlingMaxDensity);
  out.max_adult_density = static_cast<int32_t>(stocking.adultMaxDensity);
}

// Lake and angler variables share one numbering: the lake table first, the angler table straight
// after it.
int32_t variableCount() { return kLakeVariableCount + kAnglerVariableCount; }

// Expects an index already checked against variableCount(). The first angler variable has index
// kLakeVariableCount and is entry 0 of its own table, hence the subtraction.
void fillVariable(int32_t index, fennow_variable_info& out) {
  if (index < kLakeVariableCount) {
    const LakeVariable& v = kLakeVariables[static_cast<std::size_t>(index)];
    // The values are assigned by position, so they must stay in the field order of
    // fennow_variable_info. The fourth one tells lake variables (0) from angler variables (1).
    out = {text(v.name), text(v.words), text(v.unit), 0, v.readBack};
  } else {
    const AnglerVariable& v = kAnglerVariables[static_cast<std::size_t>(index - kLakeVariableCount)];
    out = {text(v.name), text(v.words), text(v.unit), 1, v.readBack};
  }
}

// The public header repeats these numbers for hosts. If one side changes alone, the build stops
// here instead of hosts reading arrays of the wrong length.
static_assert(FENNOW_LEVELS == kLevels);
static_assert(FENNOW_SIMULATION_YEARS == kSimulationYears && FENNOW_FIRST_ANGLING_YEAR == kFirstAnglingYear);

// A table label: a lake variable, or an angler variable followed by a class name.
bool knownTableLabel(std::string_view label) {
  for (const LakeVariable& v : kLakeVariables) {
    if (v.name == label) return true;
  }
  for (const AnglerVariable& v : kAnglerVariables) {
    // A matching start does not settle the search: if the rest is no class name, the loop goes on,
    // as another variable's name may fit the same label.
    if (!label.starts_with(v.name)) continue;
    const std::string_view className = label.substr(v.name.size());
    for (std::string_view name : kAnglerClassNames) {
      if (name == className) return true;
    }
  }
  return false;
}

// The results of the last run when the engine may answer with them; otherwise the code to return.
int resultsOf(const fennow_engine* engine, const EngineResults*& results) {
  // The order matters. The running flag is read before the results, because a run may be replacing
  // them, and the output pointer is set only together with FENNOW_OK.
  if (engine == nullptr) return FENNOW_E_ARGUMENT;
  if (engine->running.load(std::memory_order_acquire)) return FENNOW_E_BUSY;
  if (!engine->results) return FENNOW_E_NO_RESULT;
  // Borrowed: the engine keeps ownership, so the pointer is good only as long as the engine holds
  // these results.
  results = engine->results.get();
  return FENNOW_OK;
}

}  // namespace


extern "C" {

FENNOW_API int32_t fennow_engine_version(void) { return FENNOW_ENGINE_VERSION; }

FENNOW_API void fennow_settings_init(fennow_settings* settings) {
  if (settings != nullptr) *settings = initialSettings();
}

// Checks settings without an engine and runs nothing. The message buffer is written only when a
// setting is refused, so a host should look at the code before reading it.
FENNOW_API int fennow_settings_check(const fennow_settings* settings, char* message, size_t size) {
  // The licence density is formatted into the file names it is checked against.
  const FloatEnvironmentGuard floatEnvironment;
  if (settings == nullptr) return FENNOW_E_ARGUMENT;
  try {
    const std::optional<std::string> problem = settingsProblem(*settings);
    if (!problem) return FENNOW_OK;
    copyName(*problem, message, size);
    return FENNOW_E_SETTING;
  } catch (...) {
    // Building the problem text can itself fail; that must reach a C caller as a code.
    return FENNOW_E_MEMORY;
  }
}

// ---- Engine -------------------------------------------------------------------------------------

FENNOW_API fennow_engine* fennow_engine_new(const char* output_dir) {
  try {
    // A NULL directory becomes an empty optional. Releasing the pointer passes ownership to the
    // host, which gives it back through fennow_engine_free.
    return makeEngine(output_dir != nullptr ? std::optional<std::string>(output_dir) : std::nullopt).release();
  } catch (...) {
    return nullptr;
  }
}

// Works in three ways. An idle engine is deleted at once; one running on another thread is
// cancelled and waited for; one freed from a callback of its own run is only marked, and deleted
// after the run.
FENNOW_API void fennow_engine_free(fennow_engine* engine) {
  if (engine == nullptr) return;
  {
    // Held while the flag is tested and the mark is set.
    std::unique_lock<std::mutex> lock(engine->runMutex);
    if (engine->running.load(std::memory_order_acquire)) {
      engine->cancelRequested.store(true, std::memory_order_release);
      // From a callback of the run itself: the run ends first, and fennow_engine_run frees the engine.
      if (engine->runner == std::this_thread::get_id()) {
        // Waiting here would never end, as the run cannot finish until this callback returns.
        engine->freeWhenDone = true;
        return;
      }
      // The wait gives up the mutex while it sleeps and tests the flag again after each wake-up.
      engine->runEnded.wait(lock, [engine] { return !engine->running.load(std::memory_order_acquire); });
    }
  }
  // Stands outside the block above because the lock must be released before the mutex it refers to
  // is destroyed with the engine.
  delete engine;
}

// Silently ignored during a run: the function and its user pointer are two plain fields, and a run
// could otherwise see a new one with an old one.
FENNOW_API void fennow_engine_set_progress(fennow_engine* engine, fennow_progress_fn fn, void* user) {
  if (engine == nullptr || engine->running.load(std::memory_order_acquire)) return;
  engine->progress = fn;
  engine->progressUser = user;
}

// Ignored during a run for the same reason as the progress callback.
FENNOW_API void fennow_engine_set_log(fennow_engine* engine, fennow_log_fn fn, void* user) {
  if (engine == nullptr || engine->running.load(std::memory_order_acquire)) return;
  engine->log = fn;
  engine->logUser = user;
}

FENNOW_API int fennow_engine_run(fennow_engine* engine, const fennow_settings* settings) {
  // The host's thread may round otherwise or trap on exceptions; the results must not depend on it.
  const FloatEnvironmentGuard floatEnvironment;
  if (engine == nullptr) return FENNOW_E_ARGUMENT;
  if (settings == nullptr) {
    // Comes before the message is stored, since the error text belongs to the run while one is
    // active.
    if (engine->running.load(std::memory_order_acquire)) return FENNOW_E_BUSY;
    engine->error = "settings is NULL";
    return FENNOW_E_ARGUMENT;
  }
  // The code is returned straight away; nothing may be added after this call that touches the
  // engine.
  return runEngine(*engine, *settings);  // may have freed the engine (see fennow_engine_free)
}

// Only leaves a request and returns at once, so the run may still be going on afterwards. Being
// atomic, the flag can be set from any thread.
FENNOW_API void fennow_engine_cancel(fennow_engine* engine) {
  if (engine != nullptr) engine->cancelRequested.store(true, std::memory_order_release);
}

// May be called during a run. Either output may be NULL, and a NULL engine reports zeros.
FENNOW_API void fennow_engine_progress(const fennow_engine* engine, int32_t* levels_done, int32_t* levels_total) {
  if (levels_done != nullptr) *levels_done = engine != nullptr ? engine->levelsDone.load() : 0;
  if (levels_total != nullptr) *levels_total = engine != nullptr ? engine->levelsTotal.load() : 0;
}

FENNOW_API const char* fennow_engine_error(const fennow_engine* engine) {
  if (engine == nullptr) return "engine is NULL";
  // The engine's own string is not handed out during a run, when it may change under the reader.
  if (engine->running.load(std::memory_order_acquire)) return "the engine is running a sweep";
  return engine->error.c_str();
}

// ---- Results ------------------------------------------------------------------------------------

FENNOW_API int32_t fennow_engine_table_count(const fennow_engine* engine) {
  const EngineResults* results = nullptr;
  // A NULL engine, a running one and one without results all count 0 tables; fennow_engine_table
  // tells them apart by its code.
  if (resultsOf(engine, results) != FENNOW_OK) return 0;
  return static_cast<int32_t>(results->tables.size());
}

FENNOW_API int fennow_engine_table(const fennow_engine* engine, int32_t index, fennow_table* out) {
  const EngineResults* results = nullptr;
  // The engine's state is reported before bad arguments: during a run even a NULL output gets
  // FENNOW_E_BUSY.
  if (const int code = resultsOf(engine, results); code != FENNOW_OK) return code;
  if (out == nullptr || !validIndex(index, static_cast<int32_t>(results->tables.size()))) return FENNOW_E_ARGUMENT;
  fillTable(results->tables[static_cast<std::size_t>(index)], *out);
  return FENNOW_OK;
}

// Searches the tables in order and fills in the first whose label matches. An unknown label is an
// argument error, not a missing result.
FENNOW_API int fennow_engine_find_table(const fennow_engine* engine, const char* label, fennow_table* out) {
  const EngineResults* results = nullptr;
  if (const int code = resultsOf(engine, results); code != FENNOW_OK) return code;
  if (out == nullptr || label == nullptr) return FENNOW_E_ARGUMENT;
  for (const ResultTable& table : results->tables) {
    if (table.label == label) {
      fillTable(table, *out);
      return FENNOW_OK;
    }
  }
  return FENNOW_E_ARGUMENT;
}

FENNOW_API int fennow_engine_axis(const fennow_engine* engine, int32_t scenario, fennow_axis* out) {
  const EngineResults* results = nullptr;
  if (const int code = resultsOf(engine, results); code != FENNOW_OK) return code;
  if (out == nullptr || !validIndex(scenario, static_cast<int32_t>(results->axes.size()))) return FENNOW_E_ARGUMENT;
  const ScenarioAxis& axis = results->axes[static_cast<std::size_t>(scenario)];
  // Points into the engine's results and is not copied, so a host that needs the name for longer
  // must copy it.
  out->name = axis.name.c_str();
  out->repetitions = axis.repetitions;
  // Copies as many entries as axis.values holds, whatever the repetition count says, so
  // out->values needs at least that much room.
  for (std::size_t r = 0; r < axis.values.size(); ++r) out->values[r] = axis.values[r];
  return FENNOW_OK;
}

FENNOW_API int fennow_engine_detail(const fennow_engine* engine, int32_t kind, int32_t repetition,
                                    fennow_table* out) {
  const EngineResults* results = nullptr;
  if (const int code = resultsOf(engine, results); code != FENNOW_OK) return code;
  // The repetition is checked against the count of the run that made the results, not against the
  // largest count a plan can have.
  if (out == nullptr || !validIndex(kind, kDetailKinds) || !validIndex(repetition, results->repetitions)) {
    return FENNOW_E_ARGUMENT;
  }
  fillTable(results->details[static_cast<std::size_t>(kind)][static_cast<std::size_t>(repetition)], *out);
  return FENNOW_OK;
}

FENNOW_API int fennow_engine_trajectory(const fennow_engine* engine, int32_t scenario, int32_t repetition,
                                        int32_t level, fennow_table* out) {
  const EngineResults* results = nullptr;
  if (const int code = resultsOf(engine, results); code != FENNOW_OK) return code;
  if (out == nullptr || !validIndex(scenario, static_cast<int32_t>(results->axes.size())) ||
      !validIndex(repetition, results->repetitions) || !validIndex(level, kLevels)) {
    return FENNOW_E_ARGUMENT;
  }
  // Valid indices into a run without trajectories are not the host's mistake, hence a code of its
  // own.
  if (results->trajectories.empty()) return FENNOW_E_NO_RESULT;  // the run kept none
  // Level varies fastest, then repetition, then scenario. With 4 repetitions and 11 levels,
  // scenario 1, repetition 2, level 3 is entry (1 * 4 + 2) * 11 + 3 = 69. The run must store its
  // trajectories in this same order.
  const auto index = static_cast<std::size_t>((scenario * results->repetitions + repetition) * kLevels + level);
  // The three indices were in range, so a miss here means that the stored list does not fit the
  // shape of the run.
  if (index >= results->trajectories.size()) return FENNOW_E_INTERNAL;
  fillTable(results->trajectories[index], *out);
  return FENNOW_OK;
}

// ---- Catalogue ----------------------------------------------------------------------------------

FENNOW_API int32_t fennow_species_count(void) { return kSpeciesChoiceCount; }

// The index is a place in the order users see, not a species code: index 0 is pike, whose code is
// 5.
FENNOW_API int fennow_species(int32_t index, fennow_species_info* out) {
  if (out == nullptr || !validIndex(index, kSpeciesChoiceCount)) return FENNOW_E_ARGUMENT;
  fillSpecies(kSpeciesChoices[static_cast<std::size_t>(index)], *out);
  return FENNOW_OK;
}

// Finds the stocked variants 11 to 13 as well; code 10 is not in the list and is refused.
FENNOW_API int fennow_species_by_code(int32_t code, fennow_species_info* out) {
  if (out == nullptr) return FENNOW_E_ARGUMENT;
  for (const SpeciesChoice& choice : kSpeciesChoices) {
    if (choice.code == code) {
      fillSpecies(choice, *out);
      return FENNOW_OK;
    }
  }
  return FENNOW_E_ARGUMENT;
}

// Bounds the lever number for kLeverNames and for kLeverWords, so the two tables must keep the
// same length and order.
FENNOW_API int32_t fennow_lever_count(void) { return static_cast<int32_t>(kLeverNames.size()); }

FENNOW_API int fennow_lever(int32_t lever, fennow_lever_info* out) {
  if (out == nullptr || !validIndex(lever, fennow_lever_count())) return FENNOW_E_ARGUMENT;
  const auto l = static_cast<std::size_t>(lever);
  const LeverWords& words = kLeverWords[l];
  out->lever = lever;
  out->name = text(kLeverNames[l]);
  out->words = text(words.words);
  // The label is looked up through the lever's column. Fry and fingerling stocking both use column
  // 6, so a column does not identify a lever.
  out->column_label = text(kSettingsColumns[static_cast<std::size_t>(words.column)].label);
  out->column = words.column;
  out->unit = text(words.unit);
  return FENNOW_OK;
}

FENNOW_API int32_t fennow_settings_column_count(void) { return kSettingsColumnCount; }

// An index out of range gives NULL, here and in the other calls that return a single text by
// index.
FENNOW_API const char* fennow_settings_column_label(int32_t column) {
  if (!validIndex(column, kSettingsColumnCount)) return nullptr;
  return text(kSettingsColumns[static_cast<std::size_t>(column)].label);
}

FENNOW_API const char* fennow_settings_column_words(int32_t column) {
  if (!validIndex(column, kSettingsColumnCount)) return nullptr;
  return text(kSettingsColumns[static_cast<std::size_t>(column)].words);
}

FENNOW_API int32_t fennow_scenario_type_count(void) { return kScenarioTypes; }

FENNOW_API int fennow_plan(int32_t scenario_type, fennow_plan_info* out) {
  if (out == nullptr || !validIndex(scenario_type, kScenarioTypes)) return FENNOW_E_ARGUMENT;
  const auto type = static_cast<std::size_t>(scenario_type);
  const PlanRow& row = kPlanTable[type];
  out->scenario_type = scenario_type;
  out->words = text(kPlanWords[type]);
  out->scenarios = row.scenarioCount;
  out->repetitions = row.repetitionCount;
  // Type 0 has 6 scenarios and 1 repetition, which at 11 levels makes 66. kPlanWords spells the
  // same totals out by hand, so a change to the plan table or the levels must be carried over
  // there.
  out->level_simulations = row.scenarioCount * row.repetitionCount * kLevels;
  return FENNOW_OK;
}

FENNOW_API int fennow_plan_scenario(int32_t scenario_type, int32_t scenario, fennow_scenario_info* out) {
  if (out == nullptr || !validIndex(scenario_type, kScenarioTypes)) return FENNOW_E_ARGUMENT;
  const PlanRow& row = kPlanTable[static_cast<std::size_t>(scenario_type)];
  // The limit is this plan's own scenario count, so an index that suits one type can be refused
  // for another.
  if (!validIndex(scenario, row.scenarioCount)) return FENNOW_E_ARGUMENT;
  const auto s = static_cast<std::size_t>(scenario);
  const int32_t axis = row.repetitionAxes[s];
  // An axis needs more than one repetition and a valid lever number. Without one, the lever is
  // reported as -1 and the levels as 0.0.
  const bool hasAxis = row.repetitionCount > 1 && validIndex(axis, fennow_lever_count());
  out->lever = row.levelLevers[s];
  out->axis_lever = hasAxis ? axis : -1;
  // Every slot is written so that no old values of the host's record remain: a plan with 3
  // repetitions fills slots 0 to 2 and sets the others to 0.0.
  for (std::size_t r = 0; r < kMaxRepetitions; ++r) {
    out->repetition_levels[r] =
        hasAxis && static_cast<int32_t>(r) < row.repetitionCount ? row.repetitionLevels[r] : 0.0;
  }
  // A text in both cases, so the pointer is not NULL for a plan without an axis.
  out->axis_words = hasAxis ? text(kLeverWords[static_cast<std::size_t>(axis)].axisWords) : "";
  return FENNOW_OK;
}

FENNOW_API int32_t fennow_variable_count(void) { return variableCount(); }

FENNOW_API int fennow_variable(int32_t index, fennow_variable_info* out) {
  if (out == nullptr || !validIndex(index, variableCount())) return FENNOW_E_ARGUMENT;
  fillVariable(index, *out);
  return FENNOW_OK;
}

FENNOW_API int32_t fennow_trajectory_variable_count(void) {
  return static_cast<int32_t>(kTrajectoryVariables.size());
}

FENNOW_API int fennow_trajectory_variable(int32_t index, fennow_variable_info* out) {
  if (out == nullptr || !validIndex(index, fennow_trajectory_variable_count())) return FENNOW_E_ARGUMENT;
  // The words and the unit are those of the final output table the column follows.
  const TrajectoryVariable& v = kTrajectoryVariables[static_cast<std::size_t>(index)];
  // Runs parallel to kTrajectoryVariables: entry i must name the catalogue variable that
  // trajectory column i follows.
  const int32_t catalogueIndex = kTrajectoryCatalogueIndex[static_cast<std::size_t>(index)];
  // The stored index counts within the lake or the angler table alone; for an angler variable the
  // lake count is added to reach the joint numbering fillVariable expects.
  fillVariable(v.perAnglerGroup ? kLakeVariableCount + catalogueIndex : catalogueIndex, *out);
  return FENNOW_OK;
}

FENNOW_API const char* fennow_angler_class_name(int32_t angler_class) {
  if (!validIndex(angler_class, kAnglerClassCount)) return nullptr;
  return text(kAnglerClassNames[static_cast<std::size_t>(angler_class)]);
}

// survival_index selects the same entry of four tables; they hold the same values.
static_assert(kEggSurvivalMultipliers == kRecruitSurvivalMultipliers &&
              kEggSurvivalMultipliers == kImmatureSurvivalMultipliers &&
              kEggSurvivalMultipliers == kMatureSurvivalMultipliers);

// Returns the number of values the setting has, not the number written. A host can call it with
// NULL values to learn the size and then again with a buffer; an unknown field gives 0.
FENNOW_API int32_t fennow_setting_values(const char* field, double* values, int32_t size) {
  if (field == nullptr) return 0;
  const std::string_view name(field);
  std::array<double, kStockingIntervals> years{};
  // Index 0 stands for 1, index 1 for 2 and so on. The span below only refers to this array, which
  // therefore has to live until the copying is done.
  for (std::size_t i = 0; i < years.size(); ++i) years[i] = static_cast<double>(i + 1);
  std::span<const double> table;
  // Both habitat settings choose from the same multipliers.
  if (name == "habitat_dd_index" || name == "habitat_slope_index") {
    table = kHabitatMultipliers;
  } else if (name == "growth_index") {
    table = kGrowthMultipliers;
  } else if (name == "survival_index") {
    table = kEggSurvivalMultipliers;
  } else if (name == "stocking_interval_index") {
    table = years;
  }
  const auto count = static_cast<int32_t>(table.size());
  // Stops at the shorter of table and buffer: with 5 values and size 2, two are written and 5 is
  // returned. A size of zero or less writes nothing.
  for (int32_t i = 0; values != nullptr && i < count && i < size; ++i) values[i] = table[static_cast<std::size_t>(i)];
  return count;
}

FENNOW_API const char* fennow_detail_name(int32_t kind) {
  if (!validIndex(kind, kDetailKinds)) return nullptr;
  return text(kDetailNames[static_cast<std::size_t>(kind)]);
}

FENNOW_API int fennow_result_file_name(const fennow_settings* settings, const char* label, int32_t repetition,
                                       char* buffer, size_t size) {
  // The licence density is formatted, which follows the rounding mode.
  const FloatEnvironmentGuard floatEnvironment;
  if (settings == nullptr || label == nullptr) return FENNOW_E_ARGUMENT;
  // A profile names the files (a host's shorter record has no profile field).
  const bool hasProfile = settings->struct_size >= offsetof(fennow_settings, profile) + sizeof settings->profile &&
                          settings->profile != nullptr;
  const auto row = speciesRowForCode(settings->species_code);
  // With a profile the species code may be one without a table row, as the name then comes from
  // the profile.
  if (!row && !hasProfile) return FENNOW_E_ARGUMENT;
  std::string species;
  try {
    // The row is dereferenced only without a profile, and the check above has then made sure that
    // it exists. A profile's name is free text and is made file-safe first; a table name is used
    // as it stands.
    species = hasProfile ? fileSafeName(settings->profile->profile.name)
                         : std::string(kSpeciesTable[static_cast<std::size_t>(*row)].name);
  } catch (...) {
    return FENNOW_E_MEMORY;
  }
  const std::string suffix = resultSuffix(settings->scenario_type, settings->licence_density);
  const std::string_view wanted(label);
  try {
    // Final tables are asked for with repetition -1. A detail name with -1 passes on to the loop
    // below, where the index check refuses it.
    if (repetition == -1 && knownTableLabel(wanted)) {
      return copyName(tableFileName(species, wanted, suffix), buffer, size);
    }
    for (std::string_view detail : kDetailNames) {
      if (detail == wanted && validIndex(repetition, kMaxRepetitions)) {
        return copyName(detailFileName(species, detail, suffix, repetition), buffer, size);
      }
    }
  } catch (...) {
    return FENNOW_E_MEMORY;
  }
  // Reached by an unknown label and by a known one with a repetition that does not suit it.
  return FENNOW_E_ARGUMENT;
}

}  // extern "C"
