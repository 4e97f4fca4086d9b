/*
 * Runs uncertainty evaluations as background jobs and serves them over HTTP. A POST is parsed into
 * a request and queued; a worker thread runs it on an engine made for that job and stores the
 * answer, the engine and the final state in the job, where the status, event and table routes find
 * them by id. One mutex guards the job table, the queue and the progress fields. A job's version
 * rises with its state and progress, so an event stream can sleep until something is new. Tables
 * are read through withEngine, under the job's own lock.
 */
#include "ensemble_api.h"

#include <httplib.h>

#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

#include "answers.h"
#include "request_text.h"
#include "view_data.h"

namespace fennow_web {

using nlohmann::json;

// ---- The jobs ---------------------------------------------------------------------------------------

namespace {

// What onProgress gets as its user pointer. It lives on the worker's stack for one round of
// work(), so the engine must let go of it before that round ends.
struct ProgressTarget {
  EnsembleJobs* jobs;
  EnsembleJob* job;
};

}  // namespace

EnsembleJobs::EnsembleJobs(int running, std::size_t queued, std::size_t kept, std::size_t keptBytes)
    : queuedLimit_(queued), keptLimit_(kept), keptBytesLimit_(keptBytes) {
  // The threads start in the body, once the mutex, the conditions and the limits exist, because
  // work() uses them at once.
  for (int i = 0; i < running; ++i) workers_.emplace_back([this] { work(); });
}

EnsembleJobs::~EnsembleJobs() { stop(); }

// Flags the stop, joins the workers, then settles what was still queued. A second call, such as
// the destructor's after an explicit stop, finds no workers and an empty queue.
void EnsembleJobs::stop() {
  {
    // Setting the flag under the lock closes the gap between a waiting thread's test of it and its
    // sleep, where the notification would be missed. The lock is released before the joins because
    // a worker needs it to store its result.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (const auto& [id, job] : jobs_) job->cancel = true;
  }
  work_.notify_all();
  changed_.notify_all();
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  std::lock_guard lock(mutex_);
  workers_.clear();
  // Workers take no further job once the flag is set, so these never started, and nothing else
  // would move them out of Queued.
  for (const std::shared_ptr<EnsembleJob>& job : queue_) {
    job->state = SweepState::Cancelled;
    ++job->version;
  }
  queue_.clear();
}

std::string EnsembleJobs::submit(std::unique_ptr<EvaluationRequest> request) {
  auto job = std::make_shared<EnsembleJob>();
  job->request = std::move(request);
  // A sweep counts level simulations, whose total stays 0 until the first onProgress call brings
  // it.
  job->drawsTotal = job->request->isSweep ? 0 : job->request->ensemble.draws;
  if (job->request->isSweep) job->unit = "level simulations";
  {
    std::lock_guard lock(mutex_);
    // Running jobs do not count here: with the default limit of 16, the seventeenth waiting job is
    // refused. Test and insertion share one lock, so two submissions cannot both take the last
    // place.
    if (stopping_ || queue_.size() >= queuedLimit_) return "";
    job->id = "e" + std::to_string(nextId_++);
    jobs_[job->id] = job;
    queue_.push_back(job);
  }
  work_.notify_one();
  return job->id;
}

// The caller must hold mutex_. The answer is shared rather than copied; it is const, so it does
// not change under a reader.
EnsembleStatus EnsembleJobs::snapshot(const EnsembleJob& job) {
  return {job.id, job.state, job.drawsDone, job.drawsTotal, job.unit, job.error, job.setting, job.answer, job.version};
}

std::optional<EnsembleStatus> EnsembleJobs::status(const std::string& id) {
  std::lock_guard lock(mutex_);
  const auto it = jobs_.find(id);
  if (it == jobs_.end()) return std::nullopt;
  return snapshot(*it->second);
}

// Returns the current state also when the time runs out or the service stops; a version equal to
// `seen` then tells the caller that nothing changed.
std::optional<EnsembleStatus> EnsembleJobs::waitForChange(const std::string& id, uint64_t seen, int timeoutMs) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    // Looked up afresh at each wake-up, because a worker may have erased the job while this thread
    // slept and an iterator kept across the wait would dangle.
    const auto it = jobs_.find(id);
    return stopping_ || it == jobs_.end() || it->second->version != seen;
  });
  const auto it = jobs_.find(id);
  if (it == jobs_.end()) return std::nullopt;
  return snapshot(*it->second);
}

