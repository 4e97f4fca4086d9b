// Random-utility model of the anglers: participation and effort, utility terms, willingness to pay
// and the lake totals of utility and welfare.
#pragma once

#include <array>
#include <cstdint>

#include "core/lake_state.h"
#include "core/species.h"
#include "core/management.h"

namespace fennow {

// Participation and effort of the three groups for the year, with effortGroup and effortTotal;
// previous holds the start of the year, whose participation is last year's unsmoothed value.
void updateParticipation(LakeState& current, int32_t year, const LakeState& previous,
                         const Management& management, double potentialEffort);

// The group's utility terms, utility and willingness to pay. The effort check lives here: a group
// whose effort is not positive is left exactly as it is, so callers may call it for every group.
void computeUtility(AnglerGroup& group, double mslLength, double uslLength, double bagInForce,
                    const SpeciesBiology& species, const Management& management);

// Hands the reference utilities over between baseline and level simulations and adds the weighted
// utility and willingness to pay of every group to tUtility and welfare. The caller sets both sums to
// 0 before the year's first call; this only adds.
void accumulateWelfare(LakeState& current, const Management& management,
                       std::array<double, kAnglerGroups>& baselineUtility);

}  // namespace fennow
