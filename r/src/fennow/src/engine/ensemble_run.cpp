/*
 * Runs the same regulations once without uncertainty and then once per random draw, and sums up
 * the spread of the results. runEnsemble evaluates the central run first, since it supplies the
 * column labels and the values each draw is checked against, and then lets runDraws spread the
 * draws over threads. Each draw depends on the seed and its own number and writes only to its own
 * slot, so neither the number of threads nor the split into blocks decides what it draws. The
 * statistics further down read the finished ensemble and leave out draws that have a problem.
 */
#include "engine/ensemble_run.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/float_environment.h"
#include "engine/model.h"
#include "engine/profile_fields.h"
#include "engine/trajectory_tables.h"

namespace fennow {
namespace {

// One evaluation of the request's regulations on this profile and these deviations, on one thread.
bool evaluateDraw(const EnsembleRequest& request, const SpeciesProfile& profile,
                  const std::array<double, kSimulationYears>* deviations, Model& model, Evaluation& evaluation) {
  // The model is used again for draw after draw, so its settings and burn-in are replaced each
  // time; otherwise a draw would start from what the one before it left behind.
  model.settings = request.settings;
  model.settings.profile = profile;
  model.burnIn = BurnIn{};
  EvaluationRequest evaluationRequest = request.evaluation;
  // The draws themselves are what runs in parallel, so each evaluation stays on its own thread,
  // and progress is counted by draws rather than inside one.
  evaluationRequest.threads = 1;
  evaluationRequest.progress = nullptr;
  evaluationRequest.trajectories = request.trajectoryRow >= 0;
  evaluationRequest.recruitmentDeviations = deviations;
  evaluation = Evaluation{};
  return evaluateRegulations(model, evaluationRequest, evaluation);
}

// Appends the outcomes in the order of the regulations, which gives the layout regulation *
// columns + column that the summaries index by.
std::vector<double> valuesOf(const Evaluation& evaluation) {
  std::vector<double> values;
  for (const RegulationOutcome& outcome : evaluation.outcomes) appendOutcomeValues(outcome, evaluation.groups, values);
  return values;
}

// The kept regulation's trajectory, taken out of the evaluation.
std::vector<double> keptTrajectory(const EnsembleRequest& request, Evaluation& evaluation) {
  if (request.trajectoryRow < 0) return {};
  // The values are moved out, so the evaluation no longer holds this trajectory afterwards. Call
  // it after everything else has been taken from the evaluation.
  return std::move(evaluation.outcomes[static_cast<std::size_t>(request.trajectoryRow)].trajectory.values);
}

std::string describeDraw(const Ensemble& ensemble, std::size_t draw, const std::vector<double>& fieldValues) {
  // The position counts from 0 and the number shown from firstDraw: position 4 with first draw 101
  // is "draw 105".
  std::string text = "draw " + std::to_string(static_cast<int64_t>(draw) + ensemble.firstDraw);
  if (!fieldValues.empty()) {
    text += " (";
    for (std::size_t f = 0; f < fieldValues.size(); ++f) {
      text += (f == 0 ? "" : ", ") + ensemble.fieldNames[f] + " = " + profileNumberText(fieldValues[f]);
    }
    text += ")";
  }
  return text;
}

// Touches only ensemble.draws[draw] and reads the rest, which lets several threads work on one
// ensemble without a lock. That holds as long as the vector of draws keeps its size while they
// run.
void runDraw(const EnsembleRequest& request, const SpeciesProfile& base, Ensemble& ensemble, std::size_t draw,
             Model& model) {
  EnsembleDraw& out = ensemble.draws[draw];
  DrawInputs inputs;
  // When no usable inputs can be drawn, the reason is already in out.problem and the draw is left
  // without values.
  if (!drawInputs(base, request.uncertainty, request.seed, drawIndex(request.firstDraw, draw), inputs, out)) return;
  Evaluation evaluation;
  evaluateDraw(request, inputs.profile, inputs.recruitmentDeviations(), model, evaluation);
  out.values = valuesOf(evaluation);
  out.trajectory = keptTrajectory(request, evaluation);
  checkFinite(ensemble, draw, out);
}

}  // namespace

// The index that goes with the seed counts from 0 over the whole ensemble, not over the block. The
// draw numbered 105 has index 104 both as position 104 of a run from 1 and as position 4 of a run
// from 101, so that blocks fit together.
uint32_t drawIndex(int32_t firstDraw, std::size_t draw) {
  return static_cast<uint32_t>(firstDraw - 1) + static_cast<uint32_t>(draw);
}

// Returns false with out.problem set when no profile could be drawn. Recruitment deviations are
// drawn only for a standard deviation above 0, and withDeviations records whether they were.
bool drawInputs(const SpeciesProfile& base, const Uncertainty& uncertainty, uint64_t seed, uint32_t index,
                DrawInputs& inputs, EnsembleDraw& out) {
  std::string problem;
  if (!drawProfile(base, uncertainty, seed, index, inputs.profile, out.fieldValues, problem)) {
    out.problem = problem;
    return false;
  }
  inputs.withDeviations = uncertainty.recruitmentSd > 0.0;
  if (inputs.withDeviations) inputs.deviations = recruitmentDeviations(uncertainty, seed, index);
  return true;
}

// A profile given in the settings comes before the built-in one of the species code; an unknown
// code falls back to the first built-in profile.
SpeciesProfile baseProfile(const RunSettings& settings) {
  if (settings.profile) return *settings.profile;
  return builtinProfile(settings.speciesCode).value_or(builtinProfileForRow(0));
}

Ensemble emptyEnsemble(const Uncertainty& uncertainty, int32_t firstDraw) {
  Ensemble ensemble;
  for (const UncertainField& field : uncertainty.fields) ensemble.fieldNames.push_back(uncertainFieldName(field));
  ensemble.firstDraw = firstDraw;
  return ensemble;
}

// Marks a draw as a problem when a result is not finite although the central run's is. A result
// that is not finite in the central run either is accepted. Only the first such result is named;
// the values stay in the draw, but the summaries pass over it because of the problem.
void checkFinite(const Ensemble& ensemble, std::size_t draw, EnsembleDraw& out) {
  const std::size_t columns = ensemble.columnLabels.size();
  for (std::size_t i = 0; i < out.values.size() && i < ensemble.central.size(); ++i) {
    if (!std::isfinite(out.values[i]) && std::isfinite(ensemble.central[i])) {
      // The position is taken apart into row and column: with 3 columns, value 7 is column 1 of
      // row 2, both counted from 0.
      const std::string& row = ensemble.rowNames[i / columns];
      out.problem = describeDraw(ensemble, draw, out.fieldValues) + " gave " + ensemble.columnLabels[i % columns] +
                    " = " + profileNumberText(out.values[i]) + " for " +
                    (ensemble.sweepRows.empty() ? "regulation '" + row + "'" : row) + ", finite without uncertainty";
      return;
    }
  }
}

int32_t drawThreads(int32_t requested, std::size_t total) {
  int32_t threads = requested;
  // hardware_concurrency may return 0 when the number is not known; the clamp below then makes it
  // 1. It also keeps threads from outnumbering draws: 8 requested for 3 draws gives 3.
  if (threads <= 0) threads = static_cast<int32_t>(std::thread::hardware_concurrency());
  return std::clamp<int32_t>(threads, 1, static_cast<int32_t>(std::max<std::size_t>(total, 1)));
}

// Calls run once for each draw, with a model that belongs to the thread it runs on. run reports
// finished work by calling tick, whose false result means that it should stop. progress is called
// on the caller's thread alone. Returns false when progress asked to stop, and throws again what a
// worker threw.
bool runDraws(std::size_t total, int32_t threads,
              const std::function<void(std::size_t draw, Model& model, const DrawTick& tick)>& run,
              const std::function<bool(int64_t done)>& progress) {
  const int32_t count = drawThreads(threads, total);
  // A single thread does the work right here, without starting a worker; this is also where the
  // call ends up when no thread could be started.
  if (count <= 1) {
    auto model = std::make_unique<Model>();
    int64_t done = 0;
    bool goOn = true;
    const DrawTick tick = [&] {
      ++done;
      if (goOn && progress && !progress(done)) goOn = false;
      return goOn;
    };
    for (std::size_t d = 0; d < total && goOn; ++d) run(d, *model, tick);
    return goOn;
  }

  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable changed;
  int64_t done = 0;
  int32_t running = 0;
  std::exception_ptr failure;
  const DrawTick tick = [&] {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      ++done;
    }
    changed.notify_all();
    return !stop.load();
  };
  // The floating-point environment belongs to a thread, so each worker sets up its own guard
  // before it computes anything.
  const auto work = [&] {
    const FloatEnvironmentGuard floatEnvironment;
    try {
      auto model = std::make_unique<Model>();
      // Taking the next number is one atomic step, so no draw is run twice. A slow draw holds up
      // only its own worker while the others go on with the rest.
      for (std::size_t d = next++; d < total && !stop.load(); d = next++) run(d, *model, tick);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(mutex);
      // An exception that left a thread's function would end the program. The first one is kept
      // for the caller instead, and the other workers stop before their next draw.
      if (!failure) failure = std::current_exception();
      stop.store(true);
    }
    {
      const std::lock_guard<std::mutex> lock(mutex);
      // This comes after the catch, so a worker that failed is counted out as well; the waiting
      // loop below ends only when running reaches 0.
      --running;
    }
    changed.notify_all();
  };
  std::vector<std::thread> workers;
  try {
    for (int32_t t = 0; t < count; ++t) {
      {
        const std::lock_guard<std::mutex> lock(mutex);
        // Counted before the thread starts, so that the count cannot reach 0 or fall below it
        // while a worker is still being started. It is taken back if the start fails.
        ++running;
      }
      try {
        workers.emplace_back(work);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex);
        --running;
        throw;
      }
    }
  } catch (const std::system_error&) {
    // Fewer threads than asked for: the ones there are do the work.
  }
  if (workers.empty()) {
    return runDraws(total, 1, run, progress);
  }
  bool goOn = true;
  {
    std::unique_lock<std::mutex> lock(mutex);
    int64_t reported = 0;
    while (true) {
      changed.wait(lock, [&] { return done > reported || running == 0; });
      // Reports each step singly and in order, even when several came in during one wait: progress
      // sees 1, 2, 3 and not just 3. Once it has asked to stop, the remaining steps are only
      // counted off.
      while (reported < done) {
        ++reported;
        if (!goOn || !progress) continue;
        // The lock is released during the call so that a slow progress function does not hold up
        // the workers in tick.
        lock.unlock();
        if (!progress(reported)) {
          goOn = false;
          stop.store(true);
        }
        lock.lock();
      }
      // The lock has been held since the last look at done, and workers count their steps before
      // they count themselves out, so no step goes unreported here.
      if (running == 0) break;
    }
  }
  // The workers refer to local variables of this function, so they have to be finished before it
  // returns or throws.
  for (std::thread& thread : workers) thread.join();
  if (failure) std::rethrow_exception(failure);
  return goOn;
}

