// Ensembles: the draws of an uncertainty description through an evaluation of regulations, with
// common random numbers, the same bits at any thread count, and summaries of the draws that count.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ensemble_run.h"
#include "engine/model.h"
#include "engine/regulation_run.h"
#include "engine/uncertainty.h"
#include "sweep/regulation.h"

namespace fennow {
namespace {

// Both the profile that descriptions are read against and the settings of the runs use this code;
// if they differed, a description would be checked against another species than the one simulated.
constexpr int32_t kPike = 5;

// Comparing bits is stricter than comparing doubles: 0.0 and -0.0 count as different, while two
// NaNs with the same bits count as equal.
std::vector<uint64_t> bitsOf(const std::vector<double>& values) {
  std::vector<uint64_t> bits;
  for (double v : values) bits.push_back(std::bit_cast<uint64_t>(v));
  return bits;
}

// Only the listed fields are set; the others keep what a default Regulation holds.
Regulation regulation(std::string name, std::initializer_list<std::pair<int, double>> fields) {
  Regulation r;
  r.name = std::move(name);
  for (const auto& [field, value] : fields) r.values[static_cast<std::size_t>(field)] = value;
  return r;
}

// The order matters to the callers: the first entry becomes the status quo, and the thread test
// picks entries 0 and 2 by position.
std::vector<Regulation> threeRegulations() {
  return {regulation("today", {{kFieldMinSize, 45.0}, {kFieldBag, 3.0}}),
          regulation("slot", {{kFieldMinSize, 50.0}, {kFieldMaxSize, 80.0}}),
          regulation("fingerlings", {{kFieldMinSize, 60.0}, {kFieldFingerlings, 100.0}})};
}

// A description that cannot be read fails the test here, and the empty Uncertainty returned
// instead lets the caller go on without dereferencing an empty optional.
Uncertainty uncertaintyOf(const std::string& json) {
  std::string problem;
  const std::optional<Uncertainty> uncertainty = readUncertainty(json, *builtinProfile(kPike), problem);
  EXPECT_TRUE(uncertainty) << problem;
  return uncertainty.value_or(Uncertainty{});
}

// The status quo is copied from the front of the list after the list has been moved into the
// request, so regulations must hold at least one entry. The whole request is checked last, once
// each field is set.
EnsembleRequest request(const std::string& json, int32_t draws, std::vector<Regulation> regulations,
                        int32_t threads = 1) {
  EnsembleRequest r;
  r.settings.speciesCode = kPike;
  r.uncertainty = uncertaintyOf(json);
  r.seed = 7;
  r.draws = draws;
  r.evaluation.regulations = std::move(regulations);
  r.evaluation.statusQuo = r.evaluation.regulations.front();
  r.threads = threads;
  EXPECT_EQ(ensembleProblem(r), std::nullopt);
  return r;
}

Ensemble run(const EnsembleRequest& r) {
  Ensemble ensemble;
  EXPECT_TRUE(runEnsemble(r, ensemble));
  return ensemble;
}

constexpr const char* kSpread =
    R"({"biology.growthIncrement": {"dist": "lognormal", "cv": 0.1},
        "angling.catchability": {"dist": "uniform", "lower": 0.0005, "upper": 0.002},
        "recruitment": {"sd": 0.4, "autocorrelation": 0.5}})";

// The expected row is built without the ensemble code: evaluateRegulations gives one outcome per
// regulation, and appendOutcomeValues lays them end to end in the order of the list, which is the
// layout of a draw's values.
TEST(Ensemble, OneDrawWithoutSpreadGivesTheDeterministicEvaluationBitForBit) {
  // The deterministic evaluation of the same regulations.
  auto model = std::make_unique<Model>();
  model->settings.speciesCode = kPike;
  EvaluationRequest deterministic;
  deterministic.regulations = threeRegulations();
  deterministic.statusQuo = deterministic.regulations.front();
  deterministic.threads = 1;
  Evaluation evaluation;
  ASSERT_TRUE(evaluateRegulations(*model, deterministic, evaluation));
  std::vector<double> expected;
  for (const RegulationOutcome& outcome : evaluation.outcomes) appendOutcomeValues(outcome, evaluation.groups, expected);

  // The second description names distributions but gives them zero spread. With sd 0 the
  // autocorrelation of 0.3 has nothing to carry from year to year, so the result must equal that
  // of the empty description.
  for (const char* json : {"{}", R"({"biology.growthIncrement": {"dist": "normal", "cv": 0},
                                    "recruitment": {"sd": 0, "autocorrelation": 0.3}})"}) {
    SCOPED_TRACE(json);
    const Ensemble ensemble = run(request(json, 1, threeRegulations()));
    ASSERT_EQ(ensemble.draws.size(), 1u);
    EXPECT_EQ(ensemble.draws[0].problem, "");
    EXPECT_EQ(bitsOf(ensemble.draws[0].values), bitsOf(expected));
    // The central run must agree as well, since without spread it and the single draw describe the
    // same lake.
    EXPECT_EQ(bitsOf(ensemble.central), bitsOf(expected));
  }
}

