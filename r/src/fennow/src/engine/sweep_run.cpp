// The sweep run: every scenario, repetition and level of the plan in their fixed order of levers,
// simulations, captures and writers.
//
// The simulations run on a pool of threads. Each simulation reads only its management, species and
// stocking records, the burn-in the sweep keeps and, for a level, the reference utilities of its
// repetition's baseline; each worker simulates into records of its own, and simulations with the same
// inputs run once. The sweep's own thread walks the plan as a sequential sweep does (levers, captures,
// console lines, files, observer calls) and takes each level's results in plan order, so every file
// and value is the same for any number of threads; with workers, a writer thread writes the files in
// that order.
#include "engine/sweep_run.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/float_environment.h"
#include "core/worker_threads.h"
#include "engine/background_writer.h"
#include "output/capture.h"
#include "output/catalogue.h"
#include "output/detail_files.h"
#include "output/final_tables.h"
#include "output/trajectory.h"
#include "simulation/simulation.h"
#include "sweep/plan_builder.h"
#include "sweep/sweep_start.h"

namespace fennow {

namespace {

using Job = PlannedSimulation;

// Whether two simulations read the same inputs bit for bit, and so give the same results (the records
// are plain data; a difference in padding alone only loses the sharing).
template <typename T>
bool sameBytes(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool sameInputs(const Job& a, const Job& b) {
  return sameBytes(a.management, b.management) && sameBytes(a.species, b.species) &&
         sameBytes(a.stocking, b.stocking);
}

// What a level simulation leaves for a later level with the same inputs, which takes it instead of
// simulating again.
struct KeptLevel {
  std::array<LakeState, 2> snapshots;
  SimulationResult result;
};

// Records a thread simulates baselines in.
struct Scratch {
  PopulationRecords population;
  AnglingRecords angling;
};

void setSpecies(PopulationRecords& population, int32_t speciesIndex, const SpeciesAngling& angling, const Job& job,
                const std::array<double, kSimulationYears>* recruitmentDeviations) {
  population.speciesIndex = speciesIndex;
  population.recruitmentDeviations = recruitmentDeviations;
  population.currentAngling = angling;
  population.currentSpecies = job.species;
  population.currentStocking = job.stocking;
}

// What every simulation of a sweep reads besides its job, fixed before the first one starts and
// read-only while they run.
struct SharedInputs {
  int32_t speciesIndex = 0;
  SpeciesAngling angling;
  const BurnIn* burnIn = nullptr;
  // Multipliers of the recruits of each angling year of every simulation (an ensemble draw's); none: none.
  const std::array<double, kSimulationYears>* recruitmentDeviations = nullptr;
  bool writeFiles = false;
  bool detailValues = true;  // the numbers of the detail rows for the observer (LevelView)
  std::string resultSuffix;
  std::string outputDirectory;
  // With trajectories, one per level in plan order (those not started stay empty); each is written by
  // the one worker of its level.
  Trajectory* trajectories = nullptr;
  const SweepObserver* observer = nullptr;
};

// The simulations of one sweep, baselines first, then the levels in plan order; a level waits for its
// baseline. At most `slots` level results are held at a time: a level beyond the ones the sweep's
// thread has taken is not started until a slot is free. With one thread the sweep's own thread runs
// every simulation when it needs its result; with more, that many workers run them while the sweep's
// thread only captures and writes, so writing overlaps the simulations.
class SimulationPool {
 public:
  SimulationPool(SharedInputs shared, const std::vector<Job>& jobs, int32_t threads, WorkerThreads& workers,
                 std::vector<std::unique_ptr<LevelSlot>>& slots)
      : shared_(std::move(shared)), jobs_(jobs), slots_(slots) {
    std::size_t levels = 0;
    // A baseline with the same inputs as an earlier one is not run again: its repetition takes the
    // earlier one's reference utilities.
    for (std::size_t n = 0; n < jobs_.size(); ++n) {
      if (jobs_[n].level >= 0) continue;
      const auto r = static_cast<std::size_t>(jobs_[n].repetitionIndex);
      if (baselineOf_.size() <= r) baselineOf_.resize(r + 1);
      baselineOf_[r] = r;
      for (const std::size_t earlier : order_) {
        if (sameInputs(jobs_[earlier], jobs_[n])) {
          baselineOf_[r] = static_cast<std::size_t>(jobs_[earlier].repetitionIndex);
          break;
        }
      }
      if (baselineOf_[r] == r) order_.push_back(n);
    }
    baselineJobs_ = order_.size();
    std::vector<std::size_t> levelJobs;
    for (std::size_t n = 0; n < jobs_.size(); ++n) {
      if (jobs_[n].level >= 0) {
        order_.push_back(n);
        levelJobs.push_back(n);
        ++levels;
      }
    }
    // A level with the same inputs and the same baseline as an earlier one takes that one's results;
    // the sweep's last level is always simulated, as the records it leaves are the model's at the end.
    sourceOf_.assign(levels, kSimulated);
    usesLeft_.assign(levels, 0);
    kept_.resize(levels);
    for (std::size_t n = 0; n + 1 < levels; ++n) {
      const Job& job = jobs_[levelJobs[n]];
      for (std::size_t m = 0; m < n; ++m) {
        const Job& earlier = jobs_[levelJobs[m]];
        if (sourceOf_[m] == kSimulated && earlier.level == job.level && (!keepsTrajectory(n) || keepsTrajectory(m)) &&
            baselineOf_[static_cast<std::size_t>(earlier.repetitionIndex)] ==
                baselineOf_[static_cast<std::size_t>(job.repetitionIndex)] &&
            sameInputs(earlier, job)) {
          sourceOf_[n] = m;
          ++usesLeft_[m];
          ++repeatedLevels_;
          break;
        }
      }
    }
    baselineDone_.assign(baselineOf_.size(), false);
    baselineUtility_.assign(baselineOf_.size(), {});
    levelDone_.assign(levels, false);
    // One result per worker and two ahead, so that a sweep's thread held up for a while (writing, or
    // waiting for a core) does not leave the workers idle; each slot holds about a megabyte.
    const std::size_t slotCount =
        std::clamp<std::size_t>(static_cast<std::size_t>(threads) + 2, 2, std::max<std::size_t>(levels, 2));
    // The records are large: each slot is made by the first worker that uses it, so that the workers
    // set them up in parallel rather than the sweep's thread before the first simulation; slots kept
    // from the engine's previous sweep are used again.
    slots_.resize(slotCount);
    if (threads > 1) startWorkers(threads, workers);
  }

  ~SimulationPool() { stop(); }
  SimulationPool(const SimulationPool&) = delete;
  SimulationPool& operator=(const SimulationPool&) = delete;

  // The results of level n (plan order), once it has run. Rethrows what a simulation threw.
  LevelSlot& level(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    awaited_ = n;
    while (!levelDone_[n] && !failure_) {
      if (workers_ > 0 || !runNextJob(lock, ownScratch_)) resultReady_.wait(lock);
    }
    if (failure_) std::rethrow_exception(failure_);
    return *slots_[n % slots_.size()];
  }

  // The sweep's thread is done with level n; its slot may take a later level.
  void release(std::size_t n) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      taken_ = n + 1;
    }
    jobReady_.notify_one();
  }

