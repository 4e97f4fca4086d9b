// Records of the fish population: the species selected for the run (working copies of the table rows),
// the lake state the year loop works on, its two snapshots and the stocking ledgers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/lake_state.h"
#include "core/species.h"
#include "core/species_profile.h"

namespace fennow {

// Per-age stocking ledgers: the cost of the year in which a year-class was stocked, and its stocked share.
struct StockingLedgers {
  std::array<double, kAges> costLedger{};
  std::array<double, kAges> shareLedger{};
};

inline constexpr int kStartOfYear = 0;
inline constexpr int kEndOfYear = 1;

struct PopulationRecords {
  // The species profile in force; every sweep start makes the working records below from it, with
  // currentSpecies.name viewing fileName, the profile's name made file-safe.
  SpeciesProfile profile = builtinProfileForRow(0);
  std::string fileName = "Pike";
  // The built-in species the profile is based on (bookkeeping of the cohorts only); -1 for none.
  int32_t speciesIndex = 0;
  SpeciesBiology currentSpecies = kSpeciesTable[0];
  SpeciesStocking currentStocking = kStockingTable[0];
  SpeciesAngling currentAngling = builtinProfileForRow(0).angling;
  LakeState current;
  std::array<LakeState, 2> snapshots;  // start of year (before angling), end of year
  LakeState previous;                  // the year loop's copy of the groups' participation at the start of the year
  StockingLedgers ledgers;
  // Multipliers of each year's recruits (index year - 1), applied from the first angling year on;
  // none without recruitment process error, and then no recruit is multiplied at all.
  const std::array<double, kSimulationYears>* recruitmentDeviations = nullptr;
};

}  // namespace fennow
