/*
 * Runs submitted sweeps on a fixed set of threads and keeps what they produced for later requests.
 * submit files a shared Sweep by id, by settings key and in the queue; work takes it from there,
 * runs the engine with the mutex released, copies the engine's tables and hands them to finish,
 * which publishes the outcome and lets evict trim the cache. One mutex guards the maps, the queue,
 * the finished list and the changing sweep fields, while the cancel and stopping flags are atomic.
 * Readers receive copies made by snapshot, and the version number together with changed_ tells
 * waiting readers that something moved.
 */
#include "sweep_service.h"

#include <chrono>
#include <new>
#include <utility>

#include "settings.h"
#include "web_settings.h"

namespace fennow_web {

// The catalogue helpers the command line shares with the server.
using namespace fennow_cli;

namespace {

// Turns the engine's pointers and counts into owned strings and a row-major vector. A null label
// or variable becomes an empty string, because a std::string cannot be built from a null pointer.
Table copyTable(const fennow_table& source) {
  Table table;
  table.label = source.label != nullptr ? source.label : "";
  table.variable = source.variable != nullptr ? source.variable : "";
  table.anglerClass = source.angler_class;
  table.rows = source.rows;
  table.columns = source.columns;
  table.columnLabels.reserve(static_cast<std::size_t>(source.columns));
  for (int32_t c = 0; c < source.columns; ++c) table.columnLabels.emplace_back(source.column_labels[c]);
  table.values.assign(source.values, source.values + static_cast<std::size_t>(source.rows) *
                                                         static_cast<std::size_t>(source.columns));
  return table;
}

// An estimate for the cache limit, counted from sizes rather than capacities. A table of 22 rows
// and 30 columns counts 22 * 30 * 8 = 5280 bytes for its numbers, plus the object and its labels.
std::size_t tableBytes(const Table& table) {
  std::size_t bytes = sizeof(Table) + table.values.size() * sizeof(double) + table.label.size();
  for (const std::string& label : table.columnLabels) bytes += sizeof(std::string) + label.size();
  return bytes;
}

// Copies the results of the engine's last run; nothing when the engine has none.
std::shared_ptr<const SweepResult> copyResults(const fennow_engine* engine, int32_t scenarioType) {
  // One failing call gives up the whole copy with a null pointer, so a partly filled result is not
  // returned. Running out of memory leaves as an exception, which work catches.
  auto result = std::make_shared<SweepResult>();
  if (fennow_plan(scenarioType, &result->plan) != FENNOW_OK) return nullptr;
  const fennow_plan_info& plan = result->plan;
  for (int32_t s = 0; s < plan.scenarios; ++s) {
    fennow_scenario_info scenario{};
    fennow_axis axis{};
    if (fennow_plan_scenario(scenarioType, s, &scenario) != FENNOW_OK ||
        fennow_engine_axis(engine, s, &axis) != FENNOW_OK) {
      return nullptr;
    }
    // Scenarios and axes grow in step, so one index addresses the same scenario in both vectors.
    result->scenarios.push_back(scenario);
    result->axes.push_back({axis.name != nullptr ? axis.name : "", axis.repetitions,
                            std::vector<double>(axis.values, axis.values + axis.repetitions)});
  }
  const int32_t count = fennow_engine_table_count(engine);
  for (int32_t i = 0; i < count; ++i) {
    fennow_table table{};
    if (fennow_engine_table(engine, i, &table) != FENNOW_OK) return nullptr;
    result->tables.push_back(copyTable(table));
  }
  // The nesting fixes the storage order that SweepResult::trajectory computes its index from:
  // level runs fastest, then repetition, then scenario. Reordering these loops means changing that
  // formula too.
  for (int32_t s = 0; s < plan.scenarios; ++s) {
    for (int32_t r = 0; r < plan.repetitions; ++r) {
      for (int32_t level = 0; level < kLevels; ++level) {
        fennow_table table{};
        if (fennow_engine_trajectory(engine, s, r, level, &table) != FENNOW_OK) return nullptr;
        result->trajectories.push_back(copyTable(table));
      }
    }
  }
  // Stored once, so that evict later subtracts exactly what finish added to cachedBytes_.
  std::size_t bytes = sizeof(SweepResult);
  for (const Table& table : result->tables) bytes += tableBytes(table);
  for (const Table& table : result->trajectories) bytes += tableBytes(table);
  result->bytes = bytes;
  return result;
}

}  // namespace

// Returns the first match, or null for an unknown label. The pointer leads into this result, so
// the caller has to hold the result while using it.
const Table* SweepResult::table(std::string_view label) const {
  for (const Table& t : tables) {
    if (t.label == label) return &t;
  }
  return nullptr;
}

// Finds a trajectory by its position. With 3 repetitions and 11 levels, scenario 1, repetition 2,
// level 4 is at (1 * 3 + 2) * 11 + 4 = 59. Indexes outside the plan give null.
const Table* SweepResult::trajectory(int32_t scenario, int32_t repetition, int32_t level) const {
  if (scenario < 0 || scenario >= plan.scenarios || repetition < 0 || repetition >= plan.repetitions ||
      level < 0 || level >= kLevels) {
    return nullptr;
  }
  const std::size_t index =
      (static_cast<std::size_t>(scenario) * static_cast<std::size_t>(plan.repetitions) +
       static_cast<std::size_t>(repetition)) * kLevels + static_cast<std::size_t>(level);
  return index < trajectories.size() ? &trajectories[index] : nullptr;
}

// These words are visible to clients: statusJson sends them as the state, and getSweepEvents names
// its last event with them.
const char* stateName(SweepState state) {
  switch (state) {
    case SweepState::Queued: return "queued";
    case SweepState::Running: return "running";
    case SweepState::Done: return "done";
    case SweepState::Failed: return "failed";
    case SweepState::Cancelled: return "cancelled";
  }
  return "unknown";
}

struct SweepService::Worker {
  SweepService* service = nullptr;
  fennow_engine* engine = nullptr;
  std::shared_ptr<Sweep> current;  // read by the progress callback on the worker's own thread
  std::thread thread;
};

SweepService::SweepService(const ServiceLimits& limits) : limits_(limits) {
  for (int i = 0; i < limits_.workers; ++i) {
    auto worker = std::make_unique<Worker>();
    worker->service = this;
    worker->engine = fennow_engine_new(nullptr);
    if (worker->engine == nullptr) throw std::bad_alloc();
    // The engine keeps the worker's raw address for the callback. It stays valid when workers_
    // grows, because the vector holds pointers to the workers and not the workers themselves.
    fennow_engine_set_progress(worker->engine, &SweepService::onProgress, worker.get());
    workers_.push_back(std::move(worker));
  }
  // Threads start only after every engine exists, so the bad_alloc above is thrown while no thread
  // is running.
  for (const std::unique_ptr<Worker>& worker : workers_) {
    worker->thread = std::thread([this, w = worker.get()] { work(*w); });
  }
}

SweepService::~SweepService() { stop(); }

// Sets the flags, wakes everyone, joins the workers and then closes the sweeps left in the queue.
// A call after a completed stop returns at once, which lets the destructor follow an explicit
// stop.
void SweepService::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && workers_.empty()) return;
    stopping_ = true;
    for (const auto& [id, sweep] : sweeps_) sweep->cancel = true;
  }
  work_.notify_all();
  changed_.notify_all();
  // Joined without the mutex, since a running worker still needs it in onProgress and finish. The
  // engine is freed only after its thread has ended.
  for (const std::unique_ptr<Worker>& worker : workers_) {
    if (worker->thread.joinable()) worker->thread.join();
    fennow_engine_free(worker->engine);
  }
  std::lock_guard lock(mutex_);
  workers_.clear();
  for (const std::shared_ptr<Sweep>& sweep : queue_) {
    sweep->state = SweepState::Cancelled;
    ++sweep->version;
  }
  queue_.clear();
}

