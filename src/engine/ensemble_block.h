// Blocks of an ensemble's draws as text, and the join of blocks into the ensemble of all their draws.
//
// A block holds what an ensemble run leaves (the regulations, the run without uncertainty, every
// draw's field values, values and the sentence of a draw left out), every number in the shortest
// text that reads back as the same double. Joining blocks of consecutive draws gives the draws in the
// order one run of them all has, so the summaries, targets and convergence computed from the join
// are those of that run bit for bit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_state.h"
#include "engine/uncertainty.h"

namespace fennow {

// The tables of the results (draws, central, summary) from their ensemble, names and status quo.
void buildEnsembleTables(EnsembleResults& results);

// The lines of a block that name the ensemble its draws are of: the seed and the uncertainty.
std::string ensembleOrigin(uint64_t seed, const Uncertainty& uncertainty);

// The block text of an ensemble's results.
std::string blockText(const EnsembleResults& results);

// What a join must find: the seed, the first draw and the number of draws (0: any).
struct BlockExpectation {
  std::optional<uint64_t> seed;
  int32_t firstDraw = 0;
  int32_t draws = 0;
};

// The ensemble, names, status quo and origin of the blocks' draws joined (the tables are left to
// buildEnsembleTables). The blocks may come in any order but must be of one ensemble and hold
// consecutive draws, each draw once; otherwise the sentence saying which block (by its name in
// names, one per text) does not fit.
std::optional<std::string> joinBlocks(const std::vector<std::string_view>& texts, const std::vector<std::string>& names,
                                      const BlockExpectation& expected, EnsembleResults& results);

}  // namespace fennow
