// `fennow profile export|check|from-survey`: species profiles as files, and the --profile option's
// reading of one.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "fennow/engine.h"

namespace fennow_cli {

struct ProfileOptions {
  CLI::App* exportCommand = nullptr;
  CLI::App* checkCommand = nullptr;
  CLI::App* surveyCommand = nullptr;
  CLI::App* fieldsCommand = nullptr;
  int speciesCode = 5;
  std::string file;
  std::string output;  // -o; standard output when empty
  bool csv = false;
  std::string name;
  double linf = 0.0;
  double k = 0.0;
  double lwA = 0.0;
  double lwB = 0.0;
  std::string lwLog = "log10";
  std::string lwLength = "cm";
  double l50 = 0.0;
};

// Adds `profile` with its three subcommands; returns it so that main can see whether it was chosen.
CLI::App* addProfileCommands(CLI::App& app, ProfileOptions& options);
int profileCommand(const ProfileOptions& options);

// Reads and checks a profile file; nothing, or why it cannot be used.
std::optional<std::string> loadProfileFile(const std::string& path, std::shared_ptr<const fennow_profile>& profile);

}  // namespace fennow_cli
