// The engine's run: validation, the sweep with its observer, and the results in memory, which are
// taken from the same grids, snapshots and axis values the result files print.
#include "engine/engine_run.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "core/angler_tables.h"
#include "engine/sweep_run.h"
#include "engine/trajectory_tables.h"
#include "output/catalogue.h"
#include "output/detail_files.h"
#include "output/file_names.h"
#include "engine/profile_check.h"
#include "engine/profile_handle.h"
#include "engine/regulation_run.h"
#include "engine/setting_rules.h"
#include "engine/settings_check.h"
#include "sweep/sweep_plan.h"

namespace fennow {

// "" stays "": the file names alone, in the working directory.
std::string withSeparator(std::string directory) {
  if (directory.empty()) return directory;
#if defined(_WIN32)
  constexpr char kSeparator = '\\';
  const bool ends = !directory.empty() && (directory.back() == '\\' || directory.back() == '/');
#else
  constexpr char kSeparator = '/';
  const bool ends = !directory.empty() && directory.back() == '/';
#endif
  if (!ends) directory += kSeparator;
  return directory;
}

namespace {

// fennow_settings_init gives Pike, the species users see first.
constexpr int32_t kPikeCode = 5;


bool directoryExists(const std::string& utf8) {
  if (utf8.empty()) return true;  // the working directory
  std::error_code error;
  return std::filesystem::is_directory(std::filesystem::path(std::u8string(utf8.begin(), utf8.end())), error);
}

// The results of a run while it is being built: the final output tables take one 11-row block per
// scenario, the detail tables one or more rows per level.
class ResultBuilder {
 public:
  explicit ResultBuilder(const Model& model) : model_(model) {}

  std::unique_ptr<EngineResults> take() {
    for (ResultTable& table : results_->tables) sealTable(table);
    for (auto& kind : results_->details) {
      for (ResultTable& table : kind) sealTable(table);
    }
    return std::move(results_);
  }

  void start(const SimulationPlan& plan) {
    plan_ = &plan;
    results_ = std::make_unique<EngineResults>();
    results_->repetitions = plan.repetitionCount;
    const std::vector<std::string> age = ageSummaryLabels();
    const std::vector<std::string> size = sizeClassLabels();
    // Every row of the sweep has its place from the start: the worker of a level fills the level's
    // rows (levelValues) while the sweep's thread counts the rows taken in (level).
    const int32_t maxAge = std::clamp<int32_t>(model_.population.currentSpecies.maxAge, -1, kAges - 1);
    const auto levels = static_cast<std::size_t>(plan.scenarioCount() * kLevels);
    for (std::size_t kind = 0; kind < kDetailKinds; ++kind) {
      rowsPerLevel_[kind] = kind < 2 ? 1 : static_cast<std::size_t>(maxAge + 1) * kLengthGroups;
      for (int32_t r = 0; r < plan.repetitionCount; ++r) {
        ResultTable& table = results_->details[kind][static_cast<std::size_t>(r)];
        table.label = std::string(kDetailNames[kind]);
        table.variable = table.label;
        table.columnLabels = kind < 2 ? age : size;
        table.columns = static_cast<int32_t>(table.columnLabels.size());
        table.values.resize(levels * rowsPerLevel_[kind] * table.columnLabels.size());
      }
    }
  }

  // On the worker of level k of scenario i: its detail rows into their place in repetition j's
  // tables, below those of the levels before it in the files. Only this level's rows are written.
  void levelValues(int32_t i, int32_t j, int32_t k, const LevelView& view) {
    const auto block = static_cast<std::size_t>(i * kLevels + k);
    for (std::size_t kind = 0; kind < kDetailKinds; ++kind) {
      ResultTable& table = results_->details[kind][static_cast<std::size_t>(j)];
      const std::vector<double>& values = view.detailValues[kind];
      const std::size_t size = rowsPerLevel_[kind] * static_cast<std::size_t>(table.columns);
      if (values.size() != size || (block + 1) * size > table.values.size()) {
        throw std::logic_error("a level's detail rows do not fit their table");
      }
      std::copy(values.begin(), values.end(), table.values.begin() + static_cast<std::ptrdiff_t>(block * size));
    }
  }

  // Level k of scenario i of repetition j has been taken in: its rows count.
  void level(int32_t i, int32_t j, int32_t k) {
    for (std::size_t kind = 0; kind < kDetailKinds; ++kind) {
      ResultTable& table = results_->details[kind][static_cast<std::size_t>(j)];
      table.rows = static_cast<int32_t>(static_cast<std::size_t>(i * kLevels + k + 1) * rowsPerLevel_[kind]);
    }
  }