std::optional<std::string> ensembleProblem(const EnsembleRequest& request) {
  if (request.draws < 1 || request.draws > kMaxDraws) {
    return "draws is " + std::to_string(request.draws) + ", accepted 1 to " + std::to_string(kMaxDraws);
  }
  // Needs the check above: firstDrawProblem relies on a count of at least 1.
  if (auto problem = firstDrawProblem(request.firstDraw, request.draws)) return problem;
  // Computed as a double so that the product cannot overflow. Exactly 10000000 simulations are
  // still accepted.
  const double simulations = static_cast<double>(request.draws) * static_cast<double>(request.evaluation.regulations.size());
  if (simulations > 1e7) {
    return std::to_string(request.draws) + " draws of " + std::to_string(request.evaluation.regulations.size()) +
           " regulations are more than 10000000 simulations; use fewer draws or regulations";
  }
  if (request.trajectoryRow >= static_cast<int32_t>(request.evaluation.regulations.size())) {
    return "the trajectory kept is that of row " + std::to_string(request.trajectoryRow) + ", accepted -1 (none) to " +
           std::to_string(request.evaluation.regulations.size() - 1);
  }
  return evaluationProblem(request.evaluation);
}

std::optional<std::string> firstDrawProblem(int32_t firstDraw, int32_t draws) {
  // The number of the last draw, firstDraw + draws - 1, has to fit an int32_t. The test is turned
  // round so that it does not overflow itself; with 100 draws the highest first draw is
  // 2147483548. draws must be 1 or more.
  if (firstDraw < 1 || firstDraw > std::numeric_limits<int32_t>::max() - draws + 1) {
    return "first_draw is " + std::to_string(firstDraw) + ", accepted 1 to " +
           std::to_string(std::numeric_limits<int32_t>::max() - draws + 1) + " with " + std::to_string(draws) +
           " draws";
  }
  return std::nullopt;
}

