// A batch of sweeps: the members run on a pool of worker threads, those with the most level
// simulations first, each in an engine of its own (so each gives what it gives alone); the caller's
// thread only relays the progress of all of them to the host.
#include "engine/batch_run.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <numeric>
#include <system_error>
#include <thread>
#include <utility>

#include "core/float_environment.h"
#include "engine/engine_run.h"
#include "sweep/sweep_plan.h"

namespace fennow {

namespace {

class BatchRun;

// Turns the level counts of one member's engine into the batch's.
struct MemberProgress {
  BatchRun* run = nullptr;
  int32_t reported = 0;
};

int onMemberProgress(void* user, int32_t done, int32_t total);

// Leads one member's notices with its number on their way to the host.
struct MemberNotice {
  BatchRun* run = nullptr;
  std::size_t member = 0;
};

void onMemberNotice(void* user, const char* line);

class BatchRun {
 public:
  BatchRun(fennow_batch& batch, int32_t threads) : batch_(batch) {
    order_.resize(batch.members.size());
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    // The longest members first, so that none of them starts last and keeps the others waiting.
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
      return batch.members[a].levels > batch.members[b].levels;
    });
    if (threads <= 0) threads = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    const auto members = static_cast<int32_t>(std::max<std::size_t>(batch.members.size(), 1));
    workers_ = std::clamp<int32_t>(threads, 1, members);
    // Fewer members than threads: each sweep spreads over several.
    memberThreads_ = std::max<int32_t>(1, threads / workers_);
  }

  // Runs every member; returns once none runs any more.
  void run() {
    report();
    std::vector<std::thread> threads;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      workersLeft_ = workers_;
    }
    try {
      for (int32_t t = 0; t < workers_; ++t) threads.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // A system that gives fewer threads runs the batch on those, one that gives none on this one.
      const std::lock_guard<std::mutex> lock(mutex_);
      workersLeft_ = static_cast<int32_t>(threads.size());
    }
    if (threads.empty()) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        workersLeft_ = 1;
      }
      work();
    }
    for (;;) {
      bool finished = false;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return workersLeft_ == 0 || levelsChanged_; });
        levelsChanged_ = false;
        finished = workersLeft_ == 0;
      }
      report();
      if (finished) break;
    }
    for (std::thread& thread : threads) thread.join();
  }

  // A member's notice to the host's callback, one at a time whichever worker it comes from.
  void notice(std::size_t member, const char* line) {
    const std::string text = "member " + std::to_string(member) + ": " + line;
    const std::lock_guard<std::mutex> lock(noticeMutex_);
    batch_.notice(batch_.noticeUser, text.c_str());
  }

  bool stopping() const {
    return stop_.load(std::memory_order_acquire) || batch_.cancelRequested.load(std::memory_order_acquire);
  }

  void addLevels(int32_t levels) {
    batch_.levelsDone.fetch_add(levels);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      levelsChanged_ = true;
    }
    changed_.notify_one();
  }

 private:
  // The host's progress callback, on the caller's thread, when the count has moved (and at the start).
  void report() {
    const int32_t done = batch_.levelsDone.load();
    if (done == reported_) return;
    reported_ = done;
    if (batch_.progress != nullptr && batch_.progress(batch_.progressUser, done, batch_.levelsTotal.load()) != 0) {
      stop_.store(true, std::memory_order_release);
    }
  }

  void work() {
    // Threads do not take the caller's floating-point state on every platform: each pins its own.
    const FloatEnvironmentGuard floatEnvironment;
    for (;;) {
      const std::size_t n = next_.fetch_add(1);
      if (n >= order_.size()) break;
      BatchMember& member = batch_.members[order_[n]];
      fennow_engine& engine = *member.engine;
      if (stopping()) {
        member.status = FENNOW_E_CANCELLED;
        engine.results.reset();
        engine.error = "the batch was cancelled before this member started";
        continue;
      }
      MemberProgress relay{this, 0};
      engine.progress = onMemberProgress;
      engine.progressUser = &relay;
      MemberNotice noticeRelay{this, order_[n]};
      if (batch_.notice != nullptr) {
        engine.notice = onMemberNotice;
        engine.noticeUser = &noticeRelay;
      }
      try {
        // A member's engine holds no records between its runs.
        if (!engine.model) engine.model = std::make_unique<Model>();
        member.status = member.run(engine, memberThreads_);
      } catch (...) {
        member.status = FENNOW_E_INTERNAL;
        engine.results.reset();
        engine.error = "unexpected failure inside the library";
      }
      engine.progress = nullptr;
      engine.progressUser = nullptr;
      engine.notice = nullptr;
      engine.noticeUser = nullptr;
      // The results stay; the records the sweep ran on are not needed any more.
      engine.model.reset();
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      --workersLeft_;
    }
    changed_.notify_one();
  }

  fennow_batch& batch_;
  std::vector<std::size_t> order_;  // members in the order they start
  int32_t workers_ = 1;
  int32_t memberThreads_ = 1;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};  // the host's progress callback asked to stop
  int32_t reported_ = -1;

  std::mutex mutex_;
  std::mutex noticeMutex_;
  std::condition_variable changed_;  // a member's level count moved, or a worker ended
  int32_t workersLeft_ = 0;
  bool levelsChanged_ = false;
};

