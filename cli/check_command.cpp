/*
 * Registers the `check` subcommand and carries it out. The parser fills the choice and settings in
 * CheckOptions, which must therefore outlive parsing; the settings are then applied to the choice,
 * and only a choice without a problem is turned into engine settings and listed.
 */
#include "check_command.h"

#include <iostream>
#include <string_view>

namespace fennow_cli {

CLI::App* addCheckCommand(CLI::App& app, CheckOptions& options) {
  CLI::App* check = app.add_subcommand(
      "check", "check the settings of a sweep as `fennow run` would, without running it, and print every "
               "setting with the value the sweep would use");
  addSweepOptions(*check, options.choice, options.settings);
  return check;
}

int checkCommand(CheckOptions& options, int usageExitCode) {
  if (const std::optional<std::string> problem = applyGivenSettings(options.settings, options.choice)) {
    std::cerr << *problem << "\n";
    return usageExitCode;
  }
  const fennow_settings settings = engineSettings(options.choice, false);
  for (int32_t i = 0; i < fennow_setting_count(); ++i) {
    fennow_setting_info info{};
    // Entries outside the "settings" record or not marked as sweep settings are skipped; one with
    // two elements prints as name=1,2.
    if (fennow_setting(i, &info) != FENNOW_OK || info.sweep_setting == 0 || std::string_view(info.record) != "settings") {
      continue;
    }
    std::cout << info.name << '=';
    for (int32_t e = 0; e < info.count; ++e) {
      double value = 0.0;
      fennow_settings_value(&settings, i, e, &value);
      std::cout << (e == 0 ? "" : ",") << formatPrecise(value);
    }
    std::cout << '\n';
  }
  std::cout << "accepted\n";
  return 0;
}

}  // namespace fennow_cli
