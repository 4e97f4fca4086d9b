#include "serve.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <exception>
#include <iostream>
#include <thread>

#include "sweep_service.h"
#include "web_api.h"

namespace fennow_web {
namespace {

constexpr std::size_t kRequestThreads = 48;

// Set by the signal handler on whichever thread takes the signal and read by the watcher thread:
// a lock-free atomic, which both may touch.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void requestStop(int) { stopRequested.store(true); }

}  // namespace

int serve(const ServeOptions& options) {
  ServiceLimits limits;
  limits.workers = options.sweeps;
  SweepService service(limits);
  httplib::Server server;
  const bool loopback = options.host == "localhost" || options.host == "::1" || options.host.starts_with("127.");
  addRoutes(server, service, loopback);
  // A fixed pool of request threads: a browser holds several kept-alive connections (and one for the
  // live progress of each sweep it waits for), each of which takes a thread while open, so the pool is
  // larger than the library's default; a burst beyond it waits for a thread instead of starting more.
  server.new_task_queue = [] { return new httplib::ThreadPool(kRequestThreads); };
  server.set_keep_alive_timeout(2);
  server.set_keep_alive_max_count(1000);  // a page asks for a few answers per change
  // Small answers leave at once instead of waiting for the client's acknowledgement of the last one.
  server.set_tcp_nodelay(true);

  // The library listens with a backlog of 5 connections, so a burst of requests would wait for the
  // client's retry a second later; the socket is captured here to listen with a longer backlog.
  socket_t listening = INVALID_SOCKET;
  server.set_socket_options([&listening](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
    listening = sock;
  });
  const int port = options.port == 0 ? server.bind_to_any_port(options.host)
                                     : (server.bind_to_port(options.host, options.port) ? options.port : -1);
  if (port < 0) {
    std::cerr << "fennow: cannot listen on " << options.host << " port " << options.port
              << " (in use, or not an address of this machine)\n";
    return 1;
  }
  if (listening != INVALID_SOCKET) ::listen(listening, SOMAXCONN);
  const bool ipv6 = options.host.find(':') != std::string::npos;
  std::cout << "fennow: the explorer is at http://" << (ipv6 ? "[" + options.host + "]" : options.host) << ':' << port
            << "/  (Ctrl-C stops it)" << std::endl;

  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
  std::atomic<bool> serving{true};
  std::thread watcher([&] {
    while (serving && !stopRequested.load()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    service.stop();  // cancels running sweeps, so their requests end at once
    server.stop();
  });
  const bool served = server.listen_after_bind();
  serving = false;
  watcher.join();
  std::cerr << "fennow: stopped\n";
  return served || stopRequested.load() ? 0 : 1;
}

}  // namespace fennow_web
