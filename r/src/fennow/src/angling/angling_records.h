// Records of the angler model that outlive one simulation year.
#pragma once

#include <array>

#include "core/dimensions.h"

namespace fennow {

struct AnglingRecords {
  // Reference utilities handed from a repetition's baseline simulation to its level simulations.
  std::array<double, kAnglerGroups> baselineUtility{};
  // Potential angling effort of the current simulation: licences per ha x 20 x 3.
  double potentialEffort = 0.0;
};

}  // namespace fennow
