// The exported calls for output directories shared by sweeps: the engine's notices and the repair a
// host runs before it reads result files itself.
#include <cstdio>
#include <exception>
#include <string>

#include "engine/engine_run.h"
#include "engine/engine_state.h"
#include "fennow/engine.h"
#include "output/result_directory.h"

// A call during a run returns without changing or reporting anything, so the function and the user
// pointer, set one after the other, are not swapped halfway through it.
FENNOW_API void fennow_engine_set_notice(fennow_engine* engine, fennow_log_fn fn, void* user) {
  if (engine == nullptr || engine->running.load(std::memory_order_acquire)) return;
  engine->notice = fn;
  engine->noticeUser = user;
}

FENNOW_API int fennow_output_repair(const char* output_dir, fennow_log_fn notice, void* user, char* message,
                                    size_t size) {
  // Cleared before the argument check, so a host that reads the buffer after success or after a
  // null directory finds an empty text.
  if (message != nullptr && size > 0) message[0] = '\0';
  if (output_dir == nullptr) return FENNOW_E_ARGUMENT;
  try {
    // Joins the C function and its user pointer into the callback the repair takes; without a
    // function, its lines are dropped.
    const fennow::DirectoryNotice tell = [notice, user](const std::string& line) {
      if (notice != nullptr) notice(user, line.c_str());
    };
    const auto problem = fennow::repairBeforeReading(fennow::withSeparator(output_dir), tell);
    if (!problem) return FENNOW_OK;
    if (message != nullptr && size > 0) std::snprintf(message, size, "%s", problem->c_str());
    return FENNOW_E_IO;
  } catch (const std::exception&) {
    if (message != nullptr && size > 0) std::snprintf(message, size, "%s", "out of memory");
    return FENNOW_E_MEMORY;
  }
}
