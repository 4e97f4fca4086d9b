// One sweep on an engine, followed on standard error with a progress bar (a plain line now and then
// when standard error is not a terminal).
#pragma once

#include <memory>

#include "fennow/engine.h"
#include "settings.h"

namespace fennow_cli {

struct EngineFree {
  void operator()(fennow_engine* engine) const { fennow_engine_free(engine); }
};
using Engine = std::unique_ptr<fennow_engine, EngineFree>;

struct SweepOutcome {
  Engine engine;        // holds the results when code is FENNOW_OK
  int code = FENNOW_E_INTERNAL;
  double seconds = 0.0;
  int interrupted = 0;  // the signal (Ctrl-C, SIGTERM, SIGHUP) that came during the run and cancelled it, or 0
};

// The engine's notices about the output directory (a commit cut short and completed, temporary files
// of sweeps that ended early removed), as lines on standard error.
void printNotice(void* user, const char* line);

// Runs the sweep of the choice on a new engine writing into outputDirectory (nullptr: no files). With
// verbose the engine's console lines ("Sim # ...") go to standard output. Ctrl-C cancels the run.
SweepOutcome runSweepWithProgress(const RunChoice& choice, const char* outputDirectory, bool verbose);

}  // namespace fennow_cli