// Returns false when progress stopped the run; draws that were not run then stay empty, with
// neither values nor a problem.
bool runEnsemble(const EnsembleRequest& request, Ensemble& ensemble) {
  const SpeciesProfile base = baseProfile(request.settings);
  ensemble = emptyEnsemble(request.uncertainty, request.firstDraw);
  for (const Regulation& regulation : request.evaluation.regulations) ensemble.rowNames.push_back(regulation.name);
  {
    auto model = std::make_unique<Model>();
    Evaluation evaluation;
    // The central run uses the base profile and no recruitment deviations. It has to be complete
    // before the draws start, because checkFinite reads its values and labels from the worker
    // threads.
    evaluateDraw(request, base, nullptr, *model, evaluation);
    ensemble.columnLabels = outcomeLabels(evaluation);
    ensemble.central = valuesOf(evaluation);
    if (request.trajectoryRow >= 0) {
      ensemble.trajectoryRow = request.trajectoryRow;
      ensemble.trajectoryLabels = trajectoryColumnLabels(
          std::vector<std::string>(evaluation.classNames.begin(), evaluation.classNames.begin() + evaluation.groups));
      ensemble.trajectoryLabels.erase(ensemble.trajectoryLabels.begin());  // the year
      ensemble.centralTrajectory = keptTrajectory(request, evaluation);
    }
  }
  const auto total = static_cast<std::size_t>(request.draws);
  // All slots are made before any worker runs; growing the vector later would move draws that
  // other threads are writing to.
  ensemble.draws.assign(total, EnsembleDraw{});
  return runDraws(
      total, request.threads,
      [&](std::size_t draw, Model& model, const DrawTick& tick) {
        runDraw(request, base, ensemble, draw, model);
        // The result is not needed, since a draw is finished by now and runDraws itself looks at
        // the stop before the next one.
        tick();
      },
      [&](int64_t done) {
        return !request.progress || request.progress(static_cast<int32_t>(done), static_cast<int32_t>(total));
      });
}

