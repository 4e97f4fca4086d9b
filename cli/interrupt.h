// Ctrl-C during a sweep: the engine stops before its next level simulation, its result files never
// replace those in place, and the command ends with the status of an interrupted program.
#pragma once

#include "fennow/engine.h"

namespace fennow_cli {

// The exit status after Ctrl-C (128 + SIGINT), as shells report it.
inline constexpr int kExitInterrupted = 130;

// While alive, SIGINT cancels the engine's run (fennow_engine_cancel) instead of ending the process.
class CancelOnInterrupt {
 public:
  explicit CancelOnInterrupt(fennow_engine* engine);
  // The same for a batch (fennow_batch_cancel).
  explicit CancelOnInterrupt(fennow_batch* batch);
  ~CancelOnInterrupt();
  CancelOnInterrupt(const CancelOnInterrupt&) = delete;
  CancelOnInterrupt& operator=(const CancelOnInterrupt&) = delete;
  // Whether a SIGINT arrived while this was alive.
  bool interrupted() const;

 private:
  void (*previous_)(int);
};

}  // namespace fennow_cli
