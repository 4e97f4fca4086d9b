// libFuzzer harness of the web explorer's server: the input is the byte stream of one connection, fed
// through GuardedServer::serveConnection with every route of the API, so that the request reading, the
// Host and Origin screening, the query and JSON parsing and the settings checks all see it.
//
// No input simulates much: the sweep service has run one small sweep before the first input (its
// results answer the table, trajectory and comparison routes) and is stopped, so a submitted sweep is
// checked and then turned away; an evaluation that would run more than a few simulations is answered
// without running. Every answer must be one the server means to give: no 500, and a JSON answer that
// is valid JSON (an error with its sentence). Anything else aborts; the sanitizers catch the rest.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>

#include <nlohmann/json.hpp>

#include "evaluation_api.h"
#include "fennow/engine.h"
#include "guarded_server.h"
#include "sweep_service.h"
#include "web_api.h"

namespace {

using nlohmann::json;
using fennow_web::ConnectionStream;

// The most simulations one fuzzed evaluation may run.
constexpr double kMostSimulations = 4;

// One connection's bytes in memory; what the server writes is kept, one entry per write.
class MemoryStream : public ConnectionStream {
 public:
  explicit MemoryStream(std::string_view input) : input_(input) {}

  bool waitForRequest(std::chrono::milliseconds) override { return position_ < input_.size(); }
  void setDeadline(Clock::time_point) override {}
  bool is_readable() const override { return position_ < input_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const std::size_t n = std::min(size, input_.size() - position_);
    std::copy_n(input_.data() + position_, n, ptr);
    position_ += n;
    consumed_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    writes.emplace_back(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 40000;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 8080;
  }
  socket_t socket() const override { return INVALID_SOCKET; }

  std::vector<std::string> writes;

 private:
  std::string_view input_;
  std::size_t position_ = 0;
};

// How many simulations an evaluation request would run (roughly: regulations or lever values, the
// status quo, times the ensemble's draws); 0 when it is refused before running anyway.
double simulations(const json& request) {
  if (!request.is_object()) return 0;
  double count = 1;
  if (request.contains("levers")) {
    const json& levers = request["levers"];
    if (!levers.is_array()) return 0;
    for (const json& lever : levers) {
      if (!lever.is_object() || !lever.contains("values")) return 0;
      const json& values = lever["values"];
      double n = values.is_array() ? static_cast<double>(values.size()) : 0;
      if (values.is_string()) {
        int32_t parsed = 0;
        char message[512];
        const std::string text = values.get<std::string>();
        if (fennow_lever_values_parse(text.c_str(), nullptr, 0, &parsed, message, sizeof message) == FENNOW_OK) {
          n = parsed;
        }
      }
      count *= std::max(n, 1.0);
    }
    count += 1;  // the status quo
  } else if (request.contains("regulations") && request["regulations"].is_array()) {
    count = static_cast<double>(request["regulations"].size());
  }
  if (request.contains("ensemble") && request["ensemble"].is_object()) {
    fennow_ensemble ensemble;
    fennow_ensemble_init(&ensemble);
    double draws = ensemble.draws;
    const json& given = request["ensemble"];
    if (given.contains("draws") && given["draws"].is_number()) draws = given["draws"].get<double>();
    count *= std::max(draws, 0.0) + 1;  // the draws and the run without uncertainty
  }
  return count;
}

// POST /api/evaluations as the server answers it, but without running more than a few simulations.
void boundedEvaluation(const httplib::Request& req, httplib::Response& res) {
  const json body = json::parse(req.body, nullptr, false);
  json answer{{"error", "the body is not JSON"}};
  res.status = 400;
  if (!body.is_discarded() && simulations(body) > kMostSimulations) {
    answer = {{"error", "more simulations than the fuzzer runs"}};
  } else if (!body.is_discarded()) {
    const fennow_web::EvaluationAnswer evaluated = fennow_web::evaluate(body);
    res.status = evaluated.status;
    answer = evaluated.body;
  }
  res.set_content(answer.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

fennow_web::ServiceLimits oneWorker() {
  fennow_web::ServiceLimits limits;
  limits.workers = 1;
  return limits;
}

// The server counts as running while it holds a listening socket, and only then writes bodies that
// are produced as they go; a descriptor of /dev/null stands in for the socket, which nothing accepts on.
class UnboundServer : public fennow_web::GuardedServer {
 public:
  UnboundServer() { svr_sock_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC); }
};

struct Server {
  fennow_web::SweepService service{oneWorker()};
  UnboundServer server;

  Server() {
    // The one sweep whose results the routes read: the smallest plan, with the settings at load.
    fennow_settings settings;
    fennow_settings_init(&settings);
    const std::string id = service.submit(settings).id;
    std::optional<fennow_web::SweepStatus> status = service.status(id);
    while (status && status->state != fennow_web::SweepState::Done && status->state != fennow_web::SweepState::Failed) {
      status = service.waitForChange(id, status->version, 1000);
    }
    if (!status || status->state != fennow_web::SweepState::Done || id != "s1") {
      std::cerr << "the fuzzer's sweep did not finish\n";
      std::abort();
    }
    service.stop();
    server.set_keep_alive_max_count(8);
    // Registered first, so it answers in place of the API's own route.
    server.Post("/api/evaluations", boundedEvaluation);
    fennow_web::addRoutes(server, service, fennow_web::acceptedHosts("127.0.0.1", 8080));
  }
};

[[noreturn]] void fail(const std::string& why, const std::string& answer, std::string_view input) {
  std::cerr << why << "\n--- answer\n" << answer.substr(0, 2000) << "\n--- input (" << input.size() << " bytes)\n";
  std::abort();
}

// Each answer: a header block written at once, then its body in further writes.
void checkAnswers(const std::vector<std::string>& writes, std::string_view input) {
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const std::string& head = writes[i];
    if (head.rfind("HTTP/1.1 ", 0) != 0) continue;
    std::string body;
    for (std::size_t j = i + 1; j < writes.size() && writes[j].rfind("HTTP/1.1 ", 0) != 0; ++j) body += writes[j];
    const int status = std::atoi(head.c_str() + 9);
    if (status >= 500 && status != 503) fail("an answer of " + std::to_string(status), head + body, input);
    const bool isJson = head.find("Content-Type: application/json") != std::string::npos;
    const bool chunked = head.find("Transfer-Encoding: chunked") != std::string::npos;
    if (!isJson || chunked || body.empty()) continue;  // a HEAD request's answer has no body
    const json parsed = json::parse(body, nullptr, false);
    if (parsed.is_discarded()) fail("an answer that is not JSON", head + body, input);
    if (status >= 400 && !(parsed.is_object() && parsed.contains("error") && parsed["error"].is_string())) {
      fail("an error answer without its sentence", head + body, input);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Server* server = new Server;  // kept to the end: its sweep's results serve every input
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  MemoryStream stream(input);
  server->server.serveConnection(stream);
  checkAnswers(stream.writes, input);
  return 0;
}
