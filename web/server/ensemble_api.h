// The web API's ensembles: an evaluation request with uncertainty runs as a job of its own, with live
// progress over the draws and cancel as for sweeps, and keeps its engine afterwards so that the draws
// and the convergence of any column can be read back.
//
//   POST   /api/ensembles                  the body of POST /api/evaluations ("ensemble" may be left
//                                          out: 48 draws, seed 1, no uncertainty); 202 {"id"}
//   GET    /api/ensembles/{id}             {"id", "state", "done", "total", "unit" (what they count:
//                                          "draws", or "level simulations" of a sweep), "error"?,
//                                          "answer"? (the evaluation's answer, once done)}; a
//                                          regulation ensemble's also as "draws_done", "draws_total"
//   GET    /api/ensembles/{id}/events      Server-Sent Events: "progress", then "done", "failed" or
//                                          "cancelled" with the whole state
//   DELETE /api/ensembles/{id}             cancels a queued or running ensemble
//   GET    /api/ensembles/{id}/draws       every draw's values (the long table), ?format=csv
//   GET    /api/ensembles/{id}/convergence ?regulation=0&column=B_B0[&format=csv]: the summary over the
//                                          first n draws, for every n
#pragma once

#include <atomic>
#include <condition_variable>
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

#include <nlohmann/json.hpp>

#include "evaluation_api.h"
#include "fennow/engine.h"
#include "sweep_service.h"

namespace httplib {
class Server;
}

namespace fennow_web {

// One submitted ensemble. Fields behind the jobs' lock change while it runs; the engine is read
// (draws, convergence) under its own lock once the job has finished.
struct EnsembleJob {
  std::string id;
  std::unique_ptr<EvaluationRequest> request;
  SweepState state = SweepState::Queued;
  int32_t drawsDone = 0;
  int32_t drawsTotal = 0;
  const char* unit = "draws";  // what the progress counts: "draws", or "level simulations" of a sweep
  std::string error;
  std::string setting;
  std::shared_ptr<const nlohmann::json> answer;
  uint64_t version = 0;
  std::atomic<bool> cancel{false};
  fennow_engine* engine = nullptr;  // owned
  std::size_t bytes = 0;            // what the engine keeps of the draws
  std::mutex engineMutex;

  ~EnsembleJob() { fennow_engine_free(engine); }
};

struct EnsembleStatus {
  std::string id;
  SweepState state = SweepState::Queued;
  int32_t drawsDone = 0;
  int32_t drawsTotal = 0;
  const char* unit = "draws";
  std::string error;
  std::string setting;  // what the error names
  std::shared_ptr<const nlohmann::json> answer;
  uint64_t version = 0;
};

// Ensembles waiting (a bounded queue), running (a fixed number at once, each on its own engine) and
// finished (the last few kept with their engines, bounded in number and in the memory of their draws,
// oldest forgotten first; the newest is always kept).
class EnsembleJobs {
 public:
  explicit EnsembleJobs(int running = 2, std::size_t queued = 16, std::size_t kept = 8,
                        std::size_t keptBytes = std::size_t{256} << 20);
  ~EnsembleJobs();
  EnsembleJobs(const EnsembleJobs&) = delete;
  EnsembleJobs& operator=(const EnsembleJobs&) = delete;

  // The id of the queued job; empty when the queue is full or the service stops.
  std::string submit(std::unique_ptr<EvaluationRequest> request);
  std::optional<EnsembleStatus> status(const std::string& id);
  std::optional<EnsembleStatus> waitForChange(const std::string& id, uint64_t seen, int timeoutMs);
  bool cancel(const std::string& id);
  void stop();
  bool stopping() const { return stopping_; }

  // Calls `read` with the engine of a finished ensemble, one caller at a time; false when the id is
  // unknown or the ensemble has not finished.
  template <typename Read>
  bool withEngine(const std::string& id, Read&& read) {
    std::shared_ptr<EnsembleJob> job = finishedJob(id);
    if (!job) return false;
    std::lock_guard lock(job->engineMutex);
    read(job->engine);
    return true;
  }

 private:
  void work();
  std::shared_ptr<EnsembleJob> finishedJob(const std::string& id);
  static EnsembleStatus snapshot(const EnsembleJob& job);
  static int onProgress(void* user, int32_t done, int32_t total);

  std::size_t queuedLimit_;
  std::size_t keptLimit_;
  std::size_t keptBytesLimit_;
  std::size_t keptBytes_ = 0;
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable changed_;
  std::atomic<bool> stopping_{false};
  uint64_t nextId_ = 1;
  std::map<std::string, std::shared_ptr<EnsembleJob>> jobs_;
  std::deque<std::shared_ptr<EnsembleJob>> queue_;
  std::list<std::string> finished_;  // oldest first
  std::vector<std::thread> workers_;
};

// The terms of an uncertainty description and the profile fields it may name, for the catalogue.
nlohmann::json uncertaintyCatalogueJson();

// Adds the routes above; before the page's catch-all route.
void addEnsembleRoutes(httplib::Server& server, EnsembleJobs& jobs);

}  // namespace fennow_web