// Three runs share seed and description and differ in thread count; the third also has a shorter
// list of regulations. Equal bits show that a draw depends neither on scheduling nor on how many
// regulations are evaluated beside it.
TEST(Ensemble, GivesTheSameBitsAtAnyThreadCountAndKeepsEachDrawAcrossRegulations) {
  const Ensemble one = run(request(kSpread, 6, threeRegulations(), 1));
  const Ensemble four = run(request(kSpread, 6, threeRegulations(), 4));
  // Common random numbers: the same draw of the last regulation alone, in a list of its own.
  const Ensemble alone = run(request(kSpread, 6, {threeRegulations()[0], threeRegulations()[2]}, 3));
  const std::size_t columns = one.columnLabels.size();
  for (std::size_t d = 0; d < 6; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(bitsOf(one.draws[d].values), bitsOf(four.draws[d].values));
    EXPECT_EQ(bitsOf(one.draws[d].fieldValues), bitsOf(alone.draws[d].fieldValues));
    // A draw's values hold one block of columns per regulation. The last regulation is the third
    // block here, starting at 2 x columns, and the second block in the shorter list, starting at 1
    // x columns.
    const std::vector<double> last(one.draws[d].values.begin() + 2 * static_cast<std::ptrdiff_t>(columns),
                                   one.draws[d].values.end());
    const std::vector<double> lastAlone(alone.draws[d].values.begin() + static_cast<std::ptrdiff_t>(columns),
                                        alone.draws[d].values.end());
    EXPECT_EQ(bitsOf(last), bitsOf(lastAlone));
    // Neighbouring draws must differ, or an ensemble repeating one draw would pass the equalities
    // above.
    if (d > 0) {
      EXPECT_NE(one.draws[d].fieldValues, one.draws[d - 1].fieldValues);
      EXPECT_NE(one.draws[d].values, one.draws[d - 1].values);
    }
  }
}

TEST(Ensemble, SummariesAndTargetsCountTheDrawsThatCount) {
  const Ensemble ensemble = run(request(kSpread, 12, threeRegulations(), 0));
  const EnsembleSummary summary = summarize(ensemble);
  const std::size_t columns = ensemble.columnLabels.size();
  std::string problem;
  const std::optional<Target> target = parseTarget("B_B0 >= 0.4", ensemble.columnLabels, problem);
  ASSERT_TRUE(target) << problem;
  const std::vector<double> probabilities = targetProbabilities(ensemble, *target);
  for (std::size_t r = 0; r < 3; ++r) {
    // The column of the target is the same within each regulation's block, so regulation r has its
    // value at r x columns + c.
    const auto c = static_cast<std::size_t>(target->column);
    std::vector<double> values;
    int met = 0;
    for (const EnsembleDraw& draw : ensemble.draws) {
      values.push_back(draw.values[r * columns + c]);
      met += draw.values[r * columns + c] >= 0.4 ? 1 : 0;
    }
    std::sort(values.begin(), values.end());
    EXPECT_EQ(summary.counts[r * columns + c], 12);
    // The summary keeps eight rows per regulation and the fifth, index 4, is the median. With 12
    // sorted draws it lies at 0.5 x 11 = 5.5, halfway between values[5] and values[6]. The
    // comparison is exact, so the interpolation has to be written in this form: a rearranged
    // formula could round differently.
    EXPECT_EQ(summary.values[(r * 8 + 4) * columns + c], values[5] + 0.5 * (values[6] - values[5]));
    EXPECT_EQ(probabilities[r], met / 12.0);
  }
  const std::vector<double> rows = convergence(ensemble, 0, target->column);
  // Convergence gives one row of five numbers per draw, the first being the number of draws so
  // far. The last row covers all 12 draws, so its fourth number, at size - 2, must equal the
  // median in the summary.
  ASSERT_EQ(rows.size(), 12u * 5u);
  EXPECT_EQ(rows[0], 1.0);
  EXPECT_EQ(rows[rows.size() - 5], 12.0);
  EXPECT_EQ(rows[rows.size() - 2], summary.values[(0 * 8 + 4) * columns + static_cast<std::size_t>(target->column)]);
}

