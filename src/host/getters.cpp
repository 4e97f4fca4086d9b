// Read-only answers to the host. The species facts come from the built-in table rows, never from
// the working copies of a run, so nothing a sweep changes shows here.
#include "host/getters.h"

#include <cstddef>
#include <limits>

#include "core/species.h"

namespace fennow {

namespace {

// The library's "not computed" marker for a species code that selects no table row.
constexpr double kNoRowLength = -1.0;
constexpr int32_t kNoRowInt = -1;

}  // namespace

double seriesValue(const SeriesStore& series, int32_t a, int32_t b, int32_t index) {
  // Each index is checked on its own: (0, 10, 0) must not reach the value of (1, 0, 0).
  if (a < 0 || a >= kSeriesCount || b < 0 || b >= kSeriesRoles || index < 0 || index >= kSeriesLevels) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return series.values[static_cast<std::size_t>(seriesPosition(a, b, index))];
}

double speciesLength(const RunSettings& settings, const HostRecords& host, int32_t kind) {
  // The mean length of stocked fish needs no species row.
  if (kind == 3) return host.meanLengthStocked;
  const auto row = speciesRowForCode(settings.speciesCode);
  if (!row) return kNoRowLength;
  const auto r = static_cast<std::size_t>(*row);
  switch (kind) {
    case 1:
      return kStockingTable[r].fryLength;
    case 2:
      return kStockingTable[r].fingerlingLength;
    default:
      return kSpeciesTable[r].lengthMax;
  }
}

int32_t speciesAgeMaturation(int32_t speciesCode) {
  const auto row = speciesRowForCode(speciesCode);
  if (!row) return kNoRowInt;
  return kSpeciesTable[static_cast<std::size_t>(*row)].ageMaturation;
}

int32_t speciesMaxDensity(const RunSettings& settings, int32_t kind) {
  // A kind outside 0..2 answers 0 before the species code is looked at, with or without a row.
  if (kind < 0 || kind > 2) return 0;
  const auto row = speciesRowForCode(settings.speciesCode);
  if (!row) return kNoRowInt;
  const SpeciesStocking& stocking = kStockingTable[static_cast<std::size_t>(*row)];
  const double density = kind == 0   ? stocking.fryMaxDensity
                         : kind == 1 ? stocking.fingerlingMaxDensity
                                     : stocking.adultMaxDensity;
  // Truncation toward zero: 23.5 fish per ha gives 23.
  return static_cast<int32_t>(density);
}

}  // namespace fennow
