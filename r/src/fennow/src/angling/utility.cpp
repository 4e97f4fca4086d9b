/*
 * Turns what the anglers experienced into how much they fish next, and into a measure of what the
 * fishery is worth to them. computeUtility reduces a group's catch statistics and the rules in
 * force to one utility, which the next updateParticipation converts into a participation
 * probability and an effort. accumulateWelfare then weights each group by its licences and adds it
 * to the lake totals, so it has to follow computeUtility. Baseline and level simulations are
 * linked only through the reference utilities in baselineUtility.
 */
#include "angling/utility.h"

#include <algorithm>
#include <cmath>

#include "core/exact_math.h"

namespace fennow {

void updateParticipation(LakeState& current, int32_t year, const LakeState& previous,
                         const Management& management, double potentialEffort) {
  LakeHeader& header = current.header;
  header.effortTotal = 0.0;
  for (int g = 0; g < kAnglerGroups; ++g) {
    AnglerGroup& group = current.groups[g];
    const AnglerParams& params = group.params;
    const double share = management.groupShares[g];
    if (year < kFirstAnglingYear || management.lakeLicenceDensity <= 0.0) {
      group.participation = 0.0;
      group.effort = 0.0;
    } else if (year == kFirstAnglingYear) {
      // No utility exists yet: every group starts at even odds.
      group.participation = 0.5;
      group.effort = share * (potentialEffort * 0.5);
    } else {
      // The guard on pot below gives a group with no share a participation of 0. With the Generic
      // coefficients and U = 0, P = 1 / (1.279 + 1.544 + 3) = 0.17; the weight of 3 on exp(U)
      // keeps P below 1/3 however high U rises.
      const double pot = share * potentialEffort;
      const double U = group.utility;
      const double P =
          pot > 0.0 ? math::exp(U) / (math::exp(params.alternative2Utility) +
                                     (math::exp(params.alternative1Utility) + params.lakeChoiceWeight * math::exp(U)))
                    : 0.0;
      group.participation = P;
      // Effort follows last year's unsmoothed participation with the smoothing weight.
      const double effective =
          year == kFirstAnglingYear + 1 ? P
                      : params.participationSmoothing * previous.groups[g].participation +
                            (1.0 - params.participationSmoothing) * P;
      // With a smoothing weight of 0.5, last year's 0.2 and a new P of 0.3 give 0.25 of pot. The
      // second angling year uses P alone, because the participation before it is the fixed 0.5 and
      // not the result of a utility.
      group.effort = effective * pot;
    }
    // The angling step takes the efforts from effortGroup, so this copy must be made before it
    // runs.
    header.effortGroup[g] = group.effort;
    header.effortTotal += group.effort;
  }
}

void computeUtility(AnglerGroup& group, double mslLength, double uslLength, double bagInForce,
                    const SpeciesBiology& species, const Management& management) {
  // A group that did not fish this year keeps the utility of the last year it did.
  if (!(group.effort > 0.0)) return;
  const AnglerParams& params = group.params;

  const double crowdingAttribute = group.crowding * params.crowdingScale * 0.5;
  const double catchAttribute = math::log10(group.catchPerDay);
  const double sizeAttribute = math::log10(group.meanLength / params.sizeDivisor);
  const double trophyAttribute = group.trophyCatch * params.trophyLength;
  // The length range the size limits protect, in metres when the divisor is 100.
  const double R =
      (species.lengthMax + mslLength - std::min(uslLength, species.lengthMax)) / params.regulationDivisor;
  const double bagAttribute = bagInForce / params.bagDivisor;
  const double costAttribute = management.licenceCost / params.costDivisor;
  const bool stocking = management.yoyStockingLevel > 0.0 || management.adultStockingLevel > 0.0;

  group.termCrowding = params.betaCrowding * crowdingAttribute;
  group.termCatch = params.betaCatch * catchAttribute;
  group.termSize = params.betaSize * sizeAttribute;
  group.termTrophy = params.betaTrophy * trophyAttribute;
  // With lengthMax 100, limits of 50 and 80 and a divisor of 100, R = (100 + 50 - 80) / 100 = 0.7.
  // An upper limit at or above lengthMax protects nothing, leaving R = 0.5.
  group.termRegulation = params.betaRegulationSq * (R * R) + params.betaRegulation * R;
  group.termBag = params.betaBag * bagAttribute;
  group.termCost = params.costCoefficient * costAttribute;
  group.termWildShare = group.wildShare * params.betaWildShare;
  // Stocking every second year counts half of betaStocking; the interval must not be 0 when a
  // stocking level is positive.
  group.termStocking = stocking ? params.betaStocking / static_cast<double>(management.stockingInterval) : 0.0;
  group.termExtraConstant = params.extraConstant;

  if (management.excludeStocked) {
    // The catch counts as all wild and stocking is not valued.
    group.termStocking = 0.0;
    group.termWildShare = params.betaWildShare;
  }

  // Without reproduction and without stocking the lake holds no fish: the logarithms of the empty
  // catch are replaced by the floor log10(0.00001) = -5.
  const bool noStocking = (!management.stockYoy && !management.stockAdults) ||
                          (management.stockYoy && management.yoyStockingLevel == 0.0) ||
                          (management.stockAdults && management.adultStockingLevel == 0.0);
  // Must stay ahead of the sum below, since log10 of a zero catch is minus infinity and would
  // carry into the utility.
  if (!species.naturalRecruitment && noStocking) {
    group.termCatch = -5.0 * params.betaCatch;
    group.termSize = -5.0 * params.betaSize;
  }

  group.utility = params.siteConstant + group.termCrowding + group.termCatch + group.termSize +
                  group.termTrophy + group.termRegulation + group.termBag + group.termCost +
                  group.termExtraConstant + group.termWildShare + group.termStocking;

  if (management.baselineRun) {
    group.willingnessToPay = 0.0;
    group.referenceUtility = group.utility;
  } else {
    // costCoefficient is negative in the class table, so a utility above the reference gives a
    // positive value, in units of costDivisor. With -0.5212, a gain of 0.5212 gives 1.
    group.willingnessToPay = (group.referenceUtility - group.utility) / params.costCoefficient;
  }
}

void accumulateWelfare(LakeState& current, const Management& management,
                       std::array<double, kAnglerGroups>& baselineUtility) {
  LakeHeader& header = current.header;
  for (int g = 0; g < kAnglerGroups; ++g) {
    AnglerGroup& group = current.groups[g];
    // Each baseline call overwrites the slot, so level simulations receive the values of the last
    // one.
    if (management.baselineRun) {
      baselineUtility[g] = group.referenceUtility;
    } else {
      group.referenceUtility = baselineUtility[g];
    }
    // A group that computeUtility skipped still adds its kept utility, unless its share or the
    // licence density is 0.
    const double w = management.groupShares[g] * management.lakeLicenceDensity;
    group.weightedUtility = w * group.utility;
    group.weightedWillingnessToPay = w * group.willingnessToPay;
    header.tUtility += group.weightedUtility;
    header.welfare += group.weightedWillingnessToPay;
  }
}

}  // namespace fennow