bool EnsembleJobs::cancel(const std::string& id) {
  bool cancelled = false;
  {
    std::lock_guard lock(mutex_);
    const auto it = jobs_.find(id);
    if (it == jobs_.end()) return false;
    EnsembleJob& job = *it->second;
    // A queued job ends here at once. It joins finished_ to be forgotten in its turn; its bytes
    // are 0, so keptBytes_ needs no change.
    if (job.state == SweepState::Queued) {
      std::erase(queue_, it->second);
      job.state = SweepState::Cancelled;
      ++job.version;
      finished_.push_back(id);
      cancelled = true;
    } else if (job.state == SweepState::Running) {
      // A running job keeps its state until work() records the outcome. If the run completes
      // before the flag is noticed, the job ends as Done although true is returned here.
      job.cancel = true;
      cancelled = true;
    }
  }
  changed_.notify_all();
  return cancelled;
}

// Shared ownership keeps the job and its engine alive for a reader even if the job is dropped from
// jobs_ meanwhile. Done also implies that the engine pointer is stored, since work() sets both in
// one locked step.
std::shared_ptr<EnsembleJob> EnsembleJobs::finishedJob(const std::string& id) {
  std::lock_guard lock(mutex_);
  const auto it = jobs_.find(id);
  if (it == jobs_.end() || it->second->state != SweepState::Done) return nullptr;
  return it->second;
}

// The engine calls this during a run. The result is how a cancel or a stop gets into the
// calculation: 1 once either flag is set, otherwise 0. Both flags are atomic and can be read after
// the lock is released.
int EnsembleJobs::onProgress(void* user, int32_t done, int32_t total) {
  const ProgressTarget& target = *static_cast<ProgressTarget*>(user);
  {
    std::lock_guard lock(target.jobs->mutex_);
    target.job->drawsDone = done;
    target.job->drawsTotal = total;
    ++target.job->version;
  }
  target.jobs->changed_.notify_all();
  return target.job->cancel || target.jobs->stopping_ ? 1 : 0;
}

void EnsembleJobs::work() {
  while (true) {
    std::shared_ptr<EnsembleJob> job;
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Tested before the queue is touched, so a stop leaves the waiting jobs to stop() instead of
      // starting them.
      if (stopping_) return;
      job = queue_.front();
      queue_.pop_front();
      job->state = SweepState::Running;
      ++job->version;
    }
    changed_.notify_all();
    fennow_engine* engine = fennow_engine_new(nullptr);
    ProgressTarget target{this, job.get()};
    // Stands as the answer when no engine could be made, so that case is recorded below like other
    // errors.
    EvaluationAnswer answer{500, json{{"error", "out of memory"}}};
    if (engine != nullptr) {
      fennow_engine_set_progress(engine, &EnsembleJobs::onProgress, &target);
      answer = runEvaluation(engine, *job->request);
      // The engine is kept with the job while `target` ends with this round, so the callback must
      // be detached here.
      fennow_engine_set_progress(engine, nullptr, nullptr);
    }
    std::size_t bytes = 0;
    fennow_table draws{};
    // For example, 480 rows of 20 columns count as 480 * 20 * 8 = 76800 bytes. Without a draws
    // table the job counts as 0 bytes and is bounded by number alone.
    if (engine != nullptr && fennow_engine_ensemble_draws(engine, &draws) == FENNOW_OK) {
      bytes = static_cast<std::size_t>(draws.rows) * static_cast<std::size_t>(draws.columns) * sizeof(double);
    }
    {
      std::lock_guard lock(mutex_);
      // From here the job owns the engine, also after a failure, and its destructor frees it.
      job->engine = engine;
      if (answer.status == 200) {
        job->state = SweepState::Done;
        job->answer = std::make_shared<const json>(std::move(answer.body));
      } else {
        // stop() sets the same flag as cancel(), so a run it breaks off counts as cancelled too.
        job->state = job->cancel ? SweepState::Cancelled : SweepState::Failed;
        job->error = answer.body.value("error", "");
        job->setting = answer.body.value("setting", "");
      }
      ++job->version;
      job->bytes = bytes;
      keptBytes_ += bytes;
      finished_.push_back(job->id);
      // With the default limits of 8 jobs and 256 MiB, a ninth finished job pushes out the first.
      // Two jobs of 200 MiB each make 400, so the older goes and 200 remain; a single job of 300
      // MiB stays because of the size test.
      while (finished_.size() > keptLimit_ || (keptBytes_ > keptBytesLimit_ && finished_.size() > 1)) {
        const auto oldest = jobs_.find(finished_.front());
        if (oldest != jobs_.end()) {
          keptBytes_ -= oldest->second->bytes;
          jobs_.erase(oldest);
        }
        finished_.pop_front();
      }
    }
    changed_.notify_all();
  }
}

