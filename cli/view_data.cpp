#include "view_data.h"

#include <cmath>

namespace fennow_cli::views {

double percentDifference(double value, double reference) {
  if (std::isnan(value) || std::isnan(reference)) return std::nan("");
  if (value == reference) return 0.0;
  if (reference == 0.0) return std::nan("");
  return 100.0 * (value - reference) / std::fabs(reference);
}

ComparedVariable compareWithStatusQuo(std::string label, const LevelArray& values, int statusQuo) {
  ComparedVariable compared;
  compared.label = std::move(label);
  compared.values = values;
  const double reference = values[static_cast<std::size_t>(statusQuo)];
  for (std::size_t k = 0; k < values.size(); ++k) compared.percent[k] = percentDifference(values[k], reference);
  return compared;
}

}  // namespace fennow_cli::views
