// One complete 150-year simulation of the lake for the management set up by the sweep.
//
// The simulation reads the species working copies and the stocking record in PopulationRecords and the
// management in force (never written), and works on PopulationRecords::current, ::previous, ::snapshots
// and ::ledgers; what it reports besides the records comes back as a SimulationResult. The potential angling effort of the simulation (licences per ha x 20 x 3) reaches the
// participation step through AnglingRecords::potentialEffort, which the set-up writes; the reference
// utilities travel between a baseline and its level simulations in AnglingRecords::baselineUtility.
#pragma once

#include <cstdint>

#include "angling/angling_records.h"
#include "core/lake_state.h"
#include "population/population_records.h"
#include "core/management.h"

namespace fennow {

struct LengthGroups {
  GroupValues relGrowth{};    // relative growth rate of each length group
  GroupValues groupWeight{};  // share of a new year-class in each group (sums to 1)
};

// The 11 growth-rate classes for a species with annual increment h.
LengthGroups lengthGroupsFor(double growthIncrement);

// What a simulation reports besides the lake records.
struct SimulationResult {
  // Adults stocked per ha at the last adult stocking; 0 when no adults were stocked.
  double adultStockedDensity = 0.0;
};

// What one simulation keeps besides the records: its length groups, its initial young-of-year density,
// the first and the next year in which each kind of stocking happens, and its result so far.
struct ScenarioRun {
  LengthGroups lengthGroups;
  double initialDensityScale = 0.0;
  int32_t firstYoyYear = 0;
  int32_t firstAdultYear = 0;
  int32_t nextYoyYear = 0;
  int32_t nextAdultYear = 0;
  SimulationResult result;
  // Whether the header of every year is read at its end (by a recorder or a kept burn-in) and so
  // holds all its sums. Otherwise only the last year's does: the other years compute only the sums
  // that they read themselves, as no year reads the sums of the one before.
  bool everyYearRead = true;
};

// Set-up before year 1: potential effort, length groups, resets of the header, cohorts, angler groups
// and ledgers, size limits, the active stock-recruitment pair, the angler groups, the initial
// young-of-year after their first year of growth and the stocking years (no snapshot: the run takes both
// in its last year).
// The run takes the initial density and first stocking years of the management, except that a species
// without natural recruitment starts empty (initial density 0) and is stocked from year 1.
ScenarioRun setUpScenario(PopulationRecords& population, AnglingRecords& angling,
                          const Management& management);

// Year `year` (1..150) of the loop on population.current. The snapshots are read only after the run,
// so they are taken in the last year alone (kSimulationYears); in earlier years current is left as the
// end-of-year snapshot would hold it. Spawning and ageing work on current in place; previous keeps
// only what the participation step reads of the start of the year (the groups' participation).
void simulateYear(int32_t year, ScenarioRun& run, PopulationRecords& population,
                  AnglingRecords& angling, const Management& management);

// The seam through which the yearly trajectories are recorded: after each simulated year the
// recorder sees population.current, which then holds what the end-of-year snapshot holds in year 150
// (so a value recorded in year 150 is the value the capture reads). Whoever runs the years itself, or
// reuses years of another run, must give the recorder every year 1..150 of the level in this way.
// Without a function nothing is recorded and the simulation does exactly what it does otherwise.
struct YearRecorder {
  void (*record)(void* context, int32_t year, const LakeState& endOfYear) = nullptr;
  void* context = nullptr;
};

// What the burn-in years read besides constants: in them no group fishes and, for a species with
// natural reproduction whose stocking starts with angling, nothing is stocked.
struct BurnInKey {
  SpeciesBiology species{};
  SpeciesStocking stocking{};
  SpeciesAngling angling{};
  int32_t speciesIndex = -1;
  int32_t referenceYear = 0;
  double initialDensityScale = 0.0;
  double growthFactor = 0.0;

  bool operator==(const BurnInKey&) const = default;
};

// The lake at the end of the burn-in (the years before kFirstAnglingYear) of one simulation, and the
// header of each of its years. Every simulation of a sweep goes through the same burn-in (the levers
// and repetition axes set only size limits, bag limits and stocking, which these years do not read),
// so a sweep keeps it once and starts its other simulations in the first angling year, with the same
// results bit for bit. The angler groups are not kept: the burn-in leaves them as the set-up made them.
struct BurnIn {
  bool kept = false;
  BurnInKey key;
  LakeHeader header;
  std::array<Cohort, kCohorts> wild;
  std::array<Cohort, kCohorts> stocked;
  StockingLedgers ledgers;
  // The header at the end of each burn-in year, for the recorder of a simulation that resumes.
  std::array<LakeHeader, kFirstAnglingYear - 1> yearHeaders;
};

// Set-up and years 1..150, each year handed to the recorder. Leaves current and both snapshots at
// year 150. With a kept burn-in that matches this simulation, the simulation resumes from it in the
// first angling year; the recorder then gets the burn-in years replayed: for each, the lake with that
// year's header and the groups (the burn-in does not change them), while the cohorts stay those at
// the end of the burn-in. A recorder that reads cohorts must not be combined with a burn-in.
SimulationResult simulateScenario(PopulationRecords& population, AnglingRecords& angling,
                                  const Management& management, const YearRecorder& recorder = {},
                                  const BurnIn* burnIn = nullptr);

// The set-up and the burn-in years of the simulation of these records and management, kept in burnIn
// when the simulation has a burn-in (false otherwise, and burnIn then holds none). The records are
// left at the end of the years simulated; simulations that share the burn-in may then run on other
// threads with it, read-only.
bool keepBurnIn(BurnIn& burnIn, PopulationRecords& population, AnglingRecords& angling,
                const Management& management);

// simulateScenario that also keeps its burn-in in burnIn when it has one and burnIn holds none that
// matches.
SimulationResult simulateScenarioKeepingBurnIn(PopulationRecords& population, AnglingRecords& angling,
                                               const Management& management, BurnIn& burnIn,
                                               const YearRecorder& recorder = {});

}  // namespace fennow
