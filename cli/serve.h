// `fennow serve`: the web explorer. A local HTTP server that runs sweeps in memory and serves a page
// on which every chart redraws when a setting changes.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace fennow_cli {

struct ServeOptions {
  std::string host = "127.0.0.1";
  int port = 8080;
  int sweeps = 2;  // sweeps running at once
};

// Adds the `serve` subcommand; returns it so that main can see whether it was chosen.
CLI::App* addServeCommand(CLI::App& app, ServeOptions& options);

// Serves until Ctrl-C (or SIGTERM); returns the exit code.
int serveCommand(const ServeOptions& options);

}  // namespace fennow_cli