SweepService::Submission SweepService::submit(const fennow_settings& requested, ProfileHandle profile) {
  fennow_settings settings = requested;
  // These overrides come before settingsKey, so that the key describes the settings that run and
  // not those that were asked for.
  settings.profile = profile.get();
  settings.threads = limits_.threads;
  settings.trajectories = 1;
  const std::string key = settingsKey(settings);
  std::lock_guard lock(mutex_);
  if (stopping_) return {};
  // Looked up before the queue's limit, so known settings are answered even when the queue is
  // full. For a sweep still queued or running, touch finds nothing to move.
  if (const auto known = byKey_.find(key); known != byKey_.end()) {
    const std::string id = known->second;
    touch(id);
    return {id, true};
  }
  if (queue_.size() >= limits_.queued) return {};
  auto sweep = std::make_shared<Sweep>();
  sweep->id = "s" + std::to_string(nextId_++);
  sweep->settings = settings;
  sweep->profile = std::move(profile);
  sweep->key = key;
  fennow_plan_info plan{};
  // Gives readers a total before the first progress call; it stays 0 when the plan cannot be read.
  if (fennow_plan(settings.scenario_type, &plan) == FENNOW_OK) sweep->levelsTotal = plan.level_simulations;
  sweeps_[sweep->id] = sweep;
  byKey_[key] = sweep->id;
  queue_.push_back(sweep);
  work_.notify_one();
  return {sweep->id, false};
}