  void scenario(int32_t i) {
    const OutputRecords& output = model_.output;
    const int32_t repetitions = std::clamp<int32_t>(plan_->repetitionCount, 0, kMaxRepetitions);
    if (i == 0) createTables(repetitions);

    ScenarioAxis& axis = results_->axes.emplace_back();
    axis.name = plan_->scenarios[static_cast<std::size_t>(i)].axisName;
    axis.repetitions = repetitions;
    for (int32_t r = 0; r < repetitions; ++r) {
      axis.values[static_cast<std::size_t>(r)] = output.axisValues[static_cast<std::size_t>(r)];
    }

    std::size_t t = 0;
    for (int v = 0; v < kLakeVariableCount; ++v) appendBlock(results_->tables[t++], output.lakeGrids[v], i);
    for (int g = 0; g < groupsInUse(); ++g) {
      for (int v = 0; v < kAnglerVariableCount; ++v) appendBlock(results_->tables[t++], output.anglerGrids[g][v], i);
    }
  }

 private:
  int groupsInUse() const { return plan_->simulations.front().management.mixedClasses ? kAnglerGroups : 1; }

  // The scenario's last level: the management its tables print in the habitat and stocking columns.
  const Management& lastManagement(int32_t i) const {
    return plan_->level(static_cast<std::size_t>((i + 1) * plan_->repetitionCount * kLevels - 1)).management;
  }

  // The tables in the order the writers write them, labelled with the first scenario's axis name as the
  // file headers are.
  void createTables(int32_t repetitions) {
    const std::string& axisName = plan_->scenarios.front().axisName;
    const auto addTable = [&](std::string_view variable, std::string_view className, int32_t anglerClass) {
      ResultTable& table = results_->tables.emplace_back();
      table.variable = std::string(variable);
      table.label = table.variable + std::string(className);
      table.anglerClass = anglerClass;
      for (const SettingsColumn& column : kSettingsColumns) table.columnLabels.emplace_back(column.label);
      for (int32_t r = 0; r < repetitions; ++r) {
        table.columnLabels.push_back(table.variable + "_" + axisName + std::to_string(r));
      }
      table.columns = static_cast<int32_t>(table.columnLabels.size());
    };
    for (const LakeVariable& v : kLakeVariables) addTable(v.name, "", -1);
    const auto& groups = model_.population.snapshots[kEndOfYear].groups;
    for (int g = 0; g < groupsInUse(); ++g) {
      const std::string_view className = groups[static_cast<std::size_t>(g)].params.className;
      const auto found = std::find(kAnglerClassNames.begin(), kAnglerClassNames.end(), className);
      const int32_t anglerClass = found == kAnglerClassNames.end()
                                      ? -1
                                      : static_cast<int32_t>(found - kAnglerClassNames.begin());
      for (const AnglerVariable& v : kAnglerVariables) addTable(v.name, className, anglerClass);
    }
  }

  // Rows k = 0..10 of scenario i: the settings columns as the table writer prints them, then the grid.
  void appendBlock(ResultTable& table, const ResultGrid& grid, int32_t i) const {
    const LevelSettings& levels = model_.output.levels;
    const Management& management = lastManagement(i);
    const int32_t repetitions = table.columns - kSettingsColumnCount;
    for (std::size_t k = 0; k < kLevels; ++k) {
      for (double value : {levels.levelLicNha[k], levels.levelLicCost[k], levels.levelBagLimit[k],
                           levels.levelPropMsl[k], levels.levelMslCm[k], levels.levelUslCm[k],
                           levels.levelYoyStockDensity[k], levels.levelNonYoyStockDensity[k],
                           static_cast<double>(management.habitatType),
                           static_cast<double>(management.excludeStocked)}) {
        table.values.push_back(value);
      }
      for (int32_t r = 0; r < repetitions; ++r) table.values.push_back(grid[k][static_cast<std::size_t>(r)]);
    }
    table.rows = (i + 1) * kLevels;
  }

