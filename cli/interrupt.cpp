/*
 * Turns a termination signal into a cancel request for the running engine or batch. The
 * constructor publishes the target and installs the handler, which records the signal and requests
 * the cancel; the destructor puts the earlier handlers back. The state is process-wide, so guards
 * must not overlap.
 */
#include "interrupt.h"

#include <atomic>
#include <csignal>

namespace fennow_cli {
namespace {

// Lock-free, so the handler may touch them; fennow_engine_cancel is one such atomic store.
std::atomic<fennow_engine*> watchedEngine{nullptr};
std::atomic<fennow_batch*> watchedBatch{nullptr};
std::atomic<int> signalSeen{0};
static_assert(std::atomic<fennow_engine*>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<fennow_batch*>::is_always_lock_free);

#ifdef SIGHUP
constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
#else
// The 0 keeps the length at three; the loops skip it.
constexpr int kSignals[3] = {SIGINT, SIGTERM, 0};  // Windows has no hang-up signal
#endif

extern "C" void onInterrupt(int signal) {
  int none = 0;
  // Keeps the first signal: after SIGINT, a later SIGTERM finds a non-zero value and changes
  // nothing.
  signalSeen.compare_exchange_strong(none, signal);
  fennow_engine_cancel(watchedEngine.load());
  fennow_batch_cancel(watchedBatch.load());
}

}  // namespace

CancelOnInterrupt::CancelOnInterrupt(fennow_engine* engine) {
  // Reset before the handlers go in, or an early signal could be erased.
  signalSeen.store(0);
  watchedEngine.store(engine);
  for (int n = 0; n < 3; ++n) previous_[n] = kSignals[n] != 0 ? std::signal(kSignals[n], onInterrupt) : SIG_DFL;
}

CancelOnInterrupt::CancelOnInterrupt(fennow_batch* batch) {
  signalSeen.store(0);
  watchedBatch.store(batch);
  for (int n = 0; n < 3; ++n) previous_[n] = kSignals[n] != 0 ? std::signal(kSignals[n], onInterrupt) : SIG_DFL;
}

CancelOnInterrupt::~CancelOnInterrupt() {
  for (int n = 0; n < 3; ++n) {
    // SIG_ERR marks a failed installation and is no handler to restore.
    if (kSignals[n] != 0) std::signal(kSignals[n], previous_[n] == SIG_ERR ? SIG_DFL : previous_[n]);
  }
  watchedEngine.store(nullptr);
  watchedBatch.store(nullptr);
}

int CancelOnInterrupt::signal() const { return signalSeen.load(); }

std::string interruptedWords(int signal) {
  switch (signal) {
    case SIGINT: return "interrupted";
    case SIGTERM: return "interrupted by SIGTERM";
#ifdef SIGHUP
    case SIGHUP: return "interrupted by SIGHUP";
#endif
    default: return "interrupted by signal " + std::to_string(signal);
  }
}

}  // namespace fennow_cli
