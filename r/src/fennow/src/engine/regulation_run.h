// The evaluation of regulations: a status quo and a list of regulations (named ones, a lever's values
// or a grid's cells), each a 150-year simulation of the lake of the run settings, sharing one burn-in.
// Willingness to pay and welfare are measured against the status quo as a sweep measures its levels
// against the baseline: the status quo is simulated first as the baseline, then every regulation (the
// status quo among them, when listed) as a level.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/model.h"
#include "output/catalogue.h"
#include "output/trajectory.h"
#include "sweep/regulation.h"

namespace fennow {

// How far a simulation takes the stock from the same lake without anglers. The unfished reference is
// the lake at the end of the burn-in where it reproduces naturally (the burn-in is the lake without
// anglers, and stocking starts with angling), and otherwise the year 150 of the same stocking without
// anglers. Egg production is the eggs that the lake as it stands at the end of a year spawns at the
// start of the next.
struct ReferenceIndicators {
  double unfishedBiomass = 0.0;  // B0, kg per ha
  double unfishedEggs = 0.0;     // E0, eggs per ha
  double biomass = 0.0;          // B in year 150, kg per ha
  double eggs = 0.0;             // E in year 150, eggs per ha
  double biomassRatio = 0.0;     // B / B0
  double eggRatio = 0.0;         // E / E0
};

// The indicators' labels and words, in the order of ReferenceIndicators.
struct IndicatorColumn {
  std::string_view label;
  std::string_view words;
  std::string_view unit;
};
inline constexpr int kIndicatorCount = 6;
inline constexpr std::array<IndicatorColumn, kIndicatorCount> kIndicatorColumns{{
    {"B0", "biomass of the unfished lake", "kg per ha"},
    {"E0", "egg production of the unfished lake", "eggs per ha"},
    {"B", "biomass in year 150", "kg per ha"},
    {"E", "egg production in year 150", "eggs per ha"},
    {"B_B0", "biomass as a share of the unfished biomass (B/B0)", "share"},
    {"E_E0", "egg production as a share of the unfished egg production (like the spawning-potential ratio)",
     "share"},
}};
std::array<double, kIndicatorCount> indicatorValues(const ReferenceIndicators& indicators);

// The eggs that the lake at the end of a year spawns at the start of the next (eggs per ha).
double eggProduction(const LakeState& endOfYear, const SpeciesBiology& species, int32_t referenceYear);

// The year-150 results of one regulation.
struct RegulationOutcome {
  // The columns a final output table prints before its values, for the management in force.
  std::array<double, kSettingsColumnCount> settings{};
  std::array<double, kLakeVariableCount> lake{};
  std::array<std::array<double, kAnglerVariableCount>, kAnglerGroups> angler{};
  ReferenceIndicators indicators;
  Trajectory trajectory;  // with trajectories only
};

// What to evaluate.
struct EvaluationRequest {
  Regulation statusQuo;
  std::vector<Regulation> regulations;
  bool trajectories = false;
  int32_t threads = 0;  // 0: one per core
  // Multipliers of the recruits of each angling year (an ensemble draw's process error); none: none.
  const std::array<double, kSimulationYears>* recruitmentDeviations = nullptr;
  // On the calling thread after each simulation done, with the regulations done and in all; false
  // stops the evaluation (no further simulation starts).
  std::function<bool(int32_t done, int32_t total)> progress;
};

struct Evaluation {
  std::vector<Regulation> regulations;
  int32_t groups = 1;  // angler groups in use
  std::array<std::string, kAnglerGroups> classNames;
  std::vector<RegulationOutcome> outcomes;  // one per regulation, in their order
};

// The labels of an outcome's values: every output variable, the per-class ones once per angler group
// in use with the class name appended ("WTPGeneric"), then the reference indicators.
std::vector<std::string> outcomeLabels(const Evaluation& evaluation);
// The values of one outcome in the order of outcomeLabels.
void appendOutcomeValues(const RegulationOutcome& outcome, int32_t groups, std::vector<double>& values);

// The settings columns of a final output table for a simulation under this management.
std::array<double, kSettingsColumnCount> settingsColumns(const Management& management, const SpeciesBiology& species,
                                                         double adultStockedDensity);

// Why these regulations cannot be evaluated (the status quo first, then the list); nothing when they can.
std::optional<std::string> evaluationProblem(const EvaluationRequest& request);

// The reference indicators of a sweep's level simulations, taken as each level is captured.
class SweepIndicators {
 public:
  SweepIndicators();
  ~SweepIndicators();
  SweepIndicators(const SweepIndicators&) = delete;
  SweepIndicators& operator=(const SweepIndicators&) = delete;
  // The level just captured: the model holds the management and species it ran with and the sweep's
  // burn-in; endOfYear is its last year. A lake without natural reproduction is simulated once more
  // for each stocking without anglers (kept for the levels that stock the same).
  ReferenceIndicators level(const Model& model, const LakeState& endOfYear);
  // The same for a level that ran with this management, species and stocking (a plan's entry).
  ReferenceIndicators level(const Model& model, const Management& management, const SpeciesBiology& species,
                            const SpeciesStocking& stocking, const LakeState& endOfYear);

 private:
  struct Unfished {
    Management stocking;
    std::pair<double, double> stock;
  };
  std::vector<Unfished> unfished_;
  std::unique_ptr<PopulationRecords> population_;
  AnglingRecords angling_;
};

// Evaluates the request on model.settings (already checked), sharing model.burnIn; false when the
// progress callback stopped it. The regulations must have passed evaluationProblem.
bool evaluateRegulations(Model& model, const EvaluationRequest& request, Evaluation& evaluation);

}  // namespace fennow
