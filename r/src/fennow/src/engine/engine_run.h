// The engine's run of one sweep, as the exported engine calls and the desktop layer use it.
#pragma once

#include <atomic>
#include <exception>
#include <new>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/engine_state.h"
#include "engine/sweep_run.h"
#include "sweep/run_settings.h"

namespace fennow {

// The directory with the platform's separator appended when it lacks one; "" stays "" (the working
// directory).
std::string withSeparator(std::string directory);

// A new engine; outputDirectory (UTF-8) gets the platform's separator appended when it lacks one.
std::unique_ptr<fennow_engine> makeEngine(std::optional<std::string> outputDirectory);

// How the desktop layer runs a sweep on its engine: the counter rises by one before each level
// simulation, the console lines go to console.line, a result file that cannot be written goes to
// console.fileFailed and the sweep goes on, and the output directory is not checked beforehand (a
// missing one leaves the files unwritten, as it always has).
struct DesktopRun {
  std::atomic<int32_t>& counter;
  DesktopConsole console;
};

// The values of fennow_settings_init: those of the desktop settings at load, with Pike.
fennow_settings initialSettings();

// Why fennow_engine_run would turn these settings away (the record cannot be read, or a setting is
// outside its range), in the engine's names; nothing when they can run.
std::optional<std::string> settingsProblem(const fennow_settings& settings);

// Whether the engine writes files into a directory that does not exist.
bool outputDirectoryMissing(const fennow_engine& engine);

// Validates the settings (a record that cannot be read or a setting outside its range: FENNOW_E_SETTING,
// nothing changed), checks that the output directory exists (FENNOW_E_IO, nothing changed), runs the
// whole sweep on the engine's model, keeps the results in memory and, with an output directory, writes
// the result files. Returns FENNOW_OK or a negative code with engine.error saying why; FENNOW_E_BUSY
// when the engine runs already. Never throws.
int runEngine(fennow_engine& engine, const fennow_settings& settings);
// The same for the desktop layer, with the desktop's names in the messages.
int runEngine(fennow_engine& engine, const RunSettings& settings, const DesktopRun& desktop);

// The host's record completed to this header's size: the fields an older, shorter record lacks keep
// the values of fennow_settings_init. Only the host's struct_size bytes are read; nothing (with the
// reason in problem) when the record cannot be read.
std::optional<fennow_settings> completedRecord(const fennow_settings& settings, std::string& problem);
// The run settings of a completed record.
RunSettings runSettingsOf(const fennow_settings& full);

// Runs body with the engine marked as running; FENNOW_E_BUSY when it runs already. Nothing escapes
// as an exception; a failure inside leaves no results.
template <typename Body>
int guardedRun(fennow_engine& engine, const Body& body) {
  {
    const std::lock_guard<std::mutex> lock(engine.runMutex);
    if (engine.running.load(std::memory_order_acquire)) return FENNOW_E_BUSY;
    engine.running.store(true, std::memory_order_release);
    engine.runner = std::this_thread::get_id();
  }
  engine.cancelRequested.store(false, std::memory_order_release);
  int code = FENNOW_E_INTERNAL;
  try {
    code = body();
  } catch (const std::bad_alloc&) {
    engine.results.reset();
    engine.evaluation.reset();
    engine.error = "out of memory";
    code = FENNOW_E_MEMORY;
  } catch (const std::exception& error) {
    engine.results.reset();
    engine.evaluation.reset();
    engine.error = std::string("unexpected failure inside the library: ") + error.what();
  } catch (...) {
    engine.results.reset();
    engine.evaluation.reset();
    engine.error = "unexpected failure inside the library";
  }
  // Notified under the lock: a thread waiting in fennow_engine_free deletes the engine as soon as it
  // has the lock again, so nothing here touches the engine after it.
  bool freeNow = false;
  {
    const std::lock_guard<std::mutex> lock(engine.runMutex);
    engine.running.store(false, std::memory_order_release);
    freeNow = engine.freeWhenDone;
    engine.runEnded.notify_all();
  }
  // A callback of this run freed the engine: it goes now that the run has ended.
  if (freeNow) delete &engine;
  return code;
}

}  // namespace fennow
