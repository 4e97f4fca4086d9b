// Whole Pike sweeps through the engine, type 0 (66 level simulations) and type 4 (12 baselines and 132
// level simulations, one angler group), on one thread and on every core, without the run entry's
// pauses; the run ends with the speed-up of every core over one thread, measured in that same run.
// Then the parts of a type-4 sweep: the simulations alone, and the capture and writers alone, once
// with the files written and once with an output directory that does not exist (formatting only).
#include <benchmark/benchmark.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/engine_run.h"
#include "host/run_entry.h"
#include "engine/model.h"
#include "output/capture.h"
#include "output/detail_files.h"
#include "output/final_tables.h"
#include "simulation/simulation.h"
#include "sweep/levers.h"
#include "sweep/sweep_start.h"
#include "engine/sweep_run.h"

namespace {

using namespace fennow;

// Standard output and standard error discarded while alive (the "Sim # " lines, and the lines about
// files that do not open when the output directory is missing).
class Quiet {
 public:
  Quiet() : out_(std::cout.rdbuf(nullptr)), err_(std::cerr.rdbuf(nullptr)) {}
  ~Quiet() {
    std::cout.rdbuf(out_);
    std::cout.clear();
    std::cerr.rdbuf(err_);
    std::cerr.clear();
  }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  std::streambuf* out_;
  std::streambuf* err_;
};

struct BenchDirectory {
  BenchDirectory() {
    path =
        std::filesystem::temp_directory_path() /
        ("fennow_sweep_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(path);
  }
  ~BenchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

std::unique_ptr<Model> type4Model(const std::string& outputDirectory) {
  auto model = std::make_unique<Model>();
  RunSettings& settings = model->settings;
  settings.speciesCode = 5;
  settings.scenarioType = 4;
  settings.classMix = 0;
  model->output.outputDirectory = outputDirectory;
  model->sweep.resultSuffix = composeResultSuffix(settings);
  return model;
}

// The same sweep keeping the yearly trajectory of each of its level simulations, on every core.
void BM_Type4SweepWithTrajectories(benchmark::State& state) {
  BenchDirectory directory;
  auto model = type4Model((directory.path / "").string());
  model->keepTrajectories = true;
  Quiet quiet;
  std::atomic<int32_t> progress{1};
  for (auto _ : state) runSweep(*model, progress, standardConsole());
  state.counters["simulations"] = 144;
}

// The sweep's simulations with the levers in the driver's order, and nothing else.
void BM_Type4SimulationsOnly(benchmark::State& state) {
  auto model = type4Model("unused/");
  SweepRecords& sweep = model->sweep;
  PopulationRecords& population = model->population;
  for (auto _ : state) {
    startSweep(model->settings, model->sweep, model->population);
    for (int32_t i = 0; i < sweep.scenarioCount; ++i) {
      const int32_t lever = sweep.levelLevers[static_cast<std::size_t>(i)];
      const int32_t axis = sweep.repetitionAxes[static_cast<std::size_t>(i)];
      for (int32_t j = 0; j < sweep.repetitionCount; ++j) {
        resetForBaseline(sweep, population.currentSpecies, model->settings.licenceDensity, lever);
        applyHabitat(population.currentSpecies, sweep.controls, sweep.savedRecruitment);
        simulateScenario(population, model->angling, sweep.controls);
        setRepetitionAxis(sweep, population.currentSpecies, population.currentStocking, axis, j);
        for (int32_t k = 0; k < kLevels; ++k) {
          sweep.controls.baselineRun = false;
          setLevelLever(sweep, population.currentSpecies, population.currentStocking, lever, k);
          simulateScenario(population, model->angling, sweep.controls);
        }
      }
    }
    benchmark::DoNotOptimize(population.snapshots[kEndOfYear].header.nTotal);
  }
}

// Everything the sweep does after its simulations, for the 132 levels and 3 scenarios of a type-4
// sweep, on the lake state of one finished simulation.
void writeSweepOutput(Model& model) {
  SweepRecords& sweep = model.sweep;
  PopulationRecords& population = model.population;
  const DetailContext context{sweep.controls, population.currentSpecies, sweep.resultSuffix,
                              model.output.outputDirectory};
  const LakeState& start = population.snapshots[kStartOfYear];
  const LakeState& end = population.snapshots[kEndOfYear];
  ResultFileSet& files = model.output.files;
  startResultFiles(files, model.output.outputDirectory, {});
  for (int32_t i = 0; i < sweep.scenarioCount; ++i) {
    for (int32_t j = 0; j < sweep.repetitionCount; ++j) {
      for (int32_t k = 0; k < kLevels; ++k) {
        captureLevelResults(k, j, end, 0.0, population.currentSpecies, sweep, model.output);
        writeAgeSummaryFile(0, kSimulationYears, end, i, k, j, "Wild_N_L_EndYr", context, files);
        writeAgeSummaryFile(1, kSimulationYears, end, i, k, j, "Stocked_N_L_EndYr", context, files);
        writeSizeClassFile(start, kSimulationYears, i, k, j, "Size_classes_StartYr", context, files);
        writeSizeClassFile(end, kSimulationYears, i, k, j, "Size_classes_EndYr", context, files);
      }
    }
    writeScenarioTables(i, model.output, sweep, population.currentSpecies.name, end.groups, files);
  }
  commitResultFiles(files);
}

std::unique_ptr<Model> simulatedType4Model(const std::string& outputDirectory) {
  auto model = type4Model(outputDirectory);
  startSweep(model->settings, model->sweep, model->population);
  resetForBaseline(model->sweep, model->population.currentSpecies, model->settings.licenceDensity,
                   kLeverStkFry);
  setLevelLever(model->sweep, model->population.currentSpecies, model->population.currentStocking,
                kLeverStkFry, 5);
  simulateScenario(model->population, model->angling, model->sweep.controls);
  return model;
}

void BM_Type4OutputWritten(benchmark::State& state) {
  BenchDirectory directory;
  auto model = simulatedType4Model((directory.path / "").string());
  for (auto _ : state) writeSweepOutput(*model);
}

void BM_Type4OutputFormattedOnly(benchmark::State& state) {
  BenchDirectory directory;
  auto model = simulatedType4Model((directory.path / "missing" / "").string());
  Quiet quiet;
  for (auto _ : state) writeSweepOutput(*model);
}

}  // namespace

BENCHMARK(BM_Type4SweepWithTrajectories)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Type4SimulationsOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Type4OutputWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Type4OutputFormattedOnly)->Unit(benchmark::kMillisecond);

namespace {

// A whole Pike sweep through the engine, as the command-line host runs it (one angler group, the
// result files written, the results kept in memory), on the given number of threads. Wall time.
void sweepOnThreads(benchmark::State& state, int32_t scenarioType, int32_t threads) {
  BenchDirectory directory;
  const std::unique_ptr<fennow_engine> engine = makeEngine(directory.path.string());
  fennow_settings settings = initialSettings();
  settings.scenario_type = scenarioType;
  settings.threads = threads;
  for (auto _ : state) {
    if (runEngine(*engine, settings) != FENNOW_OK) {
      state.SkipWithError(engine->error.c_str());
      break;
    }
  }
  state.counters["threads"] = threads;
}

// The cores this process may run on: under `taskset -c 0,1` two, so that a run there measures what
// a two-core machine gets.
int32_t allCores() {
#if defined(__linux__)
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(1, CPU_COUNT(&cores));
#endif
  return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

// The figures the summary compares, by benchmark name.
struct SweepFigure {
  std::string label;
  std::string oneThread;
  std::string allThreads;
};

// The console report, then the speed-up of each sweep on all cores over one thread, from this run.
class SpeedUpReporter : public benchmark::ConsoleReporter {
 public:
  explicit SpeedUpReporter(std::vector<SweepFigure> figures) : figures_(std::move(figures)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      // Milliseconds whatever the unit.
      const double perUnit = benchmark::GetTimeUnitMultiplier(run.time_unit);
      milliseconds_[run.run_name.function_name] = run.GetAdjustedRealTime() / perUnit * 1e3;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    out << "\nOn " << allCores() << " cores (wall time):\n";
    const auto found = [&](const std::string& name) { return milliseconds_.find(name); };
    if (const auto one = found("BM_PikeWithFryStocking"); one != milliseconds_.end()) {
      out << "  one simulation (Pike, fry stocking)  " << fixed(one->second) << " ms\n";
    }
    for (const SweepFigure& figure : figures_) {
      const auto one = found(figure.oneThread);
      const auto all = found(figure.allThreads);
      if (one == milliseconds_.end() || all == milliseconds_.end()) continue;
      out << "  " << figure.label << "  1 thread " << fixed(one->second) << " ms, " << allCores() << " threads "
          << fixed(all->second) << " ms, speed-up " << fixed(one->second / all->second) << "x\n";
    }
    out << std::flush;
  }

 private:
  static std::string fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
  }

  std::vector<SweepFigure> figures_;
  std::map<std::string, double> milliseconds_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<SweepFigure> figures;
  for (const auto& [scenarioType, label] : {std::pair{0, "type-0 sweep (66 simulations) "},
                                            std::pair{4, "type-4 sweep (144 simulations)"}}) {
    SweepFigure& figure = figures.emplace_back();
    figure.label = label;
    for (const int32_t threads : {1, allCores()}) {
      const std::string name = "BM_Type" + std::to_string(scenarioType) + "Sweep/threads:" + std::to_string(threads);
      (threads == 1 ? figure.oneThread : figure.allThreads) = name;
      benchmark::RegisterBenchmark(name.c_str(), [scenarioType = scenarioType, threads](benchmark::State& state) {
        sweepOnThreads(state, scenarioType, threads);
      })->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SpeedUpReporter reporter(std::move(figures));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