TEST(Quantile, InterpolatesBetweenOrderStatistics) {
  const std::vector<double> sorted{1.0, 2.0, 4.0, 8.0};
  EXPECT_EQ(quantileOf(sorted, 0.0), 1.0);
  EXPECT_EQ(quantileOf(sorted, 0.5), 3.0);
  EXPECT_EQ(quantileOf(sorted, 1.0), 8.0);
  // The position is p x (n - 1): 0.9 x 3 = 2.7 lies 0.7 of the way from 4 to 8, which is 6.8. The
  // fraction is not exact in binary, hence the tolerant comparison, while 0.5 x 3 = 1.5 gives 3
  // exactly.
  EXPECT_DOUBLE_EQ(quantileOf(sorted, 0.9), 4.0 + 0.7 * 4.0);
  EXPECT_TRUE(std::isnan(quantileOf({}, 0.5)));
}

TEST(Uncertainty, ABrokenDescriptionGetsASentenceNamingTheField) {
  struct Case {
    const char* json;
    const char* expected;
  };
  // Each expected text is only the telling part of the sentence, so the wording around it can
  // change without touching these cases.
  for (const Case& c : {
           Case{R"({"biology.growthIncrment": {"dist": "normal", "cv": 0.1}})", "did you mean 'biology.growthIncrement'"},
           Case{R"({"biology.maxAge": {"dist": "normal", "cv": 0.1}})", "uncertainty.biology.maxAge is a whole number"},
           Case{R"({"biology.growthIncrement": {"dist": "gamma", "cv": 0.1}})", "uncertainty.biology.growthIncrement.dist"},
           Case{R"({"biology.growthIncrement": {"dist": "normal"}})", "uncertainty.biology.growthIncrement needs cv"},
           Case{R"({"biology.growthIncrement": {"dist": "normal", "cv": -1}})", "uncertainty.biology.growthIncrement.cv is -1"},
           Case{R"({"biology.growthIncrement": {"dist": "uniform", "lower": 3}})", "needs both lower and upper"},
           Case{R"({"biology.growthIncrement": {"dist": "uniform", "lower": 30, "upper": 20}})", ".upper is 20"},
           Case{R"({"biology.growthIncrement": {"dist": "normal", "cv": 0.1, "sd": 2}})", "has 'sd', accepted"},
           Case{R"({"angling.catchability": {"dist": "lognormal", "cv": 0.1, "lower": -1}})", "uncertainty.angling.catchability.lower is -1"},
           Case{R"({"recruitment": {"sd": 0.3, "autocorrelation": 1}})", "uncertainty.recruitment.autocorrelation is 1"},
           Case{R"({"recruitment": {"sd": -0.3}})", "uncertainty.recruitment.sd is -0.3"},
           Case{R"([1, 2])", "accepted an object"},
           Case{R"({"biology.growthIncrement": )", "not JSON"},
       }) {
    SCOPED_TRACE(c.json);
    std::string problem;
    EXPECT_FALSE(readUncertainty(c.json, *builtinProfile(kPike), problem));
    EXPECT_NE(problem.find(c.expected), std::string::npos) << problem;
  }
}

TEST(RecruitmentDeviations, HaveMeanOneAndTheGivenAutocorrelationFromTheFirstAnglingYear) {
  Uncertainty uncertainty;
  // An sd of 0.5 gives a variance of 0.25. The mean of exp(e) would be exp(0.125), so the
  // deviations are exp(e - 0.125) to average one, and the 0.125 added below undoes that shift.
  uncertainty.recruitmentSd = 0.5;
  uncertainty.recruitmentAutocorrelation = 0.6;
  double sum = 0.0, lagged = 0.0, squares = 0.0, logSum = 0.0;
  int n = 0, pairs = 0;
  for (uint32_t draw = 0; draw < 400; ++draw) {
    const auto deviations = recruitmentDeviations(uncertainty, 3, draw);
    for (int32_t year = 1; year < kFirstAnglingYear; ++year) ASSERT_EQ(deviations[static_cast<std::size_t>(year - 1)], 1.0);
    // Each draw is a series of its own, so the lag starts afresh and the first angling year adds
    // no pair; pairs ends up 400 smaller than n.
    double previous = 0.0;
    for (int32_t year = kFirstAnglingYear; year <= kSimulationYears; ++year) {
      const double d = deviations[static_cast<std::size_t>(year - 1)];
      const double e = std::log(d) + 0.125;  // back to the AR(1) deviation
      sum += d;
      logSum += e;
      squares += e * e;
      if (year > kFirstAnglingYear) {
        lagged += e * previous;
        ++pairs;
      }
      previous = e;
      ++n;
    }
  }
  EXPECT_NEAR(sum / n, 1.0, 0.03);
  EXPECT_NEAR(squares / n, 0.25, 0.02);
  // The mean product of neighbouring years estimates the covariance, and dividing by the variance
  // 0.25 turns it into the autocorrelation. The tolerances leave room for sampling error over 400
  // draws.
  EXPECT_NEAR(lagged / pairs / 0.25, 0.6, 0.05);
}

}  // namespace
}  // namespace fennow