// Interpolates between the two neighbouring values; sorted must be in ascending order. For 10, 20,
// 30, 40, 50 and p = 0.1 the position is 4 * 0.1 = 0.4, which gives 10 + 0.4 * 10 = 14. A single
// value is its own quantile, and no values give NaN.
double quantileOf(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return std::nan("");
  const double h = static_cast<double>(sorted.size() - 1) * p;
  const auto low = static_cast<std::size_t>(std::floor(h));
  if (low + 1 >= sorted.size()) return sorted.back();
  return sorted[low] + (h - static_cast<double>(low)) * (sorted[low + 1] - sorted[low]);
}

namespace {

// The finite values of one column of one regulation over the first `limit` draws that count.
std::vector<double> columnValues(const Ensemble& ensemble, std::size_t regulation, std::size_t column,
                                 std::size_t limit) {
  const std::size_t columns = ensemble.columnLabels.size();
  std::vector<double> values;
  std::size_t counted = 0;
  for (const EnsembleDraw& draw : ensemble.draws) {
    if (!draw.problem.empty() || draw.values.empty()) continue;
    // The limit counts draws, not values: a draw whose value here is not finite uses up one place
    // without adding to the result.
    if (counted++ == limit) break;
    const double value = draw.values[regulation * columns + column];
    if (std::isfinite(value)) values.push_back(value);
  }
  return values;
}

double meanOf(const std::vector<double>& values) {
  if (values.empty()) return std::nan("");
  double sum = 0.0;
  for (double value : values) sum += value;
  return sum / static_cast<double>(values.size());
}

}  // namespace

