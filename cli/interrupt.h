// Ctrl-C, SIGTERM or SIGHUP during a sweep: the engine stops before its next level simulation, its
// result files never replace those in place, and the command ends with the status of a program
// stopped by that signal.
#pragma once

#include <string>

#include "fennow/engine.h"

namespace fennow_cli {

// While alive, SIGINT, SIGTERM and SIGHUP cancel the engine's run (fennow_engine_cancel) instead of
// ending the process.
class CancelOnInterrupt {
 public:
  explicit CancelOnInterrupt(fennow_engine* engine);
  // The same for a batch (fennow_batch_cancel).
  explicit CancelOnInterrupt(fennow_batch* batch);
  ~CancelOnInterrupt();
  CancelOnInterrupt(const CancelOnInterrupt&) = delete;
  CancelOnInterrupt& operator=(const CancelOnInterrupt&) = delete;
  // The first of those signals that arrived while this was alive; 0 for none.
  int signal() const;
  bool interrupted() const { return signal() != 0; }

 private:
  void (*previous_[3])(int);
};

// The exit status after Ctrl-C (128 + SIGINT); after any of the signals, exitStatusAfter(signal()).
inline constexpr int kExitInterrupted = 130;

// 128 + the signal, as shells report a program it stopped.
inline int exitStatusAfter(int signal) { return 128 + signal; }

// How a message names the signal: "interrupted" for Ctrl-C, "interrupted by SIGTERM" and so on.
std::string interruptedWords(int signal);

}  // namespace fennow_cli
