// `fennow serve`: the options that start the web explorer's server.
#pragma once

#include <CLI/CLI.hpp>

#include "serve.h"

namespace fennow_cli {

// Adds the `serve` subcommand; returns it so that main can see whether it was chosen.
CLI::App* addServeCommand(CLI::App& app, fennow_web::ServeOptions& options);

}  // namespace fennow_cli