EnsembleSummary summarize(const Ensemble& ensemble) {
  const std::size_t columns = ensemble.columnLabels.size();
  const std::size_t regulations = ensemble.rowNames.size();
  EnsembleSummary summary;
  // Laid out by regulation, then statistic, then column. Statistic 0 is the mean and statistic q +
  // 1 the quantile q, so kStatisticNames must have one entry more than kQuantileLevels.
  summary.values.assign(regulations * kStatisticNames.size() * columns, 0.0);
  summary.counts.assign(regulations * columns, 0);
  for (std::size_t r = 0; r < regulations; ++r) {
    for (std::size_t c = 0; c < columns; ++c) {
      std::vector<double> values = columnValues(ensemble, r, c, ensemble.draws.size());
      std::sort(values.begin(), values.end());
      // The number of finite values behind the statistics, which can differ between columns of the
      // same regulation.
      summary.counts[r * columns + c] = static_cast<int32_t>(values.size());
      summary.values[(r * kStatisticNames.size()) * columns + c] = meanOf(values);
      for (std::size_t q = 0; q < kQuantileLevels.size(); ++q) {
        summary.values[(r * kStatisticNames.size() + q + 1) * columns + c] = quantileOf(values, kQuantileLevels[q]);
      }
    }
  }
  return summary;
}

std::optional<Target> parseTarget(std::string_view text, const std::vector<std::string>& columns, std::string& problem) {
  Target target;
  target.text = std::string(text);
  struct Operator {
    std::string_view symbol;
    Target::Comparison comparison;
  };
  constexpr std::array<Operator, 4> kOperators{{{">=", Target::Comparison::AtLeast},
                                                {"<=", Target::Comparison::AtMost},
                                                {">", Target::Comparison::Above},
                                                {"<", Target::Comparison::Below}}};
  std::size_t at = std::string_view::npos;
  std::size_t length = 0;
  for (const Operator& op : kOperators) {
    const std::size_t found = text.find(op.symbol);
    // The operator furthest to the left wins, and at the same place the longer one. In "B_B0 >=
    // 0.4" both ">=" and ">" are found at position 5, and ">=" is kept; otherwise "= 0.4" would be
    // left over as the threshold.
    if (found != std::string_view::npos && (at == std::string_view::npos || found < at || (found == at && op.symbol.size() > length))) {
      at = found;
      length = op.symbol.size();
      target.comparison = op.comparison;
    }
  }
  const auto trim = [](std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
  };
  if (at == std::string_view::npos) {
    problem = "the target '" + std::string(text) + "' has no comparison, accepted e.g. \"B_B0 >= 0.4\" (>=, <=, > or <)";
    return std::nullopt;
  }
  const std::string_view name = trim(text.substr(0, at));
  const std::string threshold(trim(text.substr(at + length)));
  const auto column = std::find(columns.begin(), columns.end(), name);
  if (column == columns.end()) {
    problem = "the target '" + std::string(text) + "' names '" + std::string(name) + "', which is not a result; accepted";
    for (std::size_t i = 0; i < columns.size(); ++i) problem += (i == 0 ? " " : ", ") + columns[i];
    return std::nullopt;
  }
  target.column = static_cast<int32_t>(column - columns.begin());
  char* end = nullptr;
  target.threshold = std::strtod(threshold.c_str(), &end);
  // The whole rest must be a number, so "0.4x" is refused, and so are "inf" and "nan", which
  // strtod itself would read.
  if (threshold.empty() || end != threshold.c_str() + threshold.size() || !std::isfinite(target.threshold)) {
    problem = "the target '" + std::string(text) + "' compares with '" + threshold + "', accepted a finite number";
    return std::nullopt;
  }
  return target;
}

