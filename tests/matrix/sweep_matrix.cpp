// Whole sweeps for a list of species codes and scenario types, meant for the sanitizer build:
//   sweep_matrix CODE:TYPE ...
// The sweeps run one after another in one model, as in one host process (code 10 keeps the species of
// the sweep before it); every second one with three angler groups. Each writes into a fresh temporary
// directory and must return 0 (-1 for code 10, whose read-back finds no table), say nothing on standard
// error and write every file a sweep of its plan writes. Exit status 1 when one does not.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "host/run_entry.h"
#include "engine/engine_run.h"
#include "engine/model.h"
#include "output/result_grids.h"

namespace {

using namespace fennow;

// Repetitions of the scenario types' plans, for the number of detail files.
constexpr int kRepetitions[] = {1, 3, 3, 3, 4, 4, 4, 4};

bool runOne(fennow_engine& engine, HostRecords& host, int32_t code, int32_t type, bool mixed,
            const std::filesystem::path& directory) {
  RunSettings& settings = host.stored;
  settings.speciesCode = code;
  settings.scenarioType = type;
  settings.classMix = mixed ? 1 : 0;
  settings.class1Percent = 30;
  settings.class2Percent = 50;
  settings.class3Percent = 20;
  settings.anglerClass = 2;
  settings.outputVariable = 1;
  settings.seriesCount = type == 0 ? 6 : 3;
  settings.seriesColumn = {3, 3, 3, 3, 3, 3};
  engine.outputDirectory = (directory / "").string();

  std::ostringstream console;
  std::ostringstream errors;
  std::streambuf* const out = std::cout.rdbuf(console.rdbuf());
  std::streambuf* const err = std::cerr.rdbuf(errors.rdbuf());
  const auto start = std::chrono::steady_clock::now();
  const int32_t result = runModelFile(engine, host, true, [](int32_t) {});
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::cout.rdbuf(out);
  std::cerr.rdbuf(err);

  std::size_t files = 0;
  bool emptyFile = false;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    ++files;
    if (entry.file_size() == 0) emptyFile = true;
  }
  const std::size_t expected = static_cast<std::size_t>(kLakeVariableCount + kAnglerVariableCount * (mixed ? 3 : 1) +
                                                        4 * kRepetitions[type]);
  // Code 10 writes under the previous species' name, while the read-back looks for a name without one:
  // the sweep runs, and the call returns -1 without a word, as it does for any table not there.
  const bool readBack = code == 10 ? result == -1 && host.progress.load() == -100
                                   : result == 0 && host.progress.load() == -1;
  const bool good = readBack && errors.str().empty() && files == expected && !emptyFile;
  std::printf("sweep_matrix: species code %d, scenario type %d, %s: %s, %zu files, %.1f s\n", code, type,
              mixed ? "three angler groups" : "one angler group", good ? "ok" : "FAILED", files, took.count());
  if (!good) {
    std::printf("  returned %d, counter %d, expected %zu files%s; standard error:\n%s", result,
                host.progress.load(), expected, emptyFile ? ", an empty file" : "", errors.str().c_str());
  }
  std::fflush(stdout);
  return good;
}

}  // namespace

int main(int argc, char** argv) {
  auto engine = makeEngine(std::nullopt);
  auto host = std::make_unique<HostRecords>();
  bool allGood = true;
  for (int i = 1; i < argc; ++i) {
    int code = 0;
    int type = 0;
    char extra = 0;
    if (std::sscanf(argv[i], "%d:%d%c", &code, &type, &extra) != 2 || code < 1 || code > 13 || type < 0 ||
        type > 7) {
      std::fprintf(stderr, "sweep_matrix: %s is not CODE:TYPE with code 1..13 and type 0..7\n", argv[i]);
      return 2;
    }
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("fennow_matrix_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "_" +
         std::to_string(i));
    std::filesystem::create_directories(directory);
    allGood = runOne(*engine, *host, code, type, i % 2 == 0, directory) && allGood;
    std::filesystem::remove_all(directory);
  }
  return allGood ? 0 : 1;
}
