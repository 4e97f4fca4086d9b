#include "serve.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <exception>
#include <iostream>
#include <thread>

#include "ensemble_api.h"
#include "guarded_server.h"
#include "sweep_service.h"
#include "web_api.h"

namespace fennow_web {
namespace {

// The signal that asked the server to stop (Ctrl-C, SIGTERM, SIGHUP), set by the handler on whichever
// thread takes it and read by the watcher thread: a lock-free atomic, which both may touch.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void requestStop(int signal) {
  int none = 0;
  stopSignal.compare_exchange_strong(none, signal);
}

}  // namespace

int serve(const ServeOptions& options) {
  ServiceLimits limits;
  limits.workers = options.sweeps;
  SweepService service(limits);
  EnsembleJobs ensembles(options.sweeps);
  GuardedServer server;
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
  addEnsembleRoutes(server, ensembles);  // before the page's catch-all route
  addRoutes(server, service, acceptedHosts(options.host, port));
  const bool ipv6 = options.host.find(':') != std::string::npos;
  std::cout << "fennow: the explorer is at http://" << (ipv6 ? "[" + options.host + "]" : options.host) << ':' << port
            << "/  (Ctrl-C stops it)" << std::endl;

  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
#ifdef SIGHUP
  std::signal(SIGHUP, requestStop);
#endif
  std::atomic<bool> serving{true};
  std::thread watcher([&] {
    while (serving && stopSignal.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    service.stop();  // cancels running sweeps, so their requests end at once
    ensembles.stop();
    server.stop();
  });
  const bool served = server.listen_after_bind();
  serving = false;
  watcher.join();
  // Stopped by a signal: the status of a program it ended, as after Ctrl-C in the other commands.
  const int signal = stopSignal.load();
  std::cerr << "fennow: stopped\n";
  if (signal != 0) return 128 + signal;
  return served ? 0 : 1;
}

}  // namespace fennow_web
