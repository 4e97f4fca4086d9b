// Small lakes for the population tests. States are large: always on the heap.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "core/exact_math.h"
#include "core/lake_state.h"
#include "core/species.h"

namespace fennow::testing {

// A constructed lake whose records of ages 0..maxAge are empty, immature year-classes of the species
// (N, B, L2 and egg values 0, length and weight 0); records above maxAge stay not-set.
inline std::unique_ptr<LakeState> emptyLake(const SpeciesBiology& species, int32_t speciesIndex) {
  auto lake = std::make_unique<LakeState>();
  construct(*lake);
  for (int32_t a = 0; a <= species.maxAge; ++a) {
    for (int g = 0; g < kLengthGroups; ++g) {
      for (int32_t origin = 0; origin < 2; ++origin) {
        Cohort& c = origin == 0 ? lake->wild[cohortIndex(a, g)] : lake->stocked[cohortIndex(a, g)];
        c = Cohort{speciesIndex, origin, a, g, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0};
      }
    }
  }
  return lake;
}

// Puts n fish of the given length into a record, with weight, B and L2 consistent.
inline void setFish(Cohort& c, double length, double n, const SpeciesBiology& species) {
  c.length = length;
  c.weight = species.weightA * fennow::math::pow(length, species.weightB);
  c.N = n;
  c.B = c.N * c.weight / 1000.0;
  c.L2 = c.length * c.N * c.length;
}

// Relative growth 0.7 .. 1.3 and a year-class split with empty extreme groups (so that placing
// fish into a group with no share can be seen).
inline GroupValues testRelGrowth() {
  GroupValues r{};
  for (int i = 0; i < kLengthGroups; ++i) r[i] = 1.0 + (i - 5) * 0.06;
  return r;
}
inline constexpr GroupValues kTestGroupWeight{0.0, 0.05, 0.1, 0.1, 0.15, 0.2, 0.15, 0.1, 0.1, 0.05, 0.0};

}  // namespace fennow::testing
