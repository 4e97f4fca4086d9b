/*
 * Fills an angler group's parameters and returns a used group to its starting state without losing
 * them. Setup picks one class number from the management choice, copies the values that hold for
 * every class, then reads that class's column from the shared class table and the species'
 * preference rows. It writes only the class index and the parameters, so catches and effort from
 * earlier use stay until a reset.
 */
#include "angling/group_setup.h"

#include "core/angler_tables.h"

namespace fennow {

void resetGroup(AnglerGroup& group) {
  // Everything but the parameters goes back to its construction value.
  const AnglerParams params = group.params;
  // This overwrites the parameters too, hence the copy taken first. The class index lies outside
  // them and is lost until setUpGroup runs again.
  group = AnglerGroup{};
  group.params = params;
}

void setUpGroup(AnglerGroup& group, int32_t index, const SpeciesAngling& species, const Management& management) {
  const SpeciesAnglingSettings& settings = species.settings;
  const AnglerClassTable& classes = anglerClassTable();

  int32_t c = 0;
  if (!management.mixedClasses) {
    c = management.singleClass;
  } else {
    // Mixed groups skip class 0: index 0 gets class 1, index 1 gets class 2.
    c = index + 1;
  }
  group.classIndex = c;

  AnglerParams& p = group.params;
  p.selectivitySlope = species.selectivitySlope;
  p.selectivityMidFraction = species.selectivityMidFraction;
  p.catchability = species.catchability;
  p.outOfRangeKeepFraction = classes.outOfRangeKeepFraction;
  p.bagAllowance = classes.bagAllowance;
  p.releaseMortality = classes.releaseMortality;
  p.harvestScale = classes.harvestScale;
  p.countLimit = classes.countLimit;
  p.crowdingScale = classes.crowdingScale;
  p.lakeChoiceWeight = classes.lakeChoiceWeight;
  p.costDivisor = classes.costDivisor;
  p.participationSmoothing = classes.participationSmoothing;
  p.sizeDivisor = settings.sizeDivisor;
  p.trophyLength = settings.trophyLength;
  p.regulationDivisor = settings.regulationDivisor;
  p.bagDivisor = settings.bagDivisor;

  // A class outside the table (only reachable through an unchecked host setting) has no name and
  // no class coefficients; reading past the table is never done.
  if (c < 0 || c >= kAnglerClassCount) {
    // Zeros are written explicitly because the group may still hold another class's coefficients.
    // The class-independent values above remain set, and classIndex keeps the out-of-range number.
    p.className = {};
    p.siteConstant = p.alternative1Utility = p.alternative2Utility = p.extraConstant = 0.0;
    p.costCoefficient = 0.0;
    p.betaRegulation = p.betaRegulationSq = p.betaBag = p.betaTrophy = p.betaStocking = 0.0;
    p.betaWildShare = p.betaCrowding = p.betaCatch = p.betaSize = 0.0;
    return;
  }
  // One column serves the names, class table and preference rows, so all three must list the
  // classes in the same order.
  const auto col = static_cast<std::size_t>(c);
  const SpeciesPreference::Rows& rows = species.preference;
  p.className = kAnglerClassNames[col];
  p.siteConstant = classes.siteConstant[col];
  p.alternative1Utility = classes.alternative1Utility[col];
  p.alternative2Utility = classes.alternative2Utility[col];
  p.extraConstant = classes.extraConstant[col];
  p.costCoefficient = classes.costCoefficient[col];
  p.betaRegulation = rows.betaRegulation[col];
  p.betaRegulationSq = rows.betaRegulationSq[col];
  p.betaBag = rows.betaBag[col];
  p.betaTrophy = rows.betaTrophy[col];
  p.betaStocking = rows.betaStocking[col];
  p.betaWildShare = rows.betaWildShare[col];
  p.betaCrowding = rows.betaCrowding[col];
  p.betaCatch = rows.betaCatch[col];
  p.betaSize = rows.betaSize[col];
}

}  // namespace fennow
