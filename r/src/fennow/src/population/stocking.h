// Stocking of young-of-year (fry or fingerlings, with their first-year survival) and of adults.
#pragma once

#include "core/lake_state.h"
#include "population/population_records.h"
#include "core/species.h"
#include "core/management.h"

namespace fennow {

// Stocks yoyStockingLevel fish of yoyStockingLength and places the natural recruits of the year: both
// survive to the stocking length by a power law of length, then compete to the end of the first year
// and enter the age-0 records at recruitLength. Prices the fish, adds the cost to stockCostTotal and
// writes age 0 of both ledgers. A stocking length of 0 or below is not guarded: the logarithms and
// powers of it give infinities or NaN that flow into the records. With no fish stocked the mean
// weight aveWStocked is 0 / 0.
void stockYoungFish(LakeState& current, const SpeciesBiology& species, const SpeciesStocking& stocking,
                    const Management& management, StockingLedgers& ledgers,
                    const GroupValues& groupWeight, const GroupValues& relGrowth);

// Spends adultStockingLevel on adults of adultStockingAge at the price of a fish of their mean length
// (or, with adultStockingInFish, stocks that many adults per ha, priced the same way); returns the density stocked and writes the ledgers at the stocking record's adultAge.
// A mean length of 0 or below is not guarded: the price becomes 0, infinite or NaN and the number of
// fish stocked follows from it unchanged.
double stockAdultFish(LakeState& current, const SpeciesBiology& species, const SpeciesStocking& stocking,
                      const Management& management, StockingLedgers& ledgers,
                      const GroupValues& groupWeight, const GroupValues& relGrowth);

}  // namespace fennow
