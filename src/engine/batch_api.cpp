// The exported batch calls: argument checks at the C boundary over the batch run. Nothing crosses the
// boundary as an exception.
#include <algorithm>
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

bool idle(const fennow_batch* batch) { return !batch->running.load(std::memory_order_acquire); }

// A copy of a host's settings record; a shorter one (an older header) keeps the values at load for the
// rest, and its own struct_size, which the checks read.
fennow_settings settingsCopy(const fennow_settings& settings) {
  fennow_settings copy = fennow::initialSettings();
  std::memcpy(&copy, &settings, std::min<std::size_t>(settings.struct_size, sizeof copy));
  copy.struct_size = settings.struct_size;
  return copy;
}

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
    fennow_settings own = settings;
    own.threads = threads;
    return fennow_engine_evaluate(&engine, &own, list->regulations.data(), count, statusQuo);
  };
  member.engine = fennow::makeEngine(std::nullopt);
  member.engine->model.reset();
  return member;
}

const fennow::BatchMember* memberOf(const fennow_batch* batch, int32_t member) {
  if (batch == nullptr || member < 0 || static_cast<std::size_t>(member) >= batch->members.size()) return nullptr;
  return &batch->members[static_cast<std::size_t>(member)];
}

}  // namespace

extern "C" {

FENNOW_API fennow_batch* fennow_batch_new(void) { return new (std::nothrow) fennow_batch(); }

FENNOW_API void fennow_batch_free(fennow_batch* batch) { delete batch; }

FENNOW_API int32_t fennow_batch_add_sweep(fennow_batch* batch, const fennow_settings* settings,
                                          const char* output_dir) {
  if (batch == nullptr || settings == nullptr) return FENNOW_E_ARGUMENT;
  if (!idle(batch)) return FENNOW_E_BUSY;
  try {
    std::optional<std::string> directory;
    if (output_dir != nullptr) directory = output_dir;
    return addMember(*batch, fennow::sweepMember(settingsCopy(*settings), std::move(directory)));
  } catch (...) {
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
    list->regulations.assign(regulations, regulations + count);
    for (const fennow_regulation& regulation : list->regulations) {
      list->names.emplace_back(regulation.name != nullptr ? regulation.name : "");
    }
    for (std::size_t i = 0; i < list->regulations.size(); ++i) {
      // A name the host left NULL stays NULL, so the check names it as the host gave it.
      if (list->regulations[i].name != nullptr) list->regulations[i].name = list->names[i].c_str();
    }
    return addMember(*batch, regulationMember(settingsCopy(*settings), std::move(list), status_quo));
  } catch (...) {
    return FENNOW_E_MEMORY;
  }
}

FENNOW_API int32_t fennow_batch_count(const fennow_batch* batch) {
  return batch != nullptr ? static_cast<int32_t>(batch->members.size()) : 0;
}

FENNOW_API void fennow_batch_set_progress(fennow_batch* batch, fennow_progress_fn fn, void* user) {
  if (batch == nullptr || !idle(batch)) return;
  batch->progress = fn;
  batch->progressUser = user;
}

FENNOW_API int fennow_batch_run(fennow_batch* batch, int32_t threads) {
  // The host's thread may round otherwise or trap on exceptions; the results must not depend on it.
  const fennow::FloatEnvironmentGuard floatEnvironment;
  if (batch == nullptr) return FENNOW_E_ARGUMENT;
  if (threads < 0) {
    if (!idle(batch)) return FENNOW_E_BUSY;
    batch->error = "threads is " + std::to_string(threads) + ", accepted 0 (all cores) or more; nothing was run";
    return FENNOW_E_ARGUMENT;
  }
  return fennow::runBatch(*batch, threads);
}

FENNOW_API void fennow_batch_cancel(fennow_batch* batch) {
  if (batch != nullptr) batch->cancelRequested.store(true, std::memory_order_release);
}

FENNOW_API void fennow_batch_progress(const fennow_batch* batch, int32_t* levels_done, int32_t* levels_total) {
  if (levels_done != nullptr) *levels_done = batch != nullptr ? batch->levelsDone.load() : 0;
  if (levels_total != nullptr) *levels_total = batch != nullptr ? batch->levelsTotal.load() : 0;
}

FENNOW_API const char* fennow_batch_error(const fennow_batch* batch) {
  if (batch == nullptr) return "batch is NULL";
  if (!idle(batch)) return "the batch is running";
  return batch->error.c_str();
}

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

FENNOW_API const fennow_engine* fennow_batch_engine(const fennow_batch* batch, int32_t member) {
  const fennow::BatchMember* found = memberOf(batch, member);
  if (found == nullptr || !idle(batch)) return nullptr;
  return found->engine.get();
}

}  // extern "C"
