// The exported batch calls: argument checks at the C boundary over the batch run. Nothing crosses the
// boundary as an exception.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/float_environment.h"
#include "engine/batch_run.h"
#include "engine/engine_run.h"
#include "fennow/engine.h"

namespace {

// Adding members, setting callbacks and reading results or errors are refused while this is false,
// so that they stay off the batch during a run.
bool idle(const fennow_batch* batch) { return !batch->running.load(std::memory_order_acquire); }

// A copy of a host's settings record; a shorter one (an older header) keeps the values at load for the
// rest, and its own struct_size, which the checks read.
fennow_settings settingsCopy(const fennow_settings& settings) {
  fennow_settings copy = fennow::initialSettings();
  // The smaller of the two sizes is copied, so a record longer than this build's is cut and never
  // overruns copy.
  std::memcpy(&copy, &settings, std::min<std::size_t>(settings.struct_size, sizeof copy));
  copy.struct_size = settings.struct_size;
  return copy;
}

// The index returned is the member's position. Nothing here removes or reorders members, so it
// stays valid as more are added.
int32_t addMember(fennow_batch& batch, fennow::BatchMember member) {
  batch.members.push_back(std::move(member));
  return static_cast<int32_t>(batch.members.size() - 1);
}

// Regulations with their names, owned: the copies point into names.
struct RegulationList {
  std::vector<std::string> names;
  std::vector<fennow_regulation> regulations;
};

// An evaluation of regulations as a batch member, through the engine's own evaluation call.
fennow::BatchMember regulationMember(const fennow_settings& settings, std::shared_ptr<const RegulationList> list,
                                     int32_t statusQuo) {
  fennow::BatchMember member;
  const auto count = static_cast<int32_t>(list->regulations.size());
  // The checks run when problem is called, not while the member is added, so the add call returns
  // an index even for regulations that will be refused. Both closures share the list, which keeps
  // the name pointers inside it alive as long as either exists.
  member.problem = [settings, list, count, statusQuo]() -> std::optional<std::string> {
    char message[1024] = "";
    if (fennow_settings_check(&settings, message, sizeof message) != FENNOW_OK) return std::string(message);
    if (fennow_regulations_check(list->regulations.data(), count, statusQuo, message, sizeof message) != FENNOW_OK) {
      return std::string(message);
    }
    return std::nullopt;
  };
  member.levels = count;
  member.run = [settings, list, count, statusQuo](fennow_engine& engine, int32_t threads) {
    // The captured settings are const and shared by later calls, so the thread count given for
    // this run goes into a copy and replaces the host's own.
    fennow_settings own = settings;
    own.threads = threads;
    return fennow_engine_evaluate(&engine, &own, list->regulations.data(), count, statusQuo);
  };
  // The engine exists from the moment the member is added, because fennow_batch_member_error reads
  // through it without a null test.
  member.engine = fennow::makeEngine(std::nullopt);
  member.engine->model.reset();
  return member;
}

// A lever sweep or grid with its status quo, owned: the copies point into the strings and vectors.
struct LeverList {
  bool hasStatusQuo = false;
  std::string statusQuoName;
  fennow_regulation statusQuo{};
  std::vector<std::string> fields;
  std::vector<std::vector<double>> values;
  std::vector<fennow_lever_values> levers;
};

// The shortest text that reads back as the same double: how a lever cell is named.
std::string shortest(double value) {
  char text[64];
  // to_chars writes no terminating NUL, so the string is built from the range up to end. The
  // shortest form of a double takes at most 24 characters and fits the buffer; 45.0 becomes "45"
  // and 0.1 becomes "0.1".
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// Why the evaluation would refuse the levers, found before the batch runs: the settings, the number of
// levers and of cells, the field names and every cell as a regulation (the status quo with the cell's
// values), with the evaluation's own checks.
std::optional<std::string> leverProblem(const fennow_settings& settings, const LeverList& list) {
  char message[1024] = "";
  if (fennow_settings_check(&settings, message, sizeof message) != FENNOW_OK) return std::string(message);
  const std::size_t count = list.levers.size();
  if (count < 1 || count > 2) return "a sweep has one lever and a grid two; " + std::to_string(count) + " were given";
  fennow_regulation cell = list.statusQuo;
  if (!list.hasStatusQuo) fennow_regulation_init(&cell, "status quo");
  if (cell.name == nullptr) cell.name = "status quo";
  double value = 0.0;
  std::size_t cells = 1;
  for (const fennow_lever_values& lever : list.levers) {
    // The get call is made for its return code, which tells whether the field exists; the value
    // read is not used. With the fields known to exist, the loops below do not test what
    // fennow_regulation_set returns.
    if (lever.field == nullptr || fennow_regulation_get(&cell, lever.field, &value) != FENNOW_OK) {
      return std::string("'") + (lever.field != nullptr ? lever.field : "(null)") + "' is not a regulation field";
    }
    if (lever.values == nullptr || lever.count < 1) return std::string("the lever ") + lever.field + " has no values";
    // No more than two counts below 2^31 are multiplied, so the product stays under 2^62 and fits
    // a 64-bit size_t. This relies on the number of levers and the sign of each count having been
    // tested first.
    cells *= static_cast<std::size_t>(lever.count);
  }
  // Tested before the loops, since they run a full regulation check for each cell.
  if (cells > FENNOW_MAX_REGULATIONS) {
    return std::to_string(cells) + " simulations, more than the " + std::to_string(FENNOW_MAX_REGULATIONS) +
           " one evaluation runs";
  }
  const fennow_lever_values& outer = list.levers[0];
  const fennow_lever_values* inner = count > 1 ? &list.levers[1] : nullptr;
  // The outer lever changes slowest, and a sweep goes through the inner loop once without an inner
  // lever. Outer values 30 and 35 with inner values 1, 2 and 3 give six cells, from 30 with 1, 30
  // with 2 up to 35 with 3. The same cell record is reused, each pass overwriting the lever
  // fields.
  for (int32_t i = 0; i < outer.count; ++i) {
    fennow_regulation_set(&cell, outer.field, outer.values[i]);
    for (int32_t j = 0; j < (inner != nullptr ? inner->count : 1); ++j) {
      std::string name = std::string(outer.field) + "=" + shortest(outer.values[i]);
      if (inner != nullptr) {
        fennow_regulation_set(&cell, inner->field, inner->values[j]);
        name += ", " + std::string(inner->field) + "=" + shortest(inner->values[j]);
      }
      // cell borrows the text of name, which ends with this pass; the pointer is set again before
      // the next check reads it.
      cell.name = name.c_str();
      if (fennow_regulations_check(&cell, 1, 0, message, sizeof message) != FENNOW_OK) return std::string(message);
    }
  }
  return std::nullopt;
}

fennow::BatchMember leverMember(const fennow_settings& settings, std::shared_ptr<const LeverList> list) {
  fennow::BatchMember member;
  member.problem = [settings, list]() { return leverProblem(settings, *list); };
  int32_t cells = list->levers.empty() ? 0 : 1;
  for (const fennow_lever_values& lever : list->levers) cells *= lever.count;
  member.levels = cells;
  member.run = [settings, list](fennow_engine& engine, int32_t threads) {
    fennow_settings own = settings;
    own.threads = threads;
    // Without a status quo the evaluation gets NULL, not the zeroed record in the list, so
    // hasStatusQuo has to be right.
    return fennow_engine_evaluate_levers(&engine, &own, list->hasStatusQuo ? &list->statusQuo : nullptr,
                                         list->levers.data(), static_cast<int32_t>(list->levers.size()));
  };
  member.engine = fennow::makeEngine(std::nullopt);
  member.engine->model.reset();
  return member;
}

// The result points into the members vector, so it holds only until another member is added.
const fennow::BatchMember* memberOf(const fennow_batch* batch, int32_t member) {
  if (batch == nullptr || member < 0 || static_cast<std::size_t>(member) >= batch->members.size()) return nullptr;
  return &batch->members[static_cast<std::size_t>(member)];
}

}  // namespace

extern "C" {

// The nothrow form turns a failed allocation into NULL instead of an exception.
FENNOW_API fennow_batch* fennow_batch_new(void) { return new (std::nothrow) fennow_batch(); }

// NULL is accepted. Pointers obtained from the batch must not be used afterwards, and it must not
// be freed during a run.
FENNOW_API void fennow_batch_free(fennow_batch* batch) { delete batch; }

FENNOW_API int32_t fennow_batch_add_sweep(fennow_batch* batch, const fennow_settings* settings,
                                          const char* output_dir) {
  if (batch == nullptr || settings == nullptr) return FENNOW_E_ARGUMENT;
  if (!idle(batch)) return FENNOW_E_BUSY;
  try {
    // A NULL output_dir becomes an absent directory, which stays distinct from an empty text.
    std::optional<std::string> directory;
    if (output_dir != nullptr) directory = output_dir;
    return addMember(*batch, fennow::sweepMember(settingsCopy(*settings), std::move(directory)));
  } catch (...) {
    // Whatever was thrown comes back as this one code. Appending the member is the last step, so a
    // failure before it leaves the batch unchanged.
    return FENNOW_E_MEMORY;
  }
}

FENNOW_API int32_t fennow_batch_add_regulations(fennow_batch* batch, const fennow_settings* settings,
                                                const fennow_regulation* regulations, int32_t count,
                                                int32_t status_quo) {
  if (batch == nullptr || settings == nullptr || count < 0 || (count > 0 && regulations == nullptr)) {
    return FENNOW_E_ARGUMENT;
  }
  if (!idle(batch)) return FENNOW_E_BUSY;
  try {
    auto list = std::make_shared<RegulationList>();
    // regulations may be NULL when count is 0; the range is then empty and the list is left for
    // the later checks to judge.
    list->regulations.assign(regulations, regulations + count);
    // A NULL name gets an empty entry, which keeps names[i] in step with regulations[i].
    for (const fennow_regulation& regulation : list->regulations) {
      list->names.emplace_back(regulation.name != nullptr ? regulation.name : "");
    }
    // The pointers are taken in a second pass because a growing vector moves its strings, and a
    // short string may hold its characters inside itself, so an earlier c_str() could dangle.
    for (std::size_t i = 0; i < list->regulations.size(); ++i) {
      // A name the host left NULL stays NULL, so the check names it as the host gave it.
      if (list->regulations[i].name != nullptr) list->regulations[i].name = list->names[i].c_str();
    }
    return addMember(*batch, regulationMember(settingsCopy(*settings), std::move(list), status_quo));
  } catch (...) {
    return FENNOW_E_MEMORY;
  }
}

FENNOW_API int32_t fennow_batch_add_levers(fennow_batch* batch, const fennow_settings* settings,
                                           const fennow_regulation* status_quo, const fennow_lever_values* levers,
                                           int32_t lever_count) {
  if (batch == nullptr || settings == nullptr || lever_count < 0 || (lever_count > 0 && levers == nullptr)) {
    return FENNOW_E_ARGUMENT;
  }
  if (!idle(batch)) return FENNOW_E_BUSY;
  try {
    auto list = std::make_shared<LeverList>();
    if (status_quo != nullptr) {
      list->hasStatusQuo = true;
      list->statusQuo = *status_quo;
      if (status_quo->name != nullptr) list->statusQuoName = status_quo->name;
    }
    // A lever without a field or values still adds an entry to both vectors, so that index l means
    // the same lever in each.
    for (int32_t l = 0; l < lever_count; ++l) {
      const fennow_lever_values& lever = levers[l];
      list->fields.emplace_back(lever.field != nullptr ? lever.field : "");
      list->values.emplace_back();
      if (lever.values != nullptr && lever.count > 0) list->values.back().assign(lever.values, lever.values + lever.count);
    }
    // fields has stopped growing here, so pointers into it hold. The count is passed on as given,
    // so a zero or negative one reaches leverProblem and is refused there.
    for (int32_t l = 0; l < lever_count; ++l) {
      const auto at = static_cast<std::size_t>(l);
      // A field or a list of values the host left NULL stays NULL, so the evaluation refuses it as given.
      list->levers.push_back(fennow_lever_values{levers[l].field != nullptr ? list->fields[at].c_str() : nullptr,
                                                 levers[l].values != nullptr ? list->values[at].data() : nullptr,
                                                 levers[l].count});
    }
    // The record was copied whole, so its name points at the host's memory until this line
    // redirects it. Moving the shared_ptr afterwards does not move the LeverList, so pointers into
    // it stay good.
    if (list->hasStatusQuo && status_quo->name != nullptr) list->statusQuo.name = list->statusQuoName.c_str();
    return addMember(*batch, leverMember(settingsCopy(*settings), std::move(list)));
  } catch (...) {
    return FENNOW_E_MEMORY;
  }
}

// Needs no idle test, since members cannot be added during a run.
FENNOW_API int32_t fennow_batch_count(const fennow_batch* batch) {
  return batch != nullptr ? static_cast<int32_t>(batch->members.size()) : 0;
}

// With no return value to report it, a call made during a run is silently ignored and the earlier
// callback stays.
FENNOW_API void fennow_batch_set_progress(fennow_batch* batch, fennow_progress_fn fn, void* user) {
  if (batch == nullptr || !idle(batch)) return;
  batch->progress = fn;
  batch->progressUser = user;
}

FENNOW_API void fennow_batch_set_notice(fennow_batch* batch, fennow_log_fn fn, void* user) {
  if (batch == nullptr || !idle(batch)) return;
  batch->notice = fn;
  batch->noticeUser = user;
}

FENNOW_API int fennow_batch_run(fennow_batch* batch, int32_t threads) {
  // The host's thread may round otherwise or trap on exceptions; the results must not depend on it.
  const fennow::FloatEnvironmentGuard floatEnvironment;
  if (batch == nullptr) return FENNOW_E_ARGUMENT;
  if (threads < 0) {
    // The error text may be replaced only while no run is going on, so the busy test comes before
    // the message is written.
    if (!idle(batch)) return FENNOW_E_BUSY;
    batch->error = "threads is " + std::to_string(threads) + ", accepted 0 (all cores) or more; nothing was run";
    return FENNOW_E_ARGUMENT;
  }
  return fennow::runBatch(*batch, threads);
}

// Works during a run, from another thread, because it touches nothing but an atomic flag.
FENNOW_API void fennow_batch_cancel(fennow_batch* batch) {
  if (batch != nullptr) batch->cancelRequested.store(true, std::memory_order_release);
}

// Either pointer may be NULL. The counters are loaded one after the other, so a pair read during a
// run need not belong to the same moment.
FENNOW_API void fennow_batch_progress(const fennow_batch* batch, int32_t* levels_done, int32_t* levels_total) {
  if (levels_done != nullptr) *levels_done = batch != nullptr ? batch->levelsDone.load() : 0;
  if (levels_total != nullptr) *levels_total = batch != nullptr ? batch->levelsTotal.load() : 0;
}

// The text belongs to the batch and may change with a later run, so a host that needs it longer
// must copy it. During a run a fixed text is returned instead.
FENNOW_API const char* fennow_batch_error(const fennow_batch* batch) {
  if (batch == nullptr) return "batch is NULL";
  if (!idle(batch)) return "the batch is running";
  return batch->error.c_str();
}

// The index is tested before the busy state, so a wrong one gives FENNOW_E_ARGUMENT even during a
// run.
FENNOW_API int fennow_batch_status(const fennow_batch* batch, int32_t member) {
  const fennow::BatchMember* found = memberOf(batch, member);
  if (found == nullptr) return FENNOW_E_ARGUMENT;
  if (!idle(batch)) return FENNOW_E_BUSY;
  return found->status;
}

FENNOW_API const char* fennow_batch_member_error(const fennow_batch* batch, int32_t member) {
  const fennow::BatchMember* found = memberOf(batch, member);
  if (found == nullptr) return "no such member";
  if (!idle(batch)) return "the batch is running";
  return found->engine->error.c_str();
}

// The batch keeps ownership, so the host must not free the engine. NULL stands both for an unknown
// member and for a batch that is running.
FENNOW_API const fennow_engine* fennow_batch_engine(const fennow_batch* batch, int32_t member) {
  const fennow::BatchMember* found = memberOf(batch, member);
  if (found == nullptr || !idle(batch)) return nullptr;
  return found->engine.get();
}

}  // extern "C"