  const Model& model_;
  const SimulationPlan* plan_ = nullptr;  // the running sweep's, from start() on
  std::unique_ptr<EngineResults> results_;
  std::array<std::size_t, kDetailKinds> rowsPerLevel_{};
};

// What keeps the settings' profile out of the sweep: its first error, its dry run included.
std::optional<std::string> sweepProfileProblem(const RunSettings& settings) {
  if (!settings.profile) return std::nullopt;
  if (auto error = profileError(*settings.profile)) return "profile '" + settings.profile->name + "': " + *error;
  return std::nullopt;
}

// What stopped a run early.
enum class Stop { None, Cancelled, File };

int runChecked(fennow_engine& engine, const RunSettings& settings, bool keepTrajectories, int32_t threads,
               const DesktopRun* desktop) {
  Model& model = *engine.model;
  // The engine's record was checked whole before (runEngine); the desktop's settings are checked here.
  if (desktop != nullptr) {
    if (const auto problem = sweepSettingsProblem(settings, SettingNames::Desktop)) {
      engine.error = *problem + "; nothing was run";
      return FENNOW_E_SETTING;
    }
    // The desktop calls run every finite density as they always have, but not silently.
    const auto beyond = licenceDensityBeyondArithmetic(settings.licenceDensity, SettingNames::Desktop);
    if (beyond && desktop->console.notice) desktop->console.notice(*beyond);
  }
  if (const auto problem = sweepProfileProblem(settings)) {
    engine.error = *problem + "; nothing was run";
    return FENNOW_E_SETTING;
  }
  if (desktop == nullptr && engine.outputDirectory && !directoryExists(*engine.outputDirectory)) {
    engine.error = "the output directory " + *engine.outputDirectory +
                   " does not exist (the engine never creates it); nothing was run";
    return FENNOW_E_IO;
  }

  // From here on the results of the previous run are gone.
  engine.results.reset();
  model.settings = settings;
  model.sweep.resultSuffix = resultSuffix(settings.scenarioType, settings.licenceDensity);
  model.output.outputDirectory = engine.outputDirectory.value_or(std::string());
  model.output.writeFiles = engine.outputDirectory.has_value();
  model.keepTrajectories = keepTrajectories;
  model.threads = threads;
  model.workers = engine.workers.get();

  const PlanRow& plan = kPlanTable[static_cast<std::size_t>(settings.scenarioType)];
  const int32_t total = plan.scenarioCount * plan.repetitionCount * kLevels;
  engine.levelsTotal.store(total);
  engine.levelsDone.store(0);
  Stop stop = Stop::None;
  const auto reportProgress = [&](int32_t done) {
    if (engine.progress != nullptr && engine.progress(engine.progressUser, done, total) != 0) {
      stop = Stop::Cancelled;
    }
  };

  ResultBuilder builder(model);
  SweepObserver observer;
  observer.planned = [&](const SimulationPlan& plan) {
    // The tables can be laid out before the workers fill them.
    builder.start(plan);
    reportProgress(0);
  };
  observer.levelSimulated = [&builder](int32_t i, int32_t j, int32_t k, const LevelView& view) {
    builder.levelValues(i, j, k, view);
  };
  observer.levelStarts = [&](int32_t) {
    if (engine.cancelRequested.load(std::memory_order_acquire)) stop = Stop::Cancelled;
    if (stop != Stop::None) return false;
    if (desktop != nullptr) desktop->counter.fetch_add(1, std::memory_order_relaxed);
    return true;
  };
  observer.console = [&](const std::string& line) {
    if (desktop != nullptr) {
      if (desktop->console.line) desktop->console.line(line);
    } else if (engine.log != nullptr) {
      engine.log(engine.logUser, line.c_str());
    }
  };
  SweepIndicators indicators;
  std::vector<std::array<double, kIndicatorCount>> levelIndicators;
  observer.levelCaptured = [&](int32_t i, int32_t j, int32_t k, const LevelView& view) {
    builder.level(i, j, k);
    levelIndicators.push_back(indicatorValues(indicators.level(model, view.endOfYear)));
    const int32_t done = engine.levelsDone.fetch_add(1) + 1;
    reportProgress(done);
  };
  observer.scenarioDone = [&](int32_t i) { builder.scenario(i); };
  observer.notice = [&](const std::string& line) {
    if (desktop != nullptr) {
      if (desktop->console.notice) desktop->console.notice(line);
    } else if (engine.notice != nullptr) {
      engine.notice(engine.noticeUser, line.c_str());
    }
  };
  observer.fileFailed = [&](const std::string& problem) {
    if (desktop != nullptr) {
      if (desktop->console.fileFailed) desktop->console.fileFailed(problem);
      return true;
    }
    if (stop != Stop::File) engine.error = problem;
    stop = Stop::File;
    return false;
  };

  const bool finished = runSweep(model, observer);
  if (stop == Stop::File) return FENNOW_E_IO;
  if (!finished || stop == Stop::Cancelled) {
    engine.error = "the run was cancelled after " + std::to_string(engine.levelsDone.load()) + " of " +
                   std::to_string(total) + " level simulations";
    return FENNOW_E_CANCELLED;
  }
  engine.results = builder.take();
  engine.results->indicators = std::move(levelIndicators);
  if (keepTrajectories) {
    engine.results->trajectories = trajectoryTables(model.trajectories, engine.results->tables);
    std::vector<Trajectory>().swap(model.trajectories);  // the tables hold them now
  }
  engine.error.clear();
  return FENNOW_OK;
}


}  // namespace

// The host's record completed to this header's size: the fields an older, shorter record lacks keep
// the values of fennow_settings_init. Only the host's struct_size bytes are read; nothing (with the
// reason in problem) when the record cannot be read.
std::optional<fennow_settings> completedRecord(const fennow_settings& settings, std::string& problem) {
  constexpr std::size_t kFirstField = offsetof(fennow_settings, species_code);
  if (settings.struct_size < kFirstField + sizeof(settings.species_code) || settings.struct_size > 65536) {
    problem = "settings->struct_size is " + std::to_string(settings.struct_size) +
              "; fill the record with fennow_settings_init first";
    return std::nullopt;
  }
  fennow_settings full = initialSettings();
  std::memcpy(&full, &settings, std::min<std::size_t>(settings.struct_size, sizeof full));
  return full;
}

// The run settings of a completed record.
RunSettings runSettingsOf(const fennow_settings& full) {
  RunSettings run;
  run.speciesCode = full.species_code;
  run.licenceDensity = full.licence_density;
  run.scenarioType = full.scenario_type;
  run.stockingIntervalIndex = full.stocking_interval_index;
  run.habitatDdSameIndex = full.habitat_dd_index;
  run.habitatSlopeSameIndex = full.habitat_slope_index;
  run.growthIndex = full.growth_index;
  run.survivalIndex = full.survival_index;
  run.classMix = full.class_mix;
  run.class1Percent = full.class_percent[0];
  run.class2Percent = full.class_percent[1];
  run.class3Percent = full.class_percent[2];
  run.anglerClass = full.angler_class;
  if (full.profile != nullptr) run.profile = full.profile->profile;
  return run;
}

void sealTable(ResultTable& table) {
  table.columnLabelPointers.clear();
  for (const std::string& label : table.columnLabels) table.columnLabelPointers.push_back(label.c_str());
}

std::unique_ptr<fennow_engine> makeEngine(std::optional<std::string> outputDirectory) {
  auto engine = std::make_unique<fennow_engine>();
  if (outputDirectory) engine->outputDirectory = withSeparator(std::move(*outputDirectory));
  return engine;
}


fennow_settings initialSettings() {
  // The values of the desktop settings at load, with Pike instead of no species.
  const RunSettings atLoad;
  fennow_settings settings{};
  settings.struct_size = sizeof(fennow_settings);
  settings.species_code = kPikeCode;
  settings.licence_density = atLoad.licenceDensity;
  settings.scenario_type = atLoad.scenarioType;
  settings.stocking_interval_index = atLoad.stockingIntervalIndex;
  settings.habitat_dd_index = atLoad.habitatDdSameIndex;
  settings.habitat_slope_index = atLoad.habitatSlopeSameIndex;
  settings.growth_index = atLoad.growthIndex;
  settings.survival_index = atLoad.survivalIndex;
  settings.class_mix = atLoad.classMix;
  settings.class_percent[0] = atLoad.class1Percent;
  settings.class_percent[1] = atLoad.class2Percent;
  settings.class_percent[2] = atLoad.class3Percent;
  settings.angler_class = atLoad.anglerClass;
  settings.threads = 0;
  settings.trajectories = 0;
  return settings;
}

std::optional<std::string> settingsProblem(const fennow_settings& settings) {
  std::string problem;
  const std::optional<fennow_settings> full = completedRecord(settings, problem);
  if (!full) return problem;
  if (auto problem = sweepRecordProblem(*full, Scope::EngineOnly, SettingNames::Engine)) return problem;
  return sweepProfileProblem(runSettingsOf(*full));
}

bool outputDirectoryMissing(const fennow_engine& engine) {
  return engine.outputDirectory && !directoryExists(*engine.outputDirectory);
}

int runEngine(fennow_engine& engine, const fennow_settings& settings) {
  return guardedRun(engine, [&] {
    std::string problem;
    const std::optional<fennow_settings> full = completedRecord(settings, problem);
    if (!full) {
      engine.error = problem;
      return FENNOW_E_SETTING;
    }
    if (const auto rejected = sweepRecordProblem(*full, Scope::EngineOnly, SettingNames::Engine)) {
      engine.error = *rejected + "; nothing was run";
      return FENNOW_E_SETTING;
    }
    return runChecked(engine, runSettingsOf(*full), full->trajectories != 0, full->threads, nullptr);
  });
}

int runEngine(fennow_engine& engine, const RunSettings& settings, const DesktopRun& desktop) {
  // The desktop exports run their sweeps on every core.
  return guardedRun(engine, [&] { return runChecked(engine, settings, false, 0, &desktop); });
}

}  // namespace fennow