// ---- The catalogue ----------------------------------------------------------------------------------

json uncertaintyCatalogueJson() {
  json terms = json::array();
  for (int32_t i = 0; i < fennow_uncertainty_term_count(); ++i) {
    fennow_uncertainty_term_info t{};
    if (fennow_uncertainty_term(i, &t) != FENNOW_OK) continue;
    terms.push_back({{"name", t.name}, {"members", t.members}, {"required", t.required}, {"words", t.words}});
  }
  json numbers = json::array();
  for (int32_t i = 0; i < fennow_uncertainty_number_count(); ++i) {
    fennow_uncertainty_number_info n{};
    if (fennow_uncertainty_number(i, &n) != FENNOW_OK) continue;
    numbers.push_back({{"name", n.name}, {"minimum", n.minimum}, {"maximum", n.maximum},
                       {"minimum_excluded", n.minimum_excluded != 0}, {"maximum_excluded", n.maximum_excluded != 0},
                       {"neutral", n.neutral}, {"accepted", n.accepted}, {"words", n.words}});
  }
  // The fields a distribution may be given: those that take any number in their range.
  json fields = json::array();
  for (int32_t i = 0; i < fennow_profile_field_count(); ++i) {
    fennow_profile_field_info f{};
    if (fennow_profile_field(i, &f) != FENNOW_OK || f.kind != FENNOW_PROFILE_NUMBER) continue;
    // JSON has no infinity, so an open bound is sent as null.
    const auto bound = [](double v) { return std::isfinite(v) ? json(v) : json(nullptr); };
    fields.push_back({{"name", std::string(f.section) + "." + f.key}, {"unit", f.unit}, {"words", f.words},
                      {"accepted", f.accepted}, {"minimum", bound(f.minimum)}, {"maximum", bound(f.maximum)},
                      {"process", f.process}});
  }
  // The same init call gives readEnsemble its starting values, so the catalogue shows what an
  // omitted draws or seed becomes.
  fennow_ensemble defaults;
  fennow_ensemble_init(&defaults);
  json statistics = json::array();
  for (int32_t s = 0; s < fennow_ensemble_statistic_count(); ++s) statistics.push_back(fennow_ensemble_statistic(s));
  return {{"terms", terms}, {"numbers", numbers}, {"fields", fields}, {"draws", defaults.draws},
          {"seed", defaults.seed}, {"statistics", statistics}};
}

// ---- Routes ---------------------------------------------------------------------------------------------