// The share is taken of the finite values from draws without a problem, not of all draws: 3 of 4
// such values that meet the target give 0.75. Without any such value the result is NaN instead of
// 0.
std::vector<double> targetProbabilities(const Ensemble& ensemble, const Target& target) {
  std::vector<double> probabilities;
  for (std::size_t r = 0; r < ensemble.rowNames.size(); ++r) {
    const std::vector<double> values =
        columnValues(ensemble, r, static_cast<std::size_t>(target.column), ensemble.draws.size());
    int32_t met = 0;
    for (double v : values) {
      switch (target.comparison) {
        case Target::Comparison::AtLeast: met += v >= target.threshold ? 1 : 0; break;
        case Target::Comparison::AtMost: met += v <= target.threshold ? 1 : 0; break;
        case Target::Comparison::Above: met += v > target.threshold ? 1 : 0; break;
        case Target::Comparison::Below: met += v < target.threshold ? 1 : 0; break;
      }
    }
    probabilities.push_back(values.empty() ? std::nan("") : static_cast<double>(met) / static_cast<double>(values.size()));
  }
  return probabilities;
}

std::vector<double> convergence(const Ensemble& ensemble, int32_t row, int32_t column) {
  const std::size_t columns = ensemble.columnLabels.size();
  std::vector<double> values;
  for (const EnsembleDraw& draw : ensemble.draws) {
    if (!draw.problem.empty() || draw.values.empty()) continue;
    // Values that are not finite are kept here, because convergenceOf counts them in its number of
    // draws and leaves them out of the statistics itself.
    values.push_back(draw.values[static_cast<std::size_t>(row) * columns + static_cast<std::size_t>(column)]);
  }
  return convergenceOf(values);
}

// Gives five numbers for each n: n, then the mean and the 10, 50 and 90 percent quantiles of the
// first n values. For 1, NaN, 3 the second row repeats the statistics of the first with n = 2, and
// the third is 3, 2, 1.2, 2, 2.8.
std::vector<double> convergenceOf(const std::vector<double>& values) {
  std::vector<double> rows;
  std::vector<double> finite;
  for (std::size_t n = 1; n <= values.size(); ++n) {
    if (std::isfinite(values[n - 1])) finite.push_back(values[n - 1]);
    // A copy is sorted, so finite keeps the order of the draws. The mean adds up in that order,
    // while summarize adds sorted values, so the two can differ in the last bits.
    std::vector<double> sorted = finite;
    std::sort(sorted.begin(), sorted.end());
    rows.insert(rows.end(), {static_cast<double>(n), meanOf(finite), quantileOf(sorted, 0.10), quantileOf(sorted, 0.50),
                             quantileOf(sorted, 0.90)});
  }
  return rows;
}

// Works out one statistic for each position of the trajectory, numbered as in summarize: 0 is the
// mean, higher numbers the quantiles. The result is empty when no trajectory was kept or the
// number is out of range.
std::vector<double> trajectorySummary(const Ensemble& ensemble, std::size_t statistic) {
  const std::size_t size = ensemble.centralTrajectory.size();
  if (size == 0 || statistic >= kStatisticNames.size()) return {};
  std::vector<double> out(size, std::nan(""));
  std::vector<double> values;
  for (std::size_t i = 0; i < size; ++i) {
    values.clear();
    for (const EnsembleDraw& draw : ensemble.draws) {
      // The test of the length leaves out draws that were not run, whose trajectory is empty, and
      // keeps the index below inside the vector.
      if (!draw.problem.empty() || draw.trajectory.size() != size) continue;
      if (std::isfinite(draw.trajectory[i])) values.push_back(draw.trajectory[i]);
    }
    // A position without a finite value in any draw that counts keeps the NaN it was filled with.
    if (values.empty()) continue;
    std::sort(values.begin(), values.end());
    out[i] = statistic == 0 ? meanOf(values) : quantileOf(values, kQuantileLevels[statistic - 1]);
  }
  return out;
}

}  // namespace fennow
