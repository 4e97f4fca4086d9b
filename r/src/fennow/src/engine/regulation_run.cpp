/*
 * Runs a status quo once as the baseline, then simulates a list of regulations against it, spread
 * over worker threads, and measures each final stock against the same lake without anglers.
 * evaluateRegulations prepares the model, gathers the shared inputs and hands them to runAll,
 * whose workers call evaluateOne with records of their own. The baseline has to come first,
 * because its utilities and burn-in feed the later simulations. SweepIndicators computes the same
 * reference indicators for the levels of a sweep, remembering unfished lakes by their stocking.
 * Labels and values are built by separate functions that must keep the same order.
 */
#include "engine/regulation_run.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/float_environment.h"
#include "population/ageing.h"
#include "simulation/simulation.h"
#include "sweep/levers.h"
#include "sweep/sweep_start.h"

namespace fennow {

namespace {

// What every simulation of an evaluation reads, fixed before the first one starts.
struct EvaluationInputs {
  int32_t speciesIndex = 0;
  SpeciesBiology species{};
  SpeciesStocking stocking{};
  SpeciesAngling angling{};
  Management unregulated;
  std::array<double, kAnglerGroups> baselineUtility{};
  // Not owned: it points at the model's burn-in, which must stay alive and unchanged until the
  // last worker has been joined.
  const BurnIn* burnIn = nullptr;
  const std::array<double, kSimulationYears>* recruitmentDeviations = nullptr;
  bool trajectories = false;
  int32_t groups = 1;
  // The unfished reference where the lake reproduces naturally: the same for every regulation.
  std::optional<std::pair<double, double>> unfished;
};

// The working memory of a simulation. Each worker owns one and reuses it from regulation to
// regulation, so whatever a run needs must be set again before it.
struct Records {
  PopulationRecords population;
  AnglingRecords angling;
};

void setSpecies(Records& records, const EvaluationInputs& inputs) {
  records.population.speciesIndex = inputs.speciesIndex;
  records.population.currentAngling = inputs.angling;
  records.population.currentSpecies = inputs.species;
  records.population.currentStocking = inputs.stocking;
  records.population.recruitmentDeviations = inputs.recruitmentDeviations;
}

// Biomass and egg production of the end-of-year state.
std::pair<double, double> stockAtEnd(const LakeState& endOfYear, const SpeciesBiology& species, int32_t referenceYear) {
  return {endOfYear.header.bTotal, eggProduction(endOfYear, species, referenceYear)};
}

std::pair<double, double> stockOf(const LakeState& endOfYear, const EvaluationInputs& inputs) {
  return stockAtEnd(endOfYear, inputs.species, inputs.unregulated.referenceYear);
}

// The lake at the end of a kept burn-in.
std::unique_ptr<LakeState> endOfBurnIn(const BurnIn& burnIn) {
  // Header, wild and stocked are the parts restored; the rest of the state stays as constructed.
  // That is enough to read biomass and spawn eggs, but the angler groups of this lake hold no
  // burn-in values.
  auto lake = std::make_unique<LakeState>();
  lake->header = burnIn.header;
  lake->wild = burnIn.wild;
  lake->stocked = burnIn.stocked;
  return lake;
}

// Simulates one regulation and fills its outcome. It writes only to the records and outcome it is
// given, which lets several threads run it at once on the same inputs.
void evaluateOne(const Regulation& regulation, const EvaluationInputs& inputs, Records& records,
                 RegulationOutcome& outcome) {
  Management management = regulationManagement(regulation, inputs.unregulated, inputs.species, inputs.stocking);
  management.baselineRun = false;
  setSpecies(records, inputs);
  // Carried over from the status quo run, so that this run, which is not a baseline itself, is
  // measured against it.
  records.angling.baselineUtility = inputs.baselineUtility;
  YearRecorder recorder;
  if (inputs.trajectories) {
    startTrajectory(outcome.trajectory, inputs.groups);
    recorder = trajectoryRecorder(outcome.trajectory);
  }
  const SimulationResult result =
      simulateScenario(records.population, records.angling, management, recorder, inputs.burnIn);
  // A reference into the records, not a copy: everything needed from this lake has to be read
  // before the records are simulated again below.
  const LakeState& endOfYear = records.population.snapshots[kEndOfYear];
  outcome.settings = settingsColumns(management, inputs.species, result.adultStockedDensity);
  for (int v = 0; v < kLakeVariableCount; ++v) outcome.lake[v] = kLakeVariables[v].value(endOfYear.header);
  for (int g = 0; g < kAnglerGroups; ++g) {
    for (int v = 0; v < kAnglerVariableCount; ++v) {
      outcome.angler[g][v] = kAnglerVariables[v].value(endOfYear.groups[g]);
    }
  }
  // Taken as plain numbers here because the simulation without anglers may overwrite the snapshot
  // that endOfYear refers to.
  const auto [biomass, eggs] = stockOf(endOfYear, inputs);

  std::pair<double, double> unfished{};
  if (inputs.unfished) {
    unfished = *inputs.unfished;
  } else {
    // Kept up by stocking alone: the same stocking without anglers.
    Management withoutAnglers = management;
    withoutAnglers.lakeLicenceDensity = 0.0;
    // The records have just been through a simulation, so the species, stocking and angling are
    // put back to the shared inputs before the second one.
    setSpecies(records, inputs);
    // The empty recorder keeps this auxiliary run out of the outcome's trajectory, and it is given
    // no kept burn-in.
    simulateScenario(records.population, records.angling, withoutAnglers, {}, nullptr);
    unfished = stockOf(records.population.snapshots[kEndOfYear], inputs);
  }
  outcome.indicators = ReferenceIndicators{unfished.first, unfished.second, biomass, eggs,
                                           biomass / unfished.first, eggs / unfished.second};
}

int32_t threadsFor(int32_t requested, std::size_t jobs) {
  int32_t threads = requested;
  // hardware_concurrency may return 0 when the count is unknown; the clamp below turns that into
  // one thread.
  if (threads <= 0) threads = static_cast<int32_t>(std::thread::hardware_concurrency());
  // Never more threads than jobs: 8 requested for 3 regulations gives 3. The inner max keeps the
  // upper bound at 1 or more for an empty list, since clamp needs its bounds in order.
  return std::clamp<int32_t>(threads, 1, static_cast<int32_t>(std::max<std::size_t>(jobs, 1)));
}

// Runs the regulations on worker threads (or on the calling thread alone), reporting each one done
// on the calling thread. Each outcome is written by the one worker of its regulation.
bool runAll(const EvaluationInputs& inputs, const std::vector<Regulation>& regulations,
            std::vector<RegulationOutcome>& outcomes, int32_t threads,
            const std::function<bool(int32_t, int32_t)>& progress) {
  const auto total = static_cast<int32_t>(regulations.size());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable changed;
  int32_t done = 0;
  std::exception_ptr failure;

  const auto work = [&](Records& records) {
    // The atomic increment hands each index to one worker. With two workers and three regulations
    // they claim 0 and 1, whoever finishes first claims 2, and later claims fall past the end. A
    // stop is noticed between simulations, so one already running is completed.
    for (std::size_t n = next++; n < regulations.size() && !stop.load(); n = next++) {
      evaluateOne(regulations[n], inputs, records, outcomes[n]);
      // Counting under the mutex, after the outcome is written, means the waiting thread cannot
      // miss the change and a reported regulation has its results in place.
      const std::lock_guard<std::mutex> lock(mutex);
      ++done;
      changed.notify_all();
    }
  };

  const int32_t count = threadsFor(threads, regulations.size());
  // With one thread nothing needs locking: progress follows each simulation directly, and an
  // exception leaves through the caller as usual.
  if (count == 1) {
    auto records = std::make_unique<Records>();
    for (std::size_t n = 0; n < regulations.size(); ++n) {
      evaluateOne(regulations[n], inputs, *records, outcomes[n]);
      if (progress && !progress(static_cast<int32_t>(n + 1), total)) return false;
    }
    return true;
  }

  std::vector<std::thread> workers;
  const auto worker = [&] {
    // The floating-point environment belongs to a thread, so each worker sets up its own guard
    // before it calculates.
    const FloatEnvironmentGuard floatEnvironment;
    // An exception leaving a thread's function would terminate the program, so it is caught here
    // and rethrown on the calling thread after the join.
    try {
      auto records = std::make_unique<Records>();
      work(*records);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(mutex);
      // The first failure is kept; later ones from other workers are dropped.
      if (!failure) failure = std::current_exception();
      stop.store(true);
      changed.notify_all();
    }
  };
  try {
    for (int32_t t = 0; t < count; ++t) workers.emplace_back(worker);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: the ones there are do the work.
  }
  // When no thread could be started, the calling thread does all the work here, and the progress
  // reports follow afterwards.
  if (workers.empty()) worker();
  bool goOn = true;
  {
    std::unique_lock<std::mutex> lock(mutex);
    int32_t reported = 0;
    while (reported < total && !failure) {
      // Several simulations may finish before this thread wakes. With 2 reported and 5 done, the
      // inner loop reports 3, 4 and 5 in turn, so the callback sees every count without gaps.
      changed.wait(lock, [&] { return done > reported || failure; });
      while (reported < done && goOn) {
        ++reported;
        // The callback runs unlocked so that a slow one does not hold up workers that want to
        // record a finished simulation.
        lock.unlock();
        if (progress && !progress(reported, total)) {
          goOn = false;
          stop.store(true);
        }
        lock.lock();
      }
      if (!goOn) break;
    }
  }
  // The workers refer to local variables of this function, so they must all have ended before it
  // returns or rethrows. A failure takes precedence over a stop asked for by the callback.
  for (std::thread& thread : workers) thread.join();
  if (failure) std::rethrow_exception(failure);
  return goOn;
}

// Whether two managements stock the same fish at the same times.
bool sameStocking(const Management& a, const Management& b) {
  // Values are compared exactly, so a tiny difference costs another simulation. A new stocking
  // field that affects the lake must be added here, or SweepIndicators would reuse the unfished
  // stock of a different stocking.
  return a.stockYoy == b.stockYoy && a.stockAdults == b.stockAdults && a.yoyStockingLength == b.yoyStockingLength &&
         a.yoyStockingLevel == b.yoyStockingLevel && a.adultStockingLevel == b.adultStockingLevel &&
         a.adultStockingAge == b.adultStockingAge && a.adultStockingLength == b.adultStockingLength &&
         a.adultStockingInFish == b.adultStockingInFish && a.stockingInterval == b.stockingInterval;
}

}  // namespace

std::vector<std::string> outcomeLabels(const Evaluation& evaluation) {
  std::vector<std::string> labels;
  for (const LakeVariable& v : kLakeVariables) labels.emplace_back(v.name);
  for (int g = 0; g < evaluation.groups; ++g) {
    for (const AnglerVariable& v : kAnglerVariables) {
      labels.push_back(std::string(v.name) + evaluation.classNames[static_cast<std::size_t>(g)]);
    }
  }
  for (const IndicatorColumn& column : kIndicatorColumns) labels.emplace_back(column.label);
  return labels;
}

// Appends without clearing, so several outcomes can be strung together in one vector. The groups
// must be those of the evaluation that gave the labels, or values and labels shift against each
// other.
void appendOutcomeValues(const RegulationOutcome& outcome, int32_t groups, std::vector<double>& values) {
  for (double value : outcome.lake) values.push_back(value);
  for (int g = 0; g < groups; ++g) {
    for (double value : outcome.angler[static_cast<std::size_t>(g)]) values.push_back(value);
  }
  for (double value : indicatorValues(outcome.indicators)) values.push_back(value);
}

SweepIndicators::SweepIndicators() = default;
SweepIndicators::~SweepIndicators() = default;

ReferenceIndicators SweepIndicators::level(const Model& model, const LakeState& endOfYear) {
  return level(model, model.sweep.management, model.population.currentSpecies, model.population.currentStocking,
               endOfYear);
}

ReferenceIndicators SweepIndicators::level(const Model& model, const Management& management,
                                           const SpeciesBiology& species, const SpeciesStocking& stocking,
                                           const LakeState& endOfYear) {
  const auto [biomass, eggs] = stockAtEnd(endOfYear, species, management.referenceYear);
  std::pair<double, double> unfished{};
  if (model.burnIn.kept) {
    unfished = stockAtEnd(*endOfBurnIn(model.burnIn), species, management.referenceYear);
  } else {
    // The stocking alone is the key. Species, reference year and recruitment deviations are not
    // compared, so one object should serve levels that share them. Three levels differing only in
    // bag limit then need a single unfished simulation.
    const auto kept = std::find_if(unfished_.begin(), unfished_.end(),
                                   [&](const Unfished& u) { return sameStocking(u.stocking, management); });
    if (kept != unfished_.end()) {
      unfished = kept->stock;
    } else {
      // Allocated at the first miss and reused later. Since this and the list of kept stocks
      // change inside the call, one object must not be used from several threads at once.
      if (!population_) population_ = std::make_unique<PopulationRecords>();
      population_->speciesIndex = model.population.speciesIndex;
      population_->currentSpecies = species;
      population_->currentStocking = stocking;
      population_->currentAngling = model.population.currentAngling;
      // A draw's recruitment deviations shape its unfished lake as they do its fished one.
      population_->recruitmentDeviations = model.population.recruitmentDeviations;
      Management withoutAnglers = management;
      withoutAnglers.lakeLicenceDensity = 0.0;
      simulateScenario(*population_, angling_, withoutAnglers, {}, nullptr);
      unfished = stockAtEnd(population_->snapshots[kEndOfYear], species, management.referenceYear);
      unfished_.push_back(Unfished{management, unfished});
    }
  }
  return ReferenceIndicators{unfished.first, unfished.second, biomass, eggs, biomass / unfished.first,
                             eggs / unfished.second};
}

std::array<double, kIndicatorCount> indicatorValues(const ReferenceIndicators& i) {
  // The position decides the meaning: this order must match kIndicatorColumns, which supplies the
  // labels.
  return {i.unfishedBiomass, i.unfishedEggs, i.biomass, i.eggs, i.biomassRatio, i.eggRatio};
}

double eggProduction(const LakeState& endOfYear, const SpeciesBiology& species, int32_t referenceYear) {
  // Spawning of the next year on a copy: the eggs of the lake as it stands.
  auto next = std::make_unique<LakeState>(endOfYear);
  // Spawning changes the state it is given, hence the copy. The burn-in's end is spawned with this
  // same year number, which keeps the fished and unfished eggs comparable.
  spawn(*next, kSimulationYears + 1, referenceYear, species);
  return next->header.eggsWild + next->header.eggsStocked;
}

std::array<double, kSettingsColumnCount> settingsColumns(const Management& management, const SpeciesBiology& species,
                                                         double adultStockedDensity) {
  // Values go by position. Size limits are held as fractions of the maximum length: 0.4 of 100
  // becomes 40. The adult density is passed in because evaluateOne takes it from the simulation's
  // result rather than from the management.
  return {management.lakeLicenceDensity,
          management.licenceCost,
          management.bagLimit,
          management.mslFraction,
          management.mslFraction * species.lengthMax,
          management.uslFraction * species.lengthMax,
          management.yoyStockingLevel,
          adultStockedDensity,
          static_cast<double>(management.habitatType),
          static_cast<double>(management.excludeStocked)};
}

std::optional<std::string> evaluationProblem(const EvaluationRequest& request) {
  if (auto problem = regulationProblem(request.statusQuo)) return problem;
  if (request.regulations.empty()) return std::string("no regulation to evaluate; give at least one");
  return regulationListProblem(request.regulations, 0);
}

bool evaluateRegulations(Model& model, const EvaluationRequest& request, Evaluation& evaluation) {
  // The sweep start selects the species and derives the management; the baseline reset (for a lever
  // other than the upper size limit) and the habitat give the management of the unregulated lake.
  startSweep(model.settings, model.sweep, model.population);
  resetForBaseline(model.sweep, model.population.currentSpecies, model.settings.licenceDensity, kLeverMsl);
  applyHabitat(model.population.currentSpecies, model.sweep.management, model.sweep.savedRecruitment);

  EvaluationInputs inputs;
  // Copied after the three calls above, so the inputs hold the species and management with the
  // baseline reset and habitat applied.
  inputs.speciesIndex = model.population.speciesIndex;
  inputs.species = model.population.currentSpecies;
  inputs.stocking = model.population.currentStocking;
  inputs.angling = model.population.currentAngling;
  inputs.unregulated = model.sweep.management;
  inputs.trajectories = request.trajectories;
  inputs.recruitmentDeviations = request.recruitmentDeviations;
  inputs.groups = inputs.unregulated.mixedClasses ? kAnglerGroups : 1;

  // The status quo as the baseline, keeping the burn-in every simulation shares.
  Management statusQuo =
      regulationManagement(request.statusQuo, inputs.unregulated, inputs.species, inputs.stocking);
  statusQuo.baselineRun = true;
  auto records = std::make_unique<Records>();
  setSpecies(*records, inputs);
  simulateScenarioKeepingBurnIn(records->population, records->angling, statusQuo, model.burnIn);
  inputs.baselineUtility = records->angling.baselineUtility;
  inputs.burnIn = &model.burnIn;
  // With a kept burn-in the unfished stock is computed once here. Otherwise it stays empty, and
  // evaluateOne simulates each regulation a second time without anglers.
  if (model.burnIn.kept) {
    inputs.unfished = stockOf(*endOfBurnIn(model.burnIn), inputs);
  }
  for (std::size_t g = 0; g < kAnglerGroups; ++g) {
    // Copied into strings of the evaluation because the records they come from are released just
    // below, before the workers allocate theirs.
    evaluation.classNames[g] = std::string(records->population.snapshots[kEndOfYear].groups[g].params.className);
  }
  records.reset();

  evaluation.regulations = request.regulations;
  evaluation.groups = inputs.groups;
  // Sized before any worker starts: the vector never grows while they run, so each can write its
  // own element without a lock. After an early stop, regulations not simulated keep their default
  // values.
  evaluation.outcomes.assign(request.regulations.size(), RegulationOutcome{});
  return runAll(inputs, request.regulations, evaluation.outcomes, request.threads, request.progress);
}

}  // namespace fennow
