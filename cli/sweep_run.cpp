/*
 * Runs one sweep on a fresh engine and reports it on standard error. runSweepWithProgress connects
 * the callbacks, lets an interrupt cancel the run, then prints the final count and returns the
 * engine with the result code and the time.
 */
#include "sweep_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "interrupt.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fennow_cli {
namespace {

void onLogLine(void*, const char* line) { std::cout << line << "\n" << std::flush; }

}  // namespace

void printNotice(void*, const char* line) { std::cerr << "fennow: " << line << "\n" << std::flush; }

int onProgress(void* user, int32_t done, int32_t) {
  auto& watch = *static_cast<ProgressWatch*>(user);
  // The time is counted from the start stored in the watch, the same one the final line uses.
  watch.progress->update(done, std::chrono::duration<double>(std::chrono::steady_clock::now() - watch.start).count());
  return 0;
}

#ifdef _WIN32
bool stderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
#else
bool stderrIsTerminal() { return isatty(fileno(stderr)) != 0; }
#endif

// Cuts fractions off: 65.9 seconds become 1:05. There is no hour field, so an hour reads 60:00.
std::string clockText(double seconds) {
  const int whole = static_cast<int>(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
  return text;
}

SweepOutcome runSweepWithProgress(const RunChoice& choice, const char* outputDirectory, bool verbose) {
  SweepOutcome outcome;
  outcome.engine.reset(fennow_engine_new(outputDirectory));
  if (!outcome.engine) {
    outcome.code = FENNOW_E_MEMORY;
    return outcome;
  }
  const auto start = std::chrono::steady_clock::now();
  // With --verbose the library's lines share the terminal, so the bar gives way to plain lines.
  Progress progress(sweepPlan(choice.scenarioType).levelSimulations, stderrIsTerminal() && !verbose);
  // The engine keeps calling back with this address, so watch and progress must live until the run
  // has returned.
  ProgressWatch watch{&progress, start};
  fennow_engine_set_progress(outcome.engine.get(), onProgress, &watch);
  if (verbose) fennow_engine_set_log(outcome.engine.get(), onLogLine, nullptr);
  fennow_engine_set_notice(outcome.engine.get(), printNotice, nullptr);
  const fennow_settings settings = engineSettings(choice, false);
  {
    // The signal must be read while the guard still exists, hence the inner block.
    const CancelOnInterrupt cancelOnInterrupt(outcome.engine.get());
    outcome.code = fennow_engine_run(outcome.engine.get(), &settings);
    outcome.interrupted = cancelOnInterrupt.signal();
  }
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int32_t done = 0;
  fennow_engine_progress(outcome.engine.get(), &done, nullptr);
  progress.finish(done, outcome.seconds);
  return outcome;
}

}  // namespace fennow_cli