namespace {

// The progress as done, total and unit; a regulation ensemble's also as draws_done and draws_total.
json progressJson(const EnsembleStatus& status) {
  json body{{"state", stateName(status.state)}, {"done", status.drawsDone}, {"total", status.drawsTotal}, {"unit", status.unit}};
  if (std::string_view(status.unit) == "draws") {
    body["draws_done"] = status.drawsDone;
    body["draws_total"] = status.drawsTotal;
  }
  return body;
}

json statusJson(const EnsembleStatus& status) {
  json body = progressJson(status);
  body["id"] = status.id;
  if (!status.error.empty()) body["error"] = status.error;
  if (!status.setting.empty()) body["setting"] = status.setting;
  if (status.answer) body["answer"] = *status.answer;
  return body;
}

// A table of the engine as JSON ({"columns", "rows"}, null for a value that is not finite) or as CSV
// (the shortest text that reads back as the same double, empty for NaN).
void sendTable(const httplib::Request& req, httplib::Response& res, const fennow_table& table, const std::string& name) {
  const std::string format = req.has_param("format") ? req.get_param_value("format") : "json";
  // The values lie row by row: with 3 columns, row 2 and column 1 is values[7].
  const auto value = [&](int32_t r, int32_t c) { return table.values[r * table.columns + c]; };
  if (format == "csv") {
    std::string out;
    for (int32_t c = 0; c < table.columns; ++c) out += std::string(c == 0 ? "" : ",") + table.column_labels[c];
    out += '\n';
    for (int32_t r = 0; r < table.rows; ++r) {
      for (int32_t c = 0; c < table.columns; ++c) out += (c == 0 ? "" : ",") + fennow_cli::views::csvNumber(value(r, c));
      out += '\n';
    }
    res.set_header("Content-Disposition", "attachment; filename=\"" + name + ".csv\"");
    sendBody(res, std::move(out), "text/csv");
    return;
  }
  if (format != "json") {
    sendError(res, 400, "format: '" + quoted(format, 40) + "' is not a format; accepted values: json, csv", "format");
    return;
  }
  json body{{"columns", json::array()}, {"rows", json::array()}};
  for (int32_t c = 0; c < table.columns; ++c) body["columns"].push_back(table.column_labels[c]);
  for (int32_t r = 0; r < table.rows; ++r) {
    json row = json::array();
    for (int32_t c = 0; c < table.columns; ++c) row.push_back(std::isfinite(value(r, c)) ? json(value(r, c)) : json(nullptr));
    body["rows"].push_back(std::move(row));
  }
  sendJson(res, body);
}

// Tells apart why withEngine found nothing: 404 for an unknown id, 409 for a job without results,
// with its error if it has one.
void notFinished(EnsembleJobs& jobs, const std::string& id, httplib::Response& res) {
  const std::optional<EnsembleStatus> status = jobs.status(id);
  if (!status) {
    sendError(res, 404, "there is no ensemble " + quoted(id, 40) + " (unknown, or forgotten to keep memory small)");
    return;
  }
  sendError(res, 409, "ensemble " + id + " is " + stateName(status->state) +
                          (status->error.empty() ? "; its results are ready when its state is done" : ": " + status->error));
}

void postEnsemble(EnsembleJobs& jobs, const httplib::Request& req, httplib::Response& res) {
  // Parsed with exceptions off; malformed text gives a discarded value, answered like JSON that is
  // not an object.
  json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    sendError(res, 400,
              "the body is not a JSON object; send {\"regulations\": [...], \"ensemble\": {\"draws\": 48, "
              "\"uncertainty\": {...}}}",
              "body");
    return;
  }
  // The empty object sends readEvaluation down its ensemble path with default draws and seed.
  // Without it the request would be read as a plain evaluation, and a sweep would be refused.
  if (!body.contains("ensemble") || body["ensemble"].is_null()) body["ensemble"] = json::object();
  // On the heap because the request holds pointers into its own strings and numbers. Handing on
  // the unique_ptr does not move the request itself, so they stay valid in the worker.
  auto request = std::make_unique<EvaluationRequest>();
  if (std::optional<EvaluationAnswer> refused = readEvaluation(body, *request)) {
    sendJson(res, refused->body, refused->status);
    return;
  }
  const std::string id = jobs.submit(std::move(request));
  if (id.empty()) {
    res.set_header("Retry-After", "1");
    sendError(res, 503, jobs.stopping() ? "the server is stopping" : "too many ensembles are waiting; try again when one has finished");
    return;
  }
  sendJson(res, {{"id", id}}, 202);
}

void getEnsemble(EnsembleJobs& jobs, const httplib::Request& req, httplib::Response& res) {
  const std::optional<EnsembleStatus> status = jobs.status(req.matches[1]);
  if (!status) {
    sendError(res, 404, "there is no ensemble " + std::string(req.matches[1]));
    return;
  }
  sendJson(res, statusJson(*status));
}

// A job that has already finished also gets a 200, with cancelled false. The job stays readable
// until it is forgotten.
void deleteEnsemble(EnsembleJobs& jobs, const httplib::Request& req, httplib::Response& res) {
  const std::string id = req.matches[1];
  if (!jobs.status(id)) {
    sendError(res, 404, "there is no ensemble " + id);
    return;
  }
  sendJson(res, {{"id", id}, {"cancelled", jobs.cancel(id)}});
}

// "progress" while the draws run, then one "done", "failed" or "cancelled" event with the whole state.
void getEnsembleEvents(EnsembleJobs& jobs, const httplib::Request& req, httplib::Response& res) {
  const std::string id = req.matches[1];
  if (!jobs.status(id)) {
    sendError(res, 404, "there is no ensemble " + id);
    return;
  }
  res.set_header("Cache-Control", "no-store");
  // The provider is called again and again and cannot change its own captures, so the last version
  // sent lives behind shared pointers.
  auto seen = std::make_shared<uint64_t>(0);
  auto first = std::make_shared<bool>(true);
  res.set_chunked_content_provider("text/event-stream", [&jobs, id, seen, first](std::size_t, httplib::DataSink& sink) {
    // The first call does not wait, so a client that connects after the end still gets the final
    // state.
    const std::optional<EnsembleStatus> status = *first ? jobs.status(id) : jobs.waitForChange(id, *seen, 15000);
    *first = false;
    if (!status || jobs.stopping()) {
      sink.done();
      return true;
    }
    // Nothing new within the wait: a line that starts with a colon is a comment in the event
    // stream format, which clients ignore. It keeps the connection in use.
    if (status->version == *seen) {
      const std::string comment = ": still running\n\n";
      return sink.write(comment.data(), comment.size());
    }
    *seen = status->version;
    const bool over = status->state == SweepState::Done || status->state == SweepState::Failed ||
                      status->state == SweepState::Cancelled;
    const json data = over ? statusJson(*status) : progressJson(*status);
    const std::string event = "event: " + std::string(over ? stateName(status->state) : "progress") + "\ndata: " +
                              data.dump(-1, ' ', false, json::error_handler_t::replace) + "\n\n";
    const bool written = sink.write(event.data(), event.size());
    if (over) sink.done();
    return written;
  });
}