  // The reference utilities of repetition r's baseline, once it has run.
  std::array<double, kAnglerGroups> baselineUtility(std::size_t repetition) {
    const std::size_t r = baselineOf_[repetition];
    std::unique_lock<std::mutex> lock(mutex_);
    while (!baselineDone_[r] && !failure_) {
      if (workers_ > 0 || !runNextJob(lock, ownScratch_)) resultReady_.wait(lock);
    }
    if (failure_) std::rethrow_exception(failure_);
    return baselineUtility_[r];
  }

  // The simulations the pool runs when it is not stopped.
  std::size_t distinctSimulations() const { return order_.size() - repeatedLevels_; }

  // Stops starting simulations and waits for the running ones.
  void stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    jobReady_.notify_all();
    if (workerTasks_) workerTasks_->wait();
  }

 private:
  // Up to `threads` workers: a system that gives fewer threads runs the sweep on those, one that gives
  // none on the sweep's own thread.
  void startWorkers(int32_t threads, WorkerThreads& workers) {
    workerTasks_.emplace(workers);
    for (int32_t t = 0; t < threads; ++t) {
      if (!workerTasks_->run([this] { work(); })) break;
      ++workers_;
    }
  }

  void work() {
    // Threads do not take the caller's floating-point state on every platform: each pins its own.
    const FloatEnvironmentGuard floatEnvironment;
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    try {
      // Records for baselines, made for the first one this worker runs and given back once every
      // baseline has started.
      std::unique_ptr<Scratch> scratch;
      lock.lock();
      while (!stopping_ && !failure_ && next_ < order_.size()) {
        if (!runNextJob(lock, scratch)) jobReady_.wait(lock);
        if (scratch && next_ >= baselineJobs_) scratch.reset();
      }
    } catch (...) {
      // Nothing leaves a thread as an exception: the sweep's thread rethrows it.
      if (!lock.owns_lock()) lock.lock();
      if (!failure_) failure_ = std::current_exception();
      resultReady_.notify_all();
      jobReady_.notify_all();
    }
  }

