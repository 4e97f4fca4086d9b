/*
 * Defines the command line of `serve` as bindings to the caller's options, which parsing
 * overwrites, so that object must outlive the parse.
 */
#include "serve_command.h"

namespace fennow_cli {

CLI::App* addServeCommand(CLI::App& app, fennow_web::ServeOptions& options) {
  CLI::App* serve = app.add_subcommand(
      "serve", "serve the web explorer: a page on which every chart redraws when a setting changes, and its "
               "JSON API. Sweeps run in memory; no file is written");
  // capture_default_str takes the value the field holds at this call, so defaults must be set
  // before registration to show in the help.
  serve->add_option("--host", options.host, "the address to listen on; the loopback address unless told otherwise")
      ->capture_default_str();
  serve->add_option("--port", options.port, "the port to listen on; 0 picks a free one")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  serve->add_option("--sweeps", options.sweeps, "sweeps that run at the same time, one engine each; more wait")
      ->check(CLI::Range(1, 16))
      ->capture_default_str();
  return serve;
}

}  // namespace fennow_cli