int onMemberProgress(void* user, int32_t done, int32_t) {
  MemberProgress& relay = *static_cast<MemberProgress*>(user);
  if (done > relay.reported) {
    relay.run->addLevels(done - relay.reported);
    relay.reported = done;
  }
  return relay.run->stopping() ? 1 : 0;
}

void onMemberNotice(void* user, const char* line) {
  const MemberNotice& relay = *static_cast<const MemberNotice*>(user);
  relay.run->notice(relay.member, line);
}

std::string memberWords(std::size_t index) { return "member " + std::to_string(index); }

// Why no member may run: a setting, a missing directory or a directory two members write into.
int checkMembers(fennow_batch& batch) {
  std::map<std::string, std::size_t> directories;
  for (std::size_t i = 0; i < batch.members.size(); ++i) {
    BatchMember& member = batch.members[i];
    if (const std::optional<std::string> problem = member.problem()) {
      member.engine->error = *problem + "; nothing was run";
      batch.error = memberWords(i) + ": " + member.engine->error;
      return FENNOW_E_SETTING;
    }
    if (outputDirectoryMissing(*member.engine)) {
      batch.error = memberWords(i) + ": the output directory " + *member.engine->outputDirectory +
                    " does not exist (the engine never creates it); nothing was run";
      return FENNOW_E_IO;
    }
    if (!member.engine->outputDirectory) continue;
    const auto [at, added] = directories.emplace(*member.engine->outputDirectory, i);
    if (!added) {
      batch.error = "members " + std::to_string(at->second) + " and " + std::to_string(i) + " both write into " + at->first +
                    "; give each member a directory of its own; nothing was run";
      return FENNOW_E_ARGUMENT;
    }
  }
  return FENNOW_OK;
}

int runMembers(fennow_batch& batch, int32_t threads) {
  if (const int code = checkMembers(batch); code != FENNOW_OK) return code;
  int32_t total = 0;
  for (BatchMember& member : batch.members) {
    total += member.levels;
    member.status = FENNOW_E_CANCELLED;
  }
  batch.levelsTotal.store(total);
  batch.levelsDone.store(0);
  BatchRun run(batch, threads);
  run.run();

  const bool cancelled = run.stopping();
  std::size_t finished = 0;
  for (const BatchMember& member : batch.members) finished += member.status == FENNOW_OK ? 1 : 0;
  if (cancelled && finished < batch.members.size()) {
    batch.error = "the batch was cancelled after " + std::to_string(batch.levelsDone.load()) + " of " +
                  std::to_string(total) + " level simulations; " + std::to_string(finished) + " of " +
                  std::to_string(batch.members.size()) + " members finished";
    return FENNOW_E_CANCELLED;
  }
  for (std::size_t i = 0; i < batch.members.size(); ++i) {
    const BatchMember& member = batch.members[i];
    if (member.status != FENNOW_OK) {
      batch.error = memberWords(i) + ": " + member.engine->error;
      return member.status;
    }
  }
  batch.error.clear();
  return FENNOW_OK;
}

}  // namespace

BatchMember sweepMember(const fennow_settings& settings, std::optional<std::string> outputDirectory) {
  BatchMember member;
  member.problem = [settings] { return settingsProblem(settings); };
  if (settings.scenario_type >= 0 && settings.scenario_type < kScenarioTypes) {
    const PlanRow& plan = kPlanTable[static_cast<std::size_t>(settings.scenario_type)];
    member.levels = plan.scenarioCount * plan.repetitionCount * kLevels;
  }
  member.run = [settings](fennow_engine& engine, int32_t threads) {
    fennow_settings own = settings;
    own.threads = threads;
    return runEngine(engine, own);
  };
  member.engine = makeEngine(std::move(outputDirectory));
  // The engine takes its records when it runs (and gives them back after): a large batch holds only
  // the results of its members.
  member.engine->model.reset();
  return member;
}

int runBatch(fennow_batch& batch, int32_t threads) {
  bool idle = false;
  if (!batch.running.compare_exchange_strong(idle, true, std::memory_order_acq_rel)) return FENNOW_E_BUSY;
  batch.cancelRequested.store(false, std::memory_order_release);
  int code = FENNOW_E_INTERNAL;
  try {
    code = runMembers(batch, threads);
  } catch (const std::bad_alloc&) {
    batch.error = "out of memory";
    code = FENNOW_E_MEMORY;
  } catch (const std::exception& error) {
    batch.error = std::string("unexpected failure inside the library: ") + error.what();
  } catch (...) {
    batch.error = "unexpected failure inside the library";
  }
  batch.running.store(false, std::memory_order_release);
  return code;
}

}  // namespace fennow