  // Whether the next job in order may start: a level only with a free slot and its baseline run.
  bool nextMayStart() const {
    if (stopping_ || failure_ || next_ >= order_.size()) return false;
    const Job& job = jobs_[order_[next_]];
    if (job.level < 0) return true;
    const auto n = static_cast<std::size_t>(job.levelIndex);
    return n < taken_ + slots_.size() && baselineDone_[baselineOf_[static_cast<std::size_t>(job.repetitionIndex)]] &&
           (sourceOf_[n] == kSimulated || levelDone_[sourceOf_[n]]);
  }

  // Runs the next job in order when it may start; false when there is none to run now. Called and
  // returning with the lock held. Only the sweep's thread is woken for a result, and only when it is
  // the one it waits for; a worker is woken for each job that may start.
  bool runNextJob(std::unique_lock<std::mutex>& lock, std::unique_ptr<Scratch>& scratch) {
    if (!nextMayStart()) return false;
    const Job& job = jobs_[order_[next_]];
    ++next_;
    if (nextMayStart()) jobReady_.notify_one();
    const std::size_t baseline = baselineOf_[static_cast<std::size_t>(job.repetitionIndex)];
    const std::array<double, kAnglerGroups> utility =
        job.level >= 0 ? baselineUtility_[baseline] : std::array<double, kAnglerGroups>{};
    // A level another one repeats keeps its results until that one has taken them.
    std::unique_ptr<KeptLevel> taken;
    bool keep = false;
    if (job.level >= 0) {
      const auto n = static_cast<std::size_t>(job.levelIndex);
      if (sourceOf_[n] != kSimulated) {
        const std::size_t source = sourceOf_[n];
        if (--usesLeft_[source] == 0) {
          taken = std::move(kept_[source]);
        } else {
          taken = std::make_unique<KeptLevel>(*kept_[source]);
        }
      } else {
        keep = usesLeft_[n] > 0;
      }
    }
    lock.unlock();
    try {
      if (job.level < 0) {
        if (!scratch) scratch = std::make_unique<Scratch>();
        runBaseline(job, *scratch);
      } else {
        runLevel(job, utility, taken.get(), keep);
      }
    } catch (...) {
      lock.lock();
      if (!failure_) failure_ = std::current_exception();
      resultReady_.notify_all();
      jobReady_.notify_all();
      return true;
    }
    lock.lock();
    if (job.level < 0) {
      baselineUtility_[baseline] = scratch->angling.baselineUtility;
      baselineDone_[baseline] = true;
      // The sweep's thread may wait for it at the end; the levels of the repetition may start now.
      resultReady_.notify_all();
      if (nextMayStart()) jobReady_.notify_one();
    } else {
      levelDone_[static_cast<std::size_t>(job.levelIndex)] = true;
      if (static_cast<std::size_t>(job.levelIndex) == awaited_) resultReady_.notify_all();
    }
    return true;
  }

  // Whether level n's trajectory is recorded (the sweep may keep only some of them).
  bool keepsTrajectory(std::size_t n) const {
    return shared_.trajectories != nullptr && !shared_.trajectories[n].values.empty();
  }

  void runBaseline(const Job& job, Scratch& scratch) const {
    setSpecies(scratch.population, shared_.speciesIndex, shared_.angling, job, shared_.recruitmentDeviations);
    simulateScenario(scratch.population, scratch.angling, job.management, {}, shared_.burnIn);
  }

