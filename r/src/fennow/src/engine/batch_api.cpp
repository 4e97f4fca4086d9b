// The exported batch calls: argument checks at the C boundary over the batch run. Nothing crosses the
// boundary as an exception.
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "core/float_environment.h"
#include "engine/batch_run.h"
#include "engine/engine_run.h"
#include "fennow/engine.h"

namespace {

// The acquire load lets a caller that sees the flag cleared by a release store also see what was
// written before that store.
bool idle(const fennow_batch* batch) { return !batch->running.load(std::memory_order_acquire); }

// Touches only the member list, so callers can reject a bad index first and test for a running
// batch afterwards.
const fennow::BatchMember* memberOf(const fennow_batch* batch, int32_t member) {
  if (batch == nullptr || member < 0 || static_cast<std::size_t>(member) >= batch->members.size()) return nullptr;
  return &batch->members[static_cast<std::size_t>(member)];
}

}  // namespace

extern "C" {

FENNOW_API fennow_batch* fennow_batch_new(void) { return new (std::nothrow) fennow_batch(); }

FENNOW_API void fennow_batch_free(fennow_batch* batch) { delete batch; }

// Returns the new member's index, which the status, error and engine calls take; negative
// arguments to those calls find no member. The list must not change under a run, hence the busy
// answer.
FENNOW_API int32_t fennow_batch_add_sweep(fennow_batch* batch, const fennow_settings* settings,
                                          const char* output_dir) {
  if (batch == nullptr || settings == nullptr) return FENNOW_E_ARGUMENT;
  if (!idle(batch)) return FENNOW_E_BUSY;
  try {
    // A host's record may be shorter (an older header): the rest keeps the values at load.
    fennow_settings copy = fennow::initialSettings();
    std::memcpy(&copy, settings, std::min<std::size_t>(settings->struct_size, sizeof copy));
    // Keeps the host's own size, not that of the filled-up copy, so the record still tells which
    // fields the host supplied.
    copy.struct_size = settings->struct_size;
    std::optional<std::string> directory;
    if (output_dir != nullptr) directory = output_dir;
    batch->members.push_back(fennow::sweepMember(copy, std::move(directory)));
    return static_cast<int32_t>(batch->members.size() - 1);
  } catch (...) {
    return FENNOW_E_MEMORY;
  }
}

FENNOW_API int32_t fennow_batch_count(const fennow_batch* batch) {
  return batch != nullptr ? static_cast<int32_t>(batch->members.size()) : 0;
}

// Ignored during a run, because the callback and its user pointer are plain fields that a run may
// be reading.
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
    // Tested before the message is written: the error text must not change while a run is using
    // the batch.
    if (!idle(batch)) return FENNOW_E_BUSY;
    batch->error = "threads is " + std::to_string(threads) + ", accepted 0 (all cores) or more; nothing was run";
    return FENNOW_E_ARGUMENT;
  }
  return fennow::runBatch(*batch, threads);
}

// Works during a run and from another thread, as it only sets an atomic flag; it does not wait for
// the run to stop.
FENNOW_API void fennow_batch_cancel(fennow_batch* batch) {
  if (batch != nullptr) batch->cancelRequested.store(true, std::memory_order_release);
}

// Meant to be polled, so it does not ask whether the batch is idle. The two counts are loaded one
// after the other and need not belong to the same instant.
FENNOW_API void fennow_batch_progress(const fennow_batch* batch, int32_t* levels_done, int32_t* levels_total) {
  if (levels_done != nullptr) *levels_done = batch != nullptr ? batch->levelsDone.load() : 0;
  if (levels_total != nullptr) *levels_total = batch != nullptr ? batch->levelsTotal.load() : 0;
}

FENNOW_API const char* fennow_batch_error(const fennow_batch* batch) {
  if (batch == nullptr) return "batch is NULL";
  // A fixed text, since the batch's own string may be rewritten meanwhile.
  if (!idle(batch)) return "the batch is running";
  return batch->error.c_str();
}

FENNOW_API int fennow_batch_status(const fennow_batch* batch, int32_t member) {
  const fennow::BatchMember* found = memberOf(batch, member);
  if (found == nullptr) return FENNOW_E_ARGUMENT;
  if (!idle(batch)) return FENNOW_E_BUSY;
  // Before any run this is FENNOW_E_NO_RESULT, the value a member starts with.
  return found->status;
}

FENNOW_API const char* fennow_batch_member_error(const fennow_batch* batch, int32_t member) {
  const fennow::BatchMember* found = memberOf(batch, member);
  if (found == nullptr) return "no such member";
  if (!idle(batch)) return "the batch is running";
  return found->engine->error.c_str();
}

// The engine stays the property of the batch and must not be freed by the host. It is held by
// pointer, so adding further members does not move it.
FENNOW_API const fennow_engine* fennow_batch_engine(const fennow_batch* batch, int32_t member) {
  const fennow::BatchMember* found = memberOf(batch, member);
  if (found == nullptr || !idle(batch)) return nullptr;
  return found->engine.get();
}

}  // extern "C"