void getDraws(EnsembleJobs& jobs, const httplib::Request& req, httplib::Response& res) {
  const std::string id = req.matches[1];
  // The answer's text is built inside the lambda, under the engine's lock, and does not depend on
  // the engine afterwards.
  const bool found = jobs.withEngine(id, [&](fennow_engine* engine) {
    fennow_table table{};
    if (fennow_engine_ensemble_draws(engine, &table) != FENNOW_OK) {
      sendError(res, 500, fennow_engine_error(engine));
      return;
    }
    sendTable(req, res, table, "fennow_" + id + "_draws");
  });
  if (!found) notFinished(jobs, id, res);
}

void getConvergence(EnsembleJobs& jobs, const httplib::Request& req, httplib::Response& res) {
  const std::string id = req.matches[1];
  const std::string text = req.has_param("regulation") ? req.get_param_value("regulation") : "0";
  int32_t regulation = -1;
  // Read before the lambda: Clang 14 cannot capture structured bindings.
  const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), regulation);
  // from_chars stops at the first character it cannot use, so "3x" reads as 3; comparing the end
  // pointer refuses it.
  const bool readWhole = read.ec == std::errc() && read.ptr == text.data() + text.size();
  const std::string column = req.has_param("column") ? req.get_param_value("column") : "B_B0";
  const bool found = jobs.withEngine(id, [&](fennow_engine* engine) {
    const int32_t count = fennow_engine_ensemble_count(engine);
    // The count comes from the engine, so the range is tested here: with 3 regulations, 0 to 2
    // pass.
    if (!readWhole || regulation < 0 || regulation >= count) {
      sendError(res, 400, "regulation: '" + quoted(text, 40) + "' is not accepted; accepted values: 0 to " +
                              std::to_string(count - 1), "regulation");
      return;
    }
    fennow_table table{};
    if (fennow_engine_ensemble_convergence(engine, regulation, column.c_str(), &table) != FENNOW_OK) {
      fennow_table central{};
      fennow_engine_ensemble_central(engine, &central);
      std::string accepted;
      for (int32_t c = 1; c < central.columns; ++c) accepted += std::string(c == 1 ? "" : ", ") + central.column_labels[c];
      sendError(res, 400, "column: '" + quoted(column, 40) + "' is not a column of this ensemble; accepted values: " + accepted,
                "column");
      return;
    }
    std::string what = column;
    for (char& c : what) {
      // The column text comes from the query and ends up in a quoted header value; "a/b" becomes
      // "a_b", so no quote or slash gets there.
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) c = '_';
    }
    sendTable(req, res, table, "fennow_" + id + "_convergence_" + std::to_string(regulation) + "_" + what);
  });
  if (!found) notFinished(jobs, id, res);
}

// The jobs are captured by reference and must outlive the server's use of the routes.
template <typename Handler>
httplib::Server::Handler bound(EnsembleJobs& jobs, Handler handler) {
  return [&jobs, handler](const httplib::Request& req, httplib::Response& res) { handler(jobs, req, res); };
}

}  // namespace

// The library matches a pattern against the whole path and an id cannot contain a slash, so
// /events or /draws does not fall to the plain id route. Group 1 is what the handlers read as
// matches[1].
void addEnsembleRoutes(httplib::Server& server, EnsembleJobs& jobs) {
  server.Post("/api/ensembles", bound(jobs, postEnsemble));
  server.Get(R"(/api/ensembles/([A-Za-z0-9]+))", bound(jobs, getEnsemble));
  server.Delete(R"(/api/ensembles/([A-Za-z0-9]+))", bound(jobs, deleteEnsemble));
  server.Get(R"(/api/ensembles/([A-Za-z0-9]+)/events)", bound(jobs, getEnsembleEvents));
  server.Get(R"(/api/ensembles/([A-Za-z0-9]+)/draws)", bound(jobs, getDraws));
  server.Get(R"(/api/ensembles/([A-Za-z0-9]+)/convergence)", bound(jobs, getConvergence));
}

}  // namespace fennow_web