  // Simulates the level, or takes the results of the earlier level it repeats (from); with keep, also
  // keeps its results for later ones (published with the level's being done).
  void runLevel(const Job& job, const std::array<double, kAnglerGroups>& utility, const KeptLevel* from,
                bool keep) {
    const auto n = static_cast<std::size_t>(job.levelIndex);
    // Only this level's worker touches its slot until the sweep's thread takes the result.
    std::unique_ptr<LevelSlot>& owned = slots_[n % slots_.size()];
    if (!owned) owned = std::make_unique<LevelSlot>();
    LevelSlot& slot = *owned;
    setSpecies(slot.population, shared_.speciesIndex, shared_.angling, job, shared_.recruitmentDeviations);
    slot.angling.baselineUtility = utility;
    if (from != nullptr) {
      slot.population.snapshots = from->snapshots;
      slot.result = from->result;
      // The earlier level's trajectory was complete when it was done, and stays as it is.
      if (keepsTrajectory(n)) shared_.trajectories[n] = shared_.trajectories[sourceOf_[n]];
    } else {
      YearRecorder recorder;
      if (keepsTrajectory(n)) recorder = trajectoryRecorder(shared_.trajectories[n]);
      slot.result = simulateScenario(slot.population, slot.angling, job.management, recorder, shared_.burnIn);
      if (keep) kept_[n] = std::make_unique<KeptLevel>(KeptLevel{slot.population.snapshots, slot.result});
    }
    const DetailContext context{job.management, job.species, shared_.resultSuffix, shared_.outputDirectory};
    const LakeState& startOfYear = slot.population.snapshots[kStartOfYear];
    const LakeState& endOfYear = slot.population.snapshots[kEndOfYear];
    for (std::vector<double>& values : slot.detailValues) values.clear();
    if (shared_.detailValues) {
      appendAgeSummaryValues(slot.detailValues[0], 0, kSimulationYears, endOfYear, context);
      appendAgeSummaryValues(slot.detailValues[1], 1, kSimulationYears, endOfYear, context);
      appendSizeClassValues(slot.detailValues[2], startOfYear, kSimulationYears, context);
      appendSizeClassValues(slot.detailValues[3], endOfYear, kSimulationYears, context);
    }
    if (shared_.observer != nullptr && shared_.observer->levelSimulated) {
      shared_.observer->levelSimulated(job.scenario, job.repetition, job.level,
                                       LevelView{startOfYear, endOfYear, slot.detailValues});
    }
    if (shared_.writeFiles) {
      slot.details[0] = ageSummaryText(0, kSimulationYears, endOfYear, job.scenario, job.level, context);
      slot.details[1] = ageSummaryText(1, kSimulationYears, endOfYear, job.scenario, job.level, context);
      slot.details[2] = sizeClassText(startOfYear, kSimulationYears, job.scenario, job.level, context);
      slot.details[3] = sizeClassText(endOfYear, kSimulationYears, job.scenario, job.level, context);
    }
  }

  const SharedInputs shared_;
  const std::vector<Job>& jobs_;  // the plan's simulations, which outlive the pool
  std::vector<std::size_t> order_;  // jobs in the order they start
  std::size_t baselineJobs_ = 0;    // the baselines at the start of order_
  // By repetition: the repetition whose baseline run gives its reference utilities.
  std::vector<std::size_t> baselineOf_;
  // By level: the earlier level whose results it takes, or kSimulated; how many later levels still
  // take a level's results, and those results until they have.
  static constexpr std::size_t kSimulated = static_cast<std::size_t>(-1);
  std::vector<std::size_t> sourceOf_;
  std::vector<std::size_t> usesLeft_;
  std::vector<std::unique_ptr<KeptLevel>> kept_;
  std::size_t repeatedLevels_ = 0;
  std::vector<std::unique_ptr<LevelSlot>>& slots_;  // the model's
  std::unique_ptr<Scratch> ownScratch_;

  std::mutex mutex_;
  std::condition_variable jobReady_;     // workers: the next job may start, or the pool stops
  std::condition_variable resultReady_;  // the sweep's thread: the result it waits for is there
  std::size_t workers_ = 0;              // workers started (read by the sweep's thread only)
  std::optional<TaskGroup> workerTasks_;  // the workers, waited for by stop()
  std::size_t next_ = 0;                 // the next job of order_ to start
  std::size_t taken_ = 0;                // levels the sweep's thread is done with
  std::size_t awaited_ = 0;              // the level the sweep's thread waits for
  std::vector<bool> baselineDone_;
  std::vector<std::array<double, kAnglerGroups>> baselineUtility_;
  std::vector<bool> levelDone_;
  bool stopping_ = false;
  std::exception_ptr failure_;
};

// Threads beyond which syncing and removing files in parallel gains little.
constexpr std::size_t kCommitThreads = 8;

int32_t threadsFor(int32_t requested, std::size_t jobs) {
  int32_t threads = requested;
  if (threads <= 0) threads = static_cast<int32_t>(std::thread::hardware_concurrency());
  return std::clamp<int32_t>(threads, 1, static_cast<int32_t>(std::max<std::size_t>(jobs, 1)));
}

