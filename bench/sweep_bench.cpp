// Whole Pike sweeps through the engine, type 0 (66 level simulations) and type 4 (12 baselines and 132
// level simulations, one angler group), on one thread and on every core, without the run entry's
// pauses; the run ends with every figure as a ratio to its floor and the speed-up of every core over
// one thread, all measured in that same run, and the peak memory of a sweep on every core.
// Then the parts of a type-4 sweep: the simulations alone, and the capture and writers alone, once
// with the files written and once with an output directory that does not exist (formatting only).
#include <benchmark/benchmark.h>

#if defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cstdlib>
#include <tuple>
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
#include "floor.h"
#include "host/run_entry.h"
#include "engine/model.h"
#include "output/capture.h"
#include "output/detail_files.h"
#include "output/final_tables.h"
#include "simulation/simulation.h"
#include "sweep/levers.h"
#include "sweep/plan_builder.h"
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
        applyHabitat(population.currentSpecies, sweep.management, sweep.savedRecruitment);
        simulateScenario(population, model->angling, sweep.management);
        setRepetitionAxis(sweep, population.currentSpecies, population.currentStocking, axis, j);
        for (int32_t k = 0; k < kLevels; ++k) {
          sweep.management.baselineRun = false;
          setLevelLever(sweep, population.currentSpecies, population.currentStocking, lever, k);
          simulateScenario(population, model->angling, sweep.management);
        }
      }
    }
    benchmark::DoNotOptimize(population.snapshots[kEndOfYear].header.nTotal);
  }
}

// Everything the sweep does after its simulations, for the 132 levels and 3 scenarios of a type-4
// sweep, on the lake state of one finished simulation.
void writeSweepOutput(Model& model, const SimulationPlan& plan) {
  PopulationRecords& population = model.population;
  const LakeState& start = population.snapshots[kStartOfYear];
  const LakeState& end = population.snapshots[kEndOfYear];
  ResultFileSet& files = model.output.files;
  startResultFiles(files, model.output.outputDirectory, {});
  for (int32_t n = 0; n < plan.levelCount(); ++n) {
    const PlannedSimulation& level = plan.level(static_cast<std::size_t>(n));
    const PlannedScenario& scenario = plan.scenarios[static_cast<std::size_t>(level.scenario)];
    const DetailContext context{level.management, level.species, plan.resultSuffix, model.output.outputDirectory};
    const int32_t i = level.scenario;
    const int32_t j = level.repetition;
    const int32_t k = level.level;
    captureLevelResults(level, scenario, end, 0.0, model.output);
    writeAgeSummaryFile(0, kSimulationYears, end, i, k, j, "Wild_N_L_EndYr", context, files);
    writeAgeSummaryFile(1, kSimulationYears, end, i, k, j, "Stocked_N_L_EndYr", context, files);
    writeSizeClassFile(start, kSimulationYears, i, k, j, "Size_classes_StartYr", context, files);
    writeSizeClassFile(end, kSimulationYears, i, k, j, "Size_classes_EndYr", context, files);
    if (k == kLevels - 1 && j == plan.repetitionCount - 1) {
      writeScenarioTables(i, model.output, plan, level.species.name, end.groups, files);
    }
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
  simulateScenario(model->population, model->angling, model->sweep.management);
  return model;
}

SimulationPlan planOf(const Model& model) {
  return planSweep(model.sweep, model.population.currentSpecies, model.population.currentStocking,
                   model.settings.licenceDensity);
}

void BM_Type4OutputWritten(benchmark::State& state) {
  BenchDirectory directory;
  auto model = simulatedType4Model((directory.path / "").string());
  const SimulationPlan plan = planOf(*model);
  for (auto _ : state) writeSweepOutput(*model, plan);
}

void BM_Type4OutputFormattedOnly(benchmark::State& state) {
  BenchDirectory directory;
  auto model = simulatedType4Model((directory.path / "missing" / "").string());
  const SimulationPlan plan = planOf(*model);
  Quiet quiet;
  for (auto _ : state) writeSweepOutput(*model, plan);
}

}  // namespace

BENCHMARK(BM_Type4SweepWithTrajectories)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Type4SimulationsOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Type4OutputWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Type4OutputFormattedOnly)->Unit(benchmark::kMillisecond);

