// The web explorer's server: a local HTTP server that runs sweeps in memory and serves a page on which
// every chart redraws when a setting changes. `fennow serve` starts it.
#pragma once

#include <string>

namespace fennow_web {

struct ServeOptions {
  std::string host = "127.0.0.1";
  int port = 8080;
  int sweeps = 2;  // sweeps running at once
};

// Serves until Ctrl-C, SIGTERM or SIGHUP, and then exits with 128 + the signal.
int serve(const ServeOptions& options);

}  // namespace fennow_web