// Hands every problem to the observer; false when it asks to stop.
bool reportProblems(const SweepObserver& observer, const std::vector<std::string>& problems) {
  bool goOn = true;
  for (const std::string& problem : problems) {
    if (observer.fileFailed && !observer.fileFailed(problem)) goOn = false;
  }
  return goOn;
}

// Hands the level's four detail texts to the writer, in their order.
void writeDetailTexts(const Model& model, const SimulationPlan& plan, const Job& level, LevelSlot& slot,
                      BackgroundWriter& writer) {
  const DetailContext context{level.management, level.species, plan.resultSuffix, model.output.outputDirectory};
  for (std::size_t kind = 0; kind < kDetailKinds; ++kind) {
    writer.write(detailFilePath(kDetailNames[kind], level.repetition, context), std::move(slot.details[kind]),
                 detailFileMode(level.scenario, level.level));
  }
}

// The sweep itself; the files go into model.output.files.
bool sweepLevels(Model& model, const SweepObserver& observer) {
  startSweep(model.settings, model.sweep, model.population);
  PopulationRecords& population = model.population;
  const SimulationPlan plan =
      planSweep(model.sweep, population.currentSpecies, population.currentStocking, model.settings.licenceDensity);
  bool goOn = true;

  model.trajectories.clear();
  const bool keepOne = !model.keepTrajectories && model.trajectoryLevel >= 0 && model.trajectoryLevel < plan.levelCount();
  if (model.keepTrajectories || keepOne) {
    model.trajectories.resize(static_cast<std::size_t>(plan.levelCount()));
    for (const Job& job : plan.simulations) {
      if (job.level >= 0 && (!keepOne || job.levelIndex == model.trajectoryLevel)) {
        startTrajectory(model.trajectories[static_cast<std::size_t>(job.levelIndex)],
                        job.management.mixedClasses ? kAnglerGroups : 1);
      }
    }
  }
  // The burn-in of the first baseline, shared by every simulation that has the same one.
  model.burnIn.kept = false;
  if (!plan.simulations.empty()) {
    auto scratch = std::make_unique<Scratch>();
    setSpecies(scratch->population, population.speciesIndex, population.currentAngling, plan.simulations.front(),
               population.recruitmentDeviations);
    keepBurnIn(model.burnIn, scratch->population, scratch->angling, plan.simulations.front().management);
  }
  SharedInputs shared;
  shared.speciesIndex = population.speciesIndex;
  shared.angling = population.currentAngling;
  shared.burnIn = &model.burnIn;
  shared.recruitmentDeviations = population.recruitmentDeviations;
  shared.writeFiles = model.output.writeFiles;
  shared.detailValues = model.detailValues;
  shared.resultSuffix = plan.resultSuffix;
  shared.outputDirectory = model.output.outputDirectory;
  shared.trajectories = model.trajectories.empty() ? nullptr : model.trajectories.data();
  shared.observer = &observer;
  if (observer.planned) observer.planned(plan);
  const int32_t threads = threadsFor(model.threads, plan.simulations.size());
  // An engine keeps its threads from one sweep to the next; a model without any has them for this one.
  std::optional<WorkerThreads> ownThreads;
  WorkerThreads& workers = model.workers != nullptr ? *model.workers : ownThreads.emplace();
  // An engine keeps the level slots for its next sweep, as it keeps its threads; other models let them go.
  struct SlotsKept {
    Model& model;
    ~SlotsKept() {
      if (model.workers == nullptr) model.levelSlots.clear();
    }
  } slotsKept{model};
  SimulationPool pool(std::move(shared), plan.simulations, threads, workers, model.levelSlots);
  model.distinctSimulations = static_cast<int32_t>(pool.distinctSimulations());
  // With workers, the files are written on a thread of their own: the sweep's thread then only
  // captures and hands over, and the problems come back to it in the order of the writes.
  BackgroundWriter writer(model.output.files, model.output.writeFiles && threads > 1 ? &workers : nullptr);

  for (int32_t n = 0; n < plan.levelCount(); ++n) {
    const Job& level = plan.level(static_cast<std::size_t>(n));
    const PlannedScenario& scenario = plan.scenarios[static_cast<std::size_t>(level.scenario)];
    if (level.repetition == 0 && level.level == 0) model.output.axisValues = scenario.axisValues;
    if (!goOn || (observer.levelStarts && !observer.levelStarts(n))) return false;
    LevelSlot& slot = pool.level(static_cast<std::size_t>(n));
    const LakeState& endOfYear = slot.population.snapshots[kEndOfYear];
    if (observer.console) observer.console("Sim # " + std::to_string(model.sweep.simulationCounter));
    ++model.sweep.simulationCounter;
    captureLevelResults(level, scenario, endOfYear, slot.result.adultStockedDensity, model.output);
    if (observer.levelCaptured) {
      observer.levelCaptured(level.scenario, level.repetition, level.level,
                             LevelView{slot.population.snapshots[kStartOfYear], endOfYear, slot.detailValues});
    }
    if (model.output.writeFiles) {
      writeDetailTexts(model, plan, level, slot, writer);
      goOn = reportProblems(observer, writer.takeProblems()) && goOn;
    }
    const bool scenarioEnds = level.level == kLevels - 1 && level.repetition == plan.repetitionCount - 1;
    if (scenarioEnds) {
      // The scenario's tables name the classes of the groups of its last level. The sweep ends with
      // the model as a sequential sweep leaves it: the last level's records and management and its
      // baseline's reference utilities.
      population.snapshots[kEndOfYear].groups = endOfYear.groups;
      if (level.scenario == plan.scenarioCount() - 1) {
        population.current = slot.population.current;
        population.snapshots = slot.population.snapshots;
        population.currentSpecies = level.species;
        population.currentStocking = level.stocking;
        model.sweep.management = level.management;
        model.angling = slot.angling;
        model.angling.baselineUtility = pool.baselineUtility(static_cast<std::size_t>(level.repetitionIndex));
      }
    }
    pool.release(static_cast<std::size_t>(n));
    if (scenarioEnds) {
      if (observer.scenarioDone) observer.scenarioDone(level.scenario);
      if (model.output.writeFiles) {
        // The tables are written here, after the writes handed over before them.
        goOn = reportProblems(observer, writer.finish()) && goOn;
        // The groups of the end-of-year snapshot carry the class names of the angler tables.
        goOn = reportProblems(observer, writeScenarioTables(level.scenario, model.output, plan,
                                                            level.species.name,
                                                            population.snapshots[kEndOfYear].groups,
                                                            model.output.files)) &&
               goOn;
      }
    }
  }
  return goOn;
}

