// The server of `fennow serve` with its routes under clients that come at once: sweeps submitted,
// followed live and read, a sweep cancelled, evaluations, the catalogue and the page read again and
// again, and slow clients that never finish their headers. The ThreadSanitizer build runs it too.
#include "guarded_server.h"
#include "sweep_service.h"
#include "web_api.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fennow_web {
namespace {

using nlohmann::json;

// A server on a free loopback port, serving on a thread of its own until the end of the test.
class RunningServer {
 public:
  RunningServer(const ServiceLimits& service, const ConnectionLimits& connections)
      : service_(service), server_(connections) {
    port_ = server_.bind_to_any_port("127.0.0.1");
    addRoutes(server_, service_, acceptedHosts("127.0.0.1", port_));
    // The socket listens once bound: clients wait in its backlog until the server accepts.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~RunningServer() {
    service_.stop();
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }

 private:
  SweepService service_;
  GuardedServer server_;
  int port_ = 0;
  std::thread thread_;
};

// A client of the server; its reads wait longer than the 15 s between two events of a queued sweep.
struct Client : httplib::Client {
  explicit Client(int port) : httplib::Client("127.0.0.1", port) { set_read_timeout(60); }
};

json bodyOf(const httplib::Result& result) {
  return result ? json::parse(result->body, nullptr, false) : json();
}

// Submits the settings and follows the sweep by its status until it ends; its id.
std::string sweepToEnd(Client& client, const json& settings) {
  const json submitted = bodyOf(client.Post("/api/sweeps", settings.dump(), "application/json"));
  EXPECT_TRUE(submitted.contains("id")) << submitted;
  const std::string id = submitted.value("id", "");
  for (;;) {
    const json status = bodyOf(client.Get("/api/sweeps/" + id));
    const std::string state = status.value("state", "");
    if (state != "queued" && state != "running") {
      EXPECT_EQ(state, "done") << status;
      return id;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A client that opens a request, sends part of its headers and then nothing more; what the server
// answered before it closed the connection.
std::string stalledClient(int port) {
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(sock);
    return "no connection";
  }
  const std::string start = "GET /api/catalogue HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Slow: ";
  ::send(sock, start.data(), start.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[512];
  for (ssize_t got; (got = ::recv(sock, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(got));
  ::close(sock);
  return answer;
}

// Runs at the end of a scope, however the scope is left.
struct AtExit {
  std::function<void()> run;
  ~AtExit() { run(); }
};

TEST(ThreadsServer, AnswersSweepsReadsCancelsEvaluationsAndSlowClientsAtOnce) {
  ServiceLimits service;
  service.workers = 2;
  service.threads = 1;
  ConnectionLimits connections;
  connections.headers = std::chrono::milliseconds(300);
  connections.body = std::chrono::milliseconds(300);
  RunningServer server(service, connections);
  const int port = server.port();

  std::atomic<int> sweepsLeft{3};
  std::vector<std::thread> clients;
  std::vector<std::string> slowAnswers(3);

  // Sweeps of different lakes, each followed to its end and then read by every result route.
  for (const double licences : {2.0, 4.0, 6.0}) {
    clients.emplace_back([port, licences, &sweepsLeft] {
      const AtExit done{[&sweepsLeft] { --sweepsLeft; }};
      Client client(port);
      const std::string id = sweepToEnd(client, {{"licence_density", licences}, {"scenario_type", 0}});
      for (const std::string path : {"/tables/Nd_lake", "/tables/WTPGeneric?format=csv",
                                     "/trajectories?scenario=1&level=3", "/comparison?status_quo=2"}) {
        const httplib::Result read = client.Get("/api/sweeps/" + id + path);
        ASSERT_TRUE(read) << path;
        EXPECT_EQ(read->status, 200) << path << ": " << read->body;
      }
      // The same settings again come from the cache.
      const json again = bodyOf(client.Post("/api/sweeps", json{{"licence_density", licences}}.dump(), "application/json"));
      EXPECT_EQ(again.value("cached", false), true) << again;
    });
  }
  // A sweep followed live by its events until its last one.
  clients.emplace_back([port] {
    Client client(port);
    const std::string id =
        bodyOf(client.Post("/api/sweeps", json{{"species_code", 9}}.dump(), "application/json")).value("id", "");
    std::string events;
    const httplib::Result streamed = client.Get("/api/sweeps/" + id + "/events", [&](const char* data, size_t size) {
      events.append(data, size);
      return true;
    });
    ASSERT_TRUE(streamed);
    EXPECT_NE(events.find("event: done"), std::string::npos) << events.substr(0, 400);
  });
  // A sweep cancelled while queued or running, and evaluations of a few regulations.
  clients.emplace_back([port] {
    Client client(port);
    const std::string id =
        bodyOf(client.Post("/api/sweeps", json{{"species_code", 3}, {"scenario_type", 4}}.dump(), "application/json"))
            .value("id", "");
    // Cancelled unless it had already finished.
    const bool cancelled = bodyOf(client.Delete("/api/sweeps/" + id)).value("cancelled", false);
    std::string state = "queued";
    while (state == "queued" || state == "running") state = bodyOf(client.Get("/api/sweeps/" + id)).value("state", "");
    EXPECT_EQ(state, cancelled ? "cancelled" : "done");
    for (int i = 0; i < 3; ++i) {
      const json regulations{{"regulations", {{{"name", "today"}, {"bag", 3}}, {{"name", "slot"}, {"min_size_cm", 40 + i}}}}};
      const httplib::Result evaluated = client.Post("/api/evaluations", regulations.dump(), "application/json");
      ASSERT_TRUE(evaluated);
      EXPECT_EQ(evaluated->status, 200) << evaluated->body;
    }
  });
  // The catalogue and the page, read while the sweeps run.
  for (int reader = 0; reader < 2; ++reader) {
    clients.emplace_back([port, &sweepsLeft] {
      Client client(port);
      while (sweepsLeft > 0) {
        const httplib::Result catalogue = client.Get("/api/catalogue");
        ASSERT_TRUE(catalogue);
        EXPECT_EQ(catalogue->status, 200);
        const httplib::Result page = client.Get("/");
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
      }
    });
  }
  // Clients that never finish their headers: each is answered 400 and closed.
  for (std::string& answer : slowAnswers) {
    clients.emplace_back([port, &answer] { answer = stalledClient(port); });
  }
  for (std::thread& client : clients) client.join();
  for (const std::string& answer : slowAnswers) EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0u) << answer;
}

}  // namespace
}  // namespace fennow_web
