// Random-utility model of the anglers: participation and effort, utility terms, willingness to pay
// and the lake totals of utility and welfare.
#pragma once

#include <array>
#include <cstdint>

#include "population/lake_state.h"
#include "population/species.h"
#include "sweep/sweep_controls.h"

namespace fennow {

// Participation and effort of the three groups for the year; previous holds the start of the year.
void updateParticipation(LakeState& current, int32_t year, const LakeState& previous,
                         const SweepControls& controls, double potentialEffort);

// The group's utility terms, utility and willingness to pay (groups with effort only).
void computeUtility(AnglerGroup& group, double mslLength, double uslLength, double bagInForce,
                    const SpeciesBiology& species, const SweepControls& controls);

// Hands the reference utilities over between baseline and level simulations and adds the weighted
// utility and willingness to pay of every group to tUtility and welfare.
void accumulateWelfare(LakeState& current, const SweepControls& controls,
                       std::array<double, kAnglerGroups>& baselineUtility);

}  // namespace fennow
