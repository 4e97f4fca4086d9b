// The sweeps of `fennow serve`: a bounded queue, a fixed number of workers with one engine each, and a
// cache of finished sweeps (bounded in memory, least recently used first) so that identical settings
// are answered without running again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fennow/engine.h"
#include "web_settings.h"

namespace fennow_web {

// A table copied out of an engine, so that it outlives the engine's next run.
struct Table {
  std::string label;     // "Nd_lake", "WTPGeneric"; "year" tables have no label of their own
  std::string variable;  // the catalogue's variable label, "" for a trajectory
  int32_t anglerClass = -1;
  int32_t rows = 0;
  int32_t columns = 0;
  std::vector<std::string> columnLabels;
  std::vector<double> values;  // values[row * columns + column]

  double at(int32_t row, int32_t column) const {
    return values[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column)];
  }
};

struct Axis {
  std::string name;  // "" without repetitions
  int32_t repetitions = 1;
  std::vector<double> values;
};

// Everything a finished sweep keeps: its final output tables, the repetition axis of each scenario and
// the trajectory of every level simulation.
struct SweepResult {
  fennow_plan_info plan{};
  std::vector<fennow_scenario_info> scenarios;
  std::vector<Axis> axes;  // per scenario
  std::vector<Table> tables;
  std::vector<Table> trajectories;  // index (scenario * repetitions + repetition) * 11 + level
  std::size_t bytes = 0;

  const Table* table(std::string_view label) const;
  const Table* trajectory(int32_t scenario, int32_t repetition, int32_t level) const;
};

enum class SweepState { Queued, Running, Done, Failed, Cancelled };
const char* stateName(SweepState state);

// One submitted sweep. The fields behind the service's lock change while it runs; `snapshot` reads
// them together.
struct Sweep {
  std::string id;
  fennow_settings settings{};  // settings.profile is profile.get()
  ProfileHandle profile;
  std::string key;
  SweepState state = SweepState::Queued;
  int32_t levelsDone = 0;
  int32_t levelsTotal = 0;
  std::string error;
  std::shared_ptr<const SweepResult> result;
  uint64_t version = 0;  // raised on every change, for the live progress
  double runMilliseconds = 0;  // the engine's run, once finished
  std::atomic<bool> cancel{false};
};

struct SweepStatus {
  std::string id;
  fennow_settings settings{};  // settings.profile is profile.get()
  ProfileHandle profile;
  SweepState state = SweepState::Queued;
  int32_t levelsDone = 0;
  int32_t levelsTotal = 0;
  std::string error;
  std::shared_ptr<const SweepResult> result;
  uint64_t version = 0;
  double runMilliseconds = 0;
};

struct ServiceLimits {
  int workers = 2;                  // sweeps running at once, one engine each
  std::size_t queued = 32;          // sweeps waiting; a submission beyond is turned away
  std::size_t cachedSweeps = 64;    // finished sweeps kept
  std::size_t cachedBytes = std::size_t{512} << 20;  // memory of the kept results
  int32_t threads = 0;              // worker threads per sweep; 0: all cores
};

class SweepService {
 public:
  explicit SweepService(const ServiceLimits& limits);
  ~SweepService();
  SweepService(const SweepService&) = delete;
  SweepService& operator=(const SweepService&) = delete;

  struct Submission {
    std::string id;        // empty when the queue is full
    bool cached = false;   // an identical sweep was already done, queued or running
  };
  // The sweep runs the profile it is given (none: the species code's built-in), whatever
  // settings.profile holds; the sweep keeps its own share of it.
  Submission submit(const fennow_settings& settings, ProfileHandle profile = nullptr);
  Submission submit(const RequestSettings& request) { return submit(request.settings, request.profile); }

  // The sweep's state now, or nothing for an unknown (or forgotten) id. A finished sweep counts as
  // used, so that it stays in the cache longer.
  std::optional<SweepStatus> status(const std::string& id);
  // Waits until the sweep's version is above `seen`, the timeout passes or the service stops.
  std::optional<SweepStatus> waitForChange(const std::string& id, uint64_t seen, int timeoutMs);
  // Stops a queued or running sweep; false for an unknown or finished one.
  bool cancel(const std::string& id);
  // Cancels everything and joins the workers; later submissions are turned away.
  void stop();
  bool stopping() const { return stopping_; }

  const ServiceLimits& limits() const { return limits_; }

 private:
  struct Worker;
  void work(Worker& worker);
  void finish(const std::shared_ptr<Sweep>& sweep, SweepState state, std::string error,
              std::shared_ptr<const SweepResult> result, double runMilliseconds);
  void touch(const std::string& id);
  void evict();
  static SweepStatus snapshot(const Sweep& sweep);
  static int onProgress(void* user, int32_t done, int32_t total);

  ServiceLimits limits_;
  std::mutex mutex_;
  std::condition_variable work_;     // a sweep was queued, or the service stops
  std::condition_variable changed_;  // a sweep changed
  std::atomic<bool> stopping_{false};
  uint64_t nextId_ = 1;
  std::map<std::string, std::shared_ptr<Sweep>> sweeps_;  // by id: queued, running and remembered
  std::map<std::string, std::string> byKey_;              // settings key to the id of a live or done sweep
  std::deque<std::shared_ptr<Sweep>> queue_;
  std::list<std::string> finished_;                       // finished ids, least recently used first
  std::size_t cachedBytes_ = 0;
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace fennow_web
