// Stocking of young-of-year (fry or fingerlings, with their first-year survival) and of adults.
#pragma once

#include "population/lake_state.h"
#include "population/population_records.h"
#include "population/species.h"
#include "sweep/sweep_controls.h"

namespace fennow {

// Stocks yoyStockingLevel fish of yoyStockingLength and places the natural recruits of the year.
void stockYoungFish(LakeState& current, const SpeciesBiology& species, const SpeciesStocking& stocking,
                    const SweepControls& controls, StockingLedgers& ledgers,
                    const GroupValues& groupWeight, const GroupValues& relGrowth);

// Spends adultStockingLevel on adults of adultStockingAge; reports the density in adultStockedDensity.
void stockAdultFish(LakeState& current, const SpeciesBiology& species, const SpeciesStocking& stocking,
                    SweepControls& controls, StockingLedgers& ledgers,
                    const GroupValues& groupWeight, const GroupValues& relGrowth);

}  // namespace fennow
