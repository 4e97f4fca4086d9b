// Read-only answers to the host: the result series and facts about the selected species.
#pragma once

#include <cstdint>

#include "host/host_records.h"
#include "sweep/run_settings.h"

namespace fennow {

// NaN for any index outside the store.
double seriesValue(const SeriesStore& series, int32_t a, int32_t b, int32_t index);
// -1.0 for a species code without a table row (kind 3 answers for every code).
double speciesLength(const RunSettings& settings, const HostRecords& host, int32_t kind);
// -1 for a species code without a table row.
int32_t speciesAgeMaturation(int32_t speciesCode);
// -1 for a species code without a table row (kinds 0..2); 0 for other kinds.
int32_t speciesMaxDensity(const RunSettings& settings, int32_t kind);

}  // namespace fennow