namespace {

// A whole Pike sweep through the engine, as the command-line host runs it (one angler group, the
// result files written, the results kept in memory), on the given number of threads. Wall time.
int runSweepOnce(fennow_engine& engine, int32_t scenarioType, int32_t threads) {
  fennow_settings settings = initialSettings();
  settings.scenario_type = scenarioType;
  settings.threads = threads;
  return runEngine(engine, settings);
}

void sweepOnThreads(benchmark::State& state, int32_t scenarioType, int32_t threads) {
  BenchDirectory directory;
  const std::unique_ptr<fennow_engine> engine = makeEngine(directory.path.string());
  for (auto _ : state) {
    if (runSweepOnce(*engine, scenarioType, threads) != FENNOW_OK) {
      state.SkipWithError(engine->error.c_str());
      break;
    }
  }
  state.counters["threads"] = threads;
}

// The floor of one sweep: its math calls on one thread and the numbers of its files.
bench::Floor sweepFloor(int32_t scenarioType) {
  BenchDirectory directory;
  const std::unique_ptr<fennow_engine> engine = makeEngine(directory.path.string());
  return bench::measureFloor([&] { runSweepOnce(*engine, scenarioType, 1); }, directory.path.string());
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

// Peak memory of a process that runs one type-4 sweep on every core, and of one that only starts, in
// MiB; measured in child processes forked before anything else runs. -1 where it is not measured.
struct PeakMemory {
  double sweep = -1.0;
  double idle = -1.0;
};

PeakMemory measurePeakMemory() {
  PeakMemory peak;
#if defined(__linux__)
  const auto childPeak = [](bool sweep) {
    const pid_t child = fork();
    if (child == 0) {
      if (sweep) {
        BenchDirectory directory;
        const std::unique_ptr<fennow_engine> engine = makeEngine(directory.path.string());
        runSweepOnce(*engine, 4, allCores());
      }
      std::_Exit(0);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1.0;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
  };
  peak.idle = childPeak(false);
  peak.sweep = childPeak(true);
#endif
  return peak;
}

// The console report, then every figure of this run as a ratio to its floor, measured in this run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter(std::vector<std::pair<std::string, std::string>> speedUps, PeakMemory memory)
      : speedUps_(std::move(speedUps)), memory_(memory) {}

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
    out << "\nOn " << allCores() << " cores, wall time as a ratio to the floor (the work's own calls of exp, pow\n"
        << "and log and its formatted numbers, at their per-call costs measured in this run):\n";
    std::map<std::string, bench::Floor> floors;
    for (const bench::RatioFigure& figure : bench::ratioFigures()) {
      const auto time = milliseconds_.find(figure.benchmark);
      if (time == milliseconds_.end()) continue;
      auto known = floors.find(figure.label);
      if (known == floors.end()) known = floors.emplace(figure.label, figure.floor()).first;
      const bench::Floor& floor = known->second;
      out << "  " << figure.label << ": " << fixed(time->second) << " ms = " << fixed(time->second / floor.milliseconds)
          << "x its floor of " << fixed(floor.milliseconds) << " ms";
      if (!figure.target.empty()) out << " (target " << figure.target << ")";
      out << "\n    floor: " << millions(floor.exps) << " M exp, " << millions(floor.pows) << " M pow, "
          << millions(floor.logs) << " M log, " << millions(floor.numbers) << " M numbers"
          << (floor.counted ? "" : " (math calls not counted on this system)") << "\n";
    }
    for (const auto& [one, all] : speedUps_) {
      const auto a = milliseconds_.find(one);
      const auto b = milliseconds_.find(all);
      if (a == milliseconds_.end() || b == milliseconds_.end()) continue;
      out << "  " << all << " runs " << fixed(a->second / b->second) << "x faster than " << one << "\n";
    }
    if (memory_.sweep > 0.0) {
      out << "  peak memory of a type-4 sweep on " << allCores() << " threads: " << fixed(memory_.sweep)
          << " MiB (a process that only starts: " << fixed(memory_.idle) << " MiB; target <= 40)\n";
    }
    out << std::flush;
  }

 private:
  static std::string fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
  }
  static std::string millions(uint64_t count) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(count) * 1e-6);
    return text;
  }

  std::vector<std::pair<std::string, std::string>> speedUps_;
  PeakMemory memory_;
  std::map<std::string, double> milliseconds_;
};

}  // namespace

int main(int argc, char** argv) {
  const PeakMemory memory = measurePeakMemory();
  std::vector<std::pair<std::string, std::string>> speedUps;
  for (const auto& [scenarioType, label, target] :
       {std::tuple{0, "type-0 sweep (66 simulations)", ">= 8x faster on all cores"},
        std::tuple{4, "type-4 sweep (144 simulations)", "<= 2.0x its floor on one thread, >= 10x faster on all cores"}}) {
    std::array<std::string, 2> names;
    for (const int32_t threads : {1, allCores()}) {
      const std::string name = "BM_Type" + std::to_string(scenarioType) + "Sweep/threads:" + std::to_string(threads);
      names[threads == 1 ? 0 : 1] = name;
      benchmark::RegisterBenchmark(name.c_str(), [scenarioType = scenarioType, threads](benchmark::State& state) {
        sweepOnThreads(state, scenarioType, threads);
      })->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
      bench::addRatioFigure({std::string(label), name, [scenarioType = scenarioType] { return sweepFloor(scenarioType); },
                             threads == 1 ? target : ""});
    }
    if (names[0] != names[1]) speedUps.emplace_back(names[0], names[1]);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(speedUps), memory);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
