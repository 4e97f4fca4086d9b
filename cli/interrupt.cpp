#include "interrupt.h"

#include <atomic>
#include <csignal>

namespace fennow_cli {
namespace {

// Lock-free, so the handler may touch them; fennow_engine_cancel is one such atomic store.
std::atomic<fennow_engine*> watchedEngine{nullptr};
std::atomic<fennow_batch*> watchedBatch{nullptr};
std::atomic<bool> interruptSeen{false};
static_assert(std::atomic<fennow_engine*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<fennow_batch*>::is_always_lock_free);

extern "C" void onInterrupt(int) {
  interruptSeen.store(true);
  fennow_engine_cancel(watchedEngine.load());
  fennow_batch_cancel(watchedBatch.load());
}

}  // namespace

CancelOnInterrupt::CancelOnInterrupt(fennow_engine* engine) {
  interruptSeen.store(false);
  watchedEngine.store(engine);
  previous_ = std::signal(SIGINT, onInterrupt);
}

CancelOnInterrupt::CancelOnInterrupt(fennow_batch* batch) {
  interruptSeen.store(false);
  watchedBatch.store(batch);
  previous_ = std::signal(SIGINT, onInterrupt);
}

CancelOnInterrupt::~CancelOnInterrupt() {
  std::signal(SIGINT, previous_ == SIG_ERR ? SIG_DFL : previous_);
  watchedEngine.store(nullptr);
  watchedBatch.store(nullptr);
}

bool CancelOnInterrupt::interrupted() const { return interruptSeen.load(); }

}  // namespace fennow_cli