// The caller holds mutex_. The result is shared and not copied, so a status stays usable after
// evict has forgotten its sweep.
SweepStatus SweepService::snapshot(const Sweep& sweep) {
  return {sweep.id, sweep.settings, sweep.profile, sweep.state, sweep.levelsDone, sweep.levelsTotal, sweep.error, sweep.result,
          sweep.version, sweep.runMilliseconds};
}

std::optional<SweepStatus> SweepService::status(const std::string& id) {
  std::lock_guard lock(mutex_);
  const auto found = sweeps_.find(id);
  if (found == sweeps_.end()) return std::nullopt;
  if (found->second->state == SweepState::Done) touch(id);
  return snapshot(*found->second);
}

std::optional<SweepStatus> SweepService::waitForChange(const std::string& id, uint64_t seen, int timeoutMs) {
  std::unique_lock lock(mutex_);
  // One deadline for the whole call: changed_ also wakes for other sweeps, and those wakes must
  // not lengthen the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    // Looked up anew on each turn, because waiting releases the mutex and the sweep may be
    // forgotten meanwhile.
    const auto found = sweeps_.find(id);
    if (found == sweeps_.end()) return std::nullopt;
    // The wait is reached only when there is nothing new and the service is not stopping. After a
    // timeout the status goes out with its version unchanged, by which getSweepEvents knows that
    // nothing happened.
    if (found->second->version > seen || stopping_ ||
        changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
      const auto again = sweeps_.find(id);
      if (again == sweeps_.end()) return std::nullopt;
      return snapshot(*again->second);
    }
  }
}

bool SweepService::cancel(const std::string& id) {
  std::lock_guard lock(mutex_);
  const auto found = sweeps_.find(id);
  if (found == sweeps_.end()) return false;
  const std::shared_ptr<Sweep> sweep = found->second;
  // No worker has seen a queued sweep, so its end is recorded here instead of in finish. Dropping
  // the key lets the same settings be submitted afresh.
  if (sweep->state == SweepState::Queued) {
    std::erase(queue_, sweep);
    byKey_.erase(sweep->key);
    sweep->state = SweepState::Cancelled;
    ++sweep->version;
    finished_.push_back(id);
    evict();
    changed_.notify_all();
    return true;
  }
  // True means that the request was noted, not that the sweep has ended: the state changes later
  // in finish, and a run that completes first still ends as done.
  if (sweep->state == SweepState::Running) {
    sweep->cancel = true;  // the progress callback stops the engine before its next level
    return true;
  }
  return false;
}

