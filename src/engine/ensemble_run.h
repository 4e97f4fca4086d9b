// Ensembles: many parameter sets drawn from an uncertainty description, each run through the same
// evaluation of regulations, lever values or a grid, with their summaries.
//
// Draw i is the same parameter set and the same recruitment deviations for every regulation (common
// random numbers): every number of a draw comes from the counter-based generator at (seed, i, stream),
// so an ensemble gives the same bits at any thread count and in any order of work.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/model.h"
#include "engine/regulation_run.h"
#include "engine/uncertainty.h"
#include "sweep/run_settings.h"

namespace fennow {

inline constexpr int32_t kDefaultDraws = 48;
inline constexpr int32_t kMaxDraws = 10000;
inline constexpr uint64_t kDefaultSeed = 1;

// The statistics of a summary: the mean, then the quantiles at these levels.
inline constexpr std::array<double, 7> kQuantileLevels{0.05, 0.10, 0.25, 0.50, 0.75, 0.90, 0.95};
inline constexpr std::array<std::string_view, 8> kStatisticNames{"mean", "q05", "q10", "q25",
                                                                 "q50",  "q75", "q90", "q95"};

struct EnsembleRequest {
  RunSettings settings;  // the lake; settings.profile (or the built-in species of the code) is drawn around
  Uncertainty uncertainty;
  uint64_t seed = kDefaultSeed;
  int32_t draws = kDefaultDraws;
  int32_t firstDraw = 1;  // runs draws firstDraw .. firstDraw + draws - 1 of the ensemble of the seed
  EvaluationRequest evaluation;  // regulations and status quo; its threads and progress are not used
  int32_t threads = 0;           // 0: one per core; the draws are spread over them
  // The regulation whose yearly trajectory every draw keeps; -1 for none.
  int32_t trajectoryRow = -1;
  // On the calling thread after each draw done; false stops the ensemble (no further draw starts).
  std::function<bool(int32_t done, int32_t total)> progress;
};

struct EnsembleDraw {
  std::vector<double> fieldValues;  // the drawn value of each uncertain field
  std::vector<double> values;       // row-major: values[r * columns + c]
  std::vector<double> trajectory;   // the kept row's years, laid out as Trajectory::values; or empty
  // Why the draw is left out of the summaries (no value within a truncation, or values that are not
  // finite where the run without uncertainty has finite ones); "" for a draw that counts.
  std::string problem;
};

// Where a row of a sweep's ensemble sits in the sweep, and the settings columns of its level in the
// run without uncertainty.
struct SweepRow {
  int32_t scenario = 0;
  int32_t repetition = 0;
  int32_t level = 0;
  std::array<double, kSettingsColumnCount> settings{};
  double axisValue = -1.0;  // the repetition's axis value, as the result tables show it
};

// The rows of an ensemble are its regulations (lever values, grid cells) or, for a sweep, its level
// simulations in plan order.
struct Ensemble {
  std::vector<std::string> fieldNames;    // the uncertain fields, "biology.growthIncrement"
  std::vector<std::string> columnLabels;  // the values of each row (outcomeLabels)
  std::vector<std::string> rowNames;      // a regulation's name; "scenario 0, repetition 1, level 3"
  std::vector<SweepRow> sweepRows;        // a sweep's rows; empty for regulations
  std::vector<double> central;            // the run without uncertainty, laid out as a draw's values
  int32_t firstDraw = 1;                  // the number of draws[0]
  std::vector<EnsembleDraw> draws;
  // With a kept trajectory: its row, its columns (without the year) and the run without uncertainty's.
  int32_t trajectoryRow = -1;
  std::vector<std::string> trajectoryLabels;
  std::vector<double> centralTrajectory;
};

// The draws of an ensemble on up to `threads` threads (0: one per core; the calling thread alone
// when one is enough), each thread with a model of its own: run(draw, model, tick) for every draw
// 0..total-1, in any order, where run calls tick() after each unit of its work (a draw, a level
// simulation) and stops early once tick() answers false. progress gets the units done so far on the
// calling thread, one at a time as they rise; false from it stops the ensemble: no further draw
// starts. Rethrows what run threw; false when stopped.
using DrawTick = std::function<bool()>;
bool runDraws(std::size_t total, int32_t threads,
              const std::function<void(std::size_t draw, Model& model, const DrawTick& tick)>& run,
              const std::function<bool(int64_t done)>& progress);
// The threads runDraws uses for `total` draws when asked for `requested` (0: one per core).
int32_t drawThreads(int32_t requested, std::size_t total);

// The generator's draw index of draws[draw] in an ensemble whose first draw is numbered firstDraw.
uint32_t drawIndex(int32_t firstDraw, std::size_t draw);
// A draw's parameter set and recruitment deviations.
struct DrawInputs {
  SpeciesProfile profile;
  std::array<double, kSimulationYears> deviations{};
  bool withDeviations = false;
  const std::array<double, kSimulationYears>* recruitmentDeviations() const {
    return withDeviations ? &deviations : nullptr;
  }
};
// The inputs of the draw with that index: false (with the draw's problem set) when no value lies
// within a truncation.
bool drawInputs(const SpeciesProfile& base, const Uncertainty& uncertainty, uint64_t seed, uint32_t index,
                DrawInputs& inputs, EnsembleDraw& out);
// The profile the draws are drawn around: the settings' profile, or the built-in species of the code.
SpeciesProfile baseProfile(const RunSettings& settings);
// An ensemble without rows or draws yet, with the uncertain fields' names.
Ensemble emptyEnsemble(const Uncertainty& uncertainty, int32_t firstDraw);
// Leaves out a draw whose value is not finite where the run without uncertainty's is, with the
// sentence naming the draw, its field values, the column and the row.
void checkFinite(const Ensemble& ensemble, std::size_t draw, EnsembleDraw& out);

// Why the request cannot run (draws outside 1..kMaxDraws, the regulations); nothing when it can.
std::optional<std::string> ensembleProblem(const EnsembleRequest& request);

// Why draws firstDraw .. firstDraw + draws - 1 cannot be numbered (past the largest draw number).
std::optional<std::string> firstDrawProblem(int32_t firstDraw, int32_t draws);

// Runs the run without uncertainty and then every draw; false when the progress callback stopped it.
bool runEnsemble(const EnsembleRequest& request, Ensemble& ensemble);

// The quantile at level p of sorted values, by linear interpolation between order statistics (the
// sample quantile of type 7, the default of R and of most statistics packages); NaN for no values.
double quantileOf(const std::vector<double>& sorted, double p);

// For each row and column: the mean and the quantiles of the draws that count (one row per row and
// statistic in kStatisticNames order: values[(r * 8 + s) * columns + c]), and how many draws had a
// finite value there (counts[r * columns + c]).
struct EnsembleSummary {
  std::vector<double> values;
  std::vector<int32_t> counts;
};
EnsembleSummary summarize(const Ensemble& ensemble);

// A target such as "B_B0 >= 0.4": a column, a comparison and a threshold.
struct Target {
  std::string text;
  int32_t column = 0;
  enum class Comparison { AtLeast, AtMost, Above, Below } comparison = Comparison::AtLeast;
  double threshold = 0.0;
};
// The target the text states over these columns; nothing, with the sentence, otherwise.
std::optional<Target> parseTarget(std::string_view text, const std::vector<std::string>& columns, std::string& problem);
// The share of the draws that count (with a finite value) meeting the target, per row.
std::vector<double> targetProbabilities(const Ensemble& ensemble, const Target& target);

// A summary as the draws accumulate: for n = 1..draws, over the first n draws that count, the mean,
// the 10, 50 and 90 % quantiles of one column of one row (rows of five: n, mean, q10, q50, q90).
std::vector<double> convergence(const Ensemble& ensemble, int32_t row, int32_t column);
// The same of one column's values of the draws that count, in draw order (a value that is not finite
// counts as a draw but is left out of the statistics).
std::vector<double> convergenceOf(const std::vector<double>& values);

// The kept trajectory's statistic s (kStatisticNames) per year and column over the draws that count,
// laid out as Trajectory::values (NaN where no draw has a finite value); empty without one.
std::vector<double> trajectorySummary(const Ensemble& ensemble, std::size_t statistic);

}  // namespace fennow
