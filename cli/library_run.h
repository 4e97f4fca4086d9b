// One runModelFile call on a worker thread, followed on standard error, with the library's console
// lines kept off the user's screen.
#pragma once

#include <cstdint>

namespace fennow_cli {

struct RunOutcome {
  int32_t returned = -1;     // runModelFile's result: 0 read, -1 failed
  bool sweepStarted = false; // the counter showed a level simulation
  double seconds = 0.0;
};

// Calls runModelFile(simulate) on a worker thread and polls getStep. With simulate, draws a progress
// bar of the level simulations (a plain line now and then when standard error is not a terminal).
// Unless verbose, the process's standard output goes to the null device during the call.
RunOutcome runLibrary(bool simulate, int levelSimulations, bool verbose);

}  // namespace fennow_cli