// Called by the engine during a run, on the thread that set worker.current. Returning 1 asks the
// engine to stop, and work turns the resulting FENNOW_E_CANCELLED into the cancelled state.
int SweepService::onProgress(void* user, int32_t done, int32_t total) {
  Worker& worker = *static_cast<Worker*>(user);
  SweepService& service = *worker.service;
  {
    std::lock_guard lock(service.mutex_);
    worker.current->levelsDone = done;
    worker.current->levelsTotal = total;
    ++worker.current->version;
  }
  service.changed_.notify_all();
  return worker.current->cancel || service.stopping_ ? 1 : 0;
}

void SweepService::work(Worker& worker) {
  while (true) {
    std::shared_ptr<Sweep> sweep;
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Tested before the queue is touched, so no waiting sweep starts during a stop; stop itself
      // marks those as cancelled.
      if (stopping_) return;
      sweep = queue_.front();
      queue_.pop_front();
      sweep->state = SweepState::Running;
      ++sweep->version;
    }
    changed_.notify_all();
    worker.current = sweep;
    const auto started = std::chrono::steady_clock::now();
    // Runs without the lock, so that other requests are answered meanwhile. The settings are not
    // changed after submit.
    const int code = fennow_engine_run(worker.engine, &sweep->settings);
    const double runMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::shared_ptr<const SweepResult> result;
    std::string error;
    SweepState state = SweepState::Done;
    if (code == FENNOW_OK) {
      // An exception leaving a thread's function would end the program, so a failed allocation
      // becomes a failed sweep.
      try {
        result = copyResults(worker.engine, sweep->settings.scenario_type);
      } catch (const std::bad_alloc&) {
        result = nullptr;
      }
      if (result == nullptr) {
        state = SweepState::Failed;
        error = "the results of the sweep could not be kept in memory";
      }
    } else if (code == FENNOW_E_CANCELLED) {
      state = SweepState::Cancelled;
      error = "the sweep was cancelled";
    } else {
      state = SweepState::Failed;
      error = fennow_engine_error(worker.engine);
    }
    worker.current = nullptr;
    finish(sweep, state, std::move(error), std::move(result), runMilliseconds);
  }
}

void SweepService::finish(const std::shared_ptr<Sweep>& sweep, SweepState state, std::string error,
                          std::shared_ptr<const SweepResult> result, double runMilliseconds) {
  {
    std::lock_guard lock(mutex_);
    sweep->state = state;
    sweep->runMilliseconds = runMilliseconds;
    sweep->error = std::move(error);
    sweep->result = std::move(result);
    ++sweep->version;
    if (state == SweepState::Done) {
      // The result is not null here: work reports a missing one as Failed.
      cachedBytes_ += sweep->result->bytes;
    } else {
      byKey_.erase(sweep->key);  // the same settings run again when asked again
    }
    finished_.push_back(sweep->id);
    evict();
  }
  changed_.notify_all();
}

// Marks a finished sweep as the most recently used.
void SweepService::touch(const std::string& id) {
  // The caller holds mutex_. Splicing relinks the node at the end without copying the id, and an
  // id that is not in the list changes nothing.
  for (auto it = finished_.begin(); it != finished_.end(); ++it) {
    if (*it == id) {
      finished_.splice(finished_.end(), finished_, it);
      return;
    }
  }
}

// Forgets the least recently used finished sweeps until the cache is within its limits; the last
// finished sweep always stays, so that its requester can read it.
void SweepService::evict() {
  // With a limit of 512 MiB and results of 300 MiB each, the second to finish pushes out the
  // first; a single result of 700 MiB stays.
  while (finished_.size() > 1 && (finished_.size() > limits_.cachedSweeps || cachedBytes_ > limits_.cachedBytes)) {
    const auto found = sweeps_.find(finished_.front());
    finished_.pop_front();
    if (found == sweeps_.end()) continue;
    const Sweep& sweep = *found->second;
    if (sweep.result != nullptr) cachedBytes_ -= sweep.result->bytes;
    // A failed or cancelled sweep has already given up its key, which may now belong to a newer
    // sweep with the same settings. Comparing the ids keeps that newer entry.
    if (const auto key = byKey_.find(sweep.key); key != byKey_.end() && key->second == sweep.id) byKey_.erase(key);
    sweeps_.erase(found);
  }
}

}  // namespace fennow_web