// Removes the set's temporary files on every way out of a sweep, an exception included; after a
// commit there are none left.
struct DiscardOnExit {
  ResultFileSet& files;
  explicit DiscardOnExit(ResultFileSet& set) : files(set) {}
  DiscardOnExit(const DiscardOnExit&) = delete;
  DiscardOnExit& operator=(const DiscardOnExit&) = delete;
  ~DiscardOnExit() { discardResultFiles(files); }
};

}  // namespace

bool runSweep(Model& model, const SweepObserver& observer) {
  if (!model.output.writeFiles) return sweepLevels(model, observer);
  ResultFileSet& files = model.output.files;
  const DiscardOnExit discard(files);
  if (auto problem = startResultFiles(files, model.output.outputDirectory, observer.notice)) {
    reportProblems(observer, {*problem + "; nothing was run"});
    return false;
  }
  if (!sweepLevels(model, observer)) return false;
  const bool writeFailed = !files.failure.empty();
  // The commit waits for the disk once per file: with threads of the engine, those waits overlap.
  if (model.workers != nullptr) {
    files.workers = model.workers;
    files.helpers = static_cast<std::size_t>(threadsFor(model.threads, kCommitThreads) - 1);
  }
  if (commitResultFiles(files)) return true;
  // The failed writes were reported as they happened; a failed move is new, and either way the files
  // of an earlier sweep are still those in place.
  std::string problem = writeFailed ? "the sweep's result files were not put in place, as one of them could not be "
                                      "written"
                                    : files.failure;
  problem += "; the result files from before stay as they were";
  return reportProblems(observer, {problem});
}

void runSweep(Model& model, std::atomic<int32_t>& progress, const DesktopConsole& console) {
  SweepObserver desktop;
  desktop.levelStarts = [&progress](int32_t) {
    progress.fetch_add(1, std::memory_order_relaxed);
    return true;
  };
  desktop.console = [&console](const std::string& line) {
    if (console.line) console.line(line);
  };
  desktop.fileFailed = [&console](const std::string& problem) {
    if (console.fileFailed) console.fileFailed(problem);
    return true;
  };
  desktop.notice = console.notice;
  runSweep(model, desktop);
}

}  // namespace fennow
