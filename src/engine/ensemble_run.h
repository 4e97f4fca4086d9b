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
  // On the calling thread after each draw done; false stops the ensemble (no further draw starts).
  std::function<bool(int32_t done, int32_t total)> progress;
};

struct EnsembleDraw {
  std::vector<double> fieldValues;  // the drawn value of each uncertain field
  std::vector<double> values;       // regulation-major: values[r * columns + c]
  // Why the draw is left out of the summaries (no value within a truncation, or values that are not
  // finite where the run without uncertainty has finite ones); "" for a draw that counts.
  std::string problem;
};

struct Ensemble {
  std::vector<std::string> fieldNames;    // the uncertain fields, "biology.growthIncrement"
  std::vector<std::string> columnLabels;  // the values of each regulation (outcomeLabels)
  std::vector<Regulation> regulations;
  std::vector<double> central;            // the run without uncertainty, laid out as a draw's values
  int32_t firstDraw = 1;                  // the number of draws[0]
  std::vector<EnsembleDraw> draws;
};

// Why the request cannot run (draws outside 1..kMaxDraws, the regulations); nothing when it can.
std::optional<std::string> ensembleProblem(const EnsembleRequest& request);

// Why draws firstDraw .. firstDraw + draws - 1 cannot be numbered (past the largest draw number).
std::optional<std::string> firstDrawProblem(int32_t firstDraw, int32_t draws);

// Runs the run without uncertainty and then every draw; false when the progress callback stopped it.
bool runEnsemble(const EnsembleRequest& request, Ensemble& ensemble);

// The quantile at level p of sorted values, by linear interpolation between order statistics (the
// sample quantile of type 7, the default of R and of most statistics packages); NaN for no values.
double quantileOf(const std::vector<double>& sorted, double p);

// For each regulation and column: the mean and the quantiles of the draws that count (one row per
// regulation and statistic in kStatisticNames order: values[(r * 8 + s) * columns + c]), and how many
// draws had a finite value there (counts[r * columns + c]).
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
// The share of the draws that count (with a finite value) meeting the target, per regulation.
std::vector<double> targetProbabilities(const Ensemble& ensemble, const Target& target);

// A summary as the draws accumulate: for n = 1..draws, over the first n draws that count, the mean,
// the 10, 50 and 90 % quantiles of one column of one regulation (rows of five: n, mean, q10, q50, q90).
std::vector<double> convergence(const Ensemble& ensemble, int32_t regulation, int32_t column);

}  // namespace fennow
