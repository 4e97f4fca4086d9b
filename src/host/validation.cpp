// Rejections of read-back settings outside the series store and the table columns.
#include "host/validation.h"

#include <cstddef>
#include <cstdint>

namespace fennow {

std::optional<std::string> readBackSettingsProblem(const RunSettings& settings) {
  if (auto problem = outsideRange("seriesCount", settings.seriesCount, 0, kSeriesColumns)) return problem;
  for (int32_t a = 0; a < settings.seriesCount; ++a) {
    const std::string name = "seriesColumn" + std::to_string(a);
    if (auto problem = outsideRange(name, settings.seriesColumn[static_cast<std::size_t>(a)], 1, 11)) {
      return problem;
    }
  }
  return std::nullopt;
}

}  // namespace fennow
