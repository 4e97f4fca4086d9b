/*
 * Takes a lake's wild and stocked cohort arrays through the opening steps of a year: eggs, ageing,
 * recruits and their placement at age 0. The steps share the records and the header, so their
 * order matters. spawn writes egg values into the records before age moves them up one age, eggs
 * included. recruit then reads the egg sums spawn left in the header, and placeRecruits spreads
 * the resulting recruits over the records age has emptied. clearFecundity comes after ageing,
 * which is why it looks for each egg value one age higher than spawn wrote it.
 */
#include "population/ageing.h"

#include <cmath>

#include "core/exact_math.h"

namespace fennow {

namespace {

// An empty year-class at age 0; the growth values are recomputed before they are read.
void emptyYearClass(Cohort& c, int32_t speciesIndex, int32_t origin, int32_t group) {
  // Every record keeps its identity even while empty: origin is 0 in the wild array and 1 in the
  // stocked one, as age passes them.
  c.speciesIndex = speciesIndex;
  c.origin = origin;
  c.age = 0;
  c.sizeGroup = group;
  c.maturity = 0;
  c.length = 0.0;
  c.weight = 0.0;
  c.fecIndiv = 0.0;
  c.N = 0.0;
  c.B = 0.0;
  c.L2 = 0.0;
  c.fecSize = 0.0;
}

// Moves the records up one age in place, the oldest first. The fish at maxAge die; their eggs move
// into the record above maxAge, which keeps everything else.
void ageArray(std::array<Cohort, kCohorts>& cohorts, int32_t maxAge, bool matureFishLeave, int32_t speciesIndex,
              int32_t origin) {
  // This must come before the loop below, whose first pass overwrites the records at maxAge. When
  // maxAge is the last age the arrays hold there is no record above, and the eggs of the oldest
  // fish remain only in the sums spawn made.
  if (maxAge + 1 < kAges) {
    for (int g = 0; g < kLengthGroups; ++g) {
      const Cohort& oldest = cohorts[cohortIndex(maxAge, g)];
      Cohort& above = cohorts[cohortIndex(maxAge + 1, g)];
      above.fecIndiv = oldest.fecIndiv;
      above.fecSize = oldest.fecSize;
    }
  }
  // Going down from the oldest age lets each record be read before it is overwritten. Going up
  // would copy age 0 into every older age.
  for (int32_t a = maxAge; a >= 0; --a) {
    for (int g = 0; g < kLengthGroups; ++g) {
      Cohort& c = cohorts[cohortIndex(a, g)];
      if (a == 0) {
        emptyYearClass(c, speciesIndex, origin, g);
      } else {
        // The whole record is copied, egg values and size group included, so only the age has to
        // be corrected.
        c = cohorts[cohortIndex(a - 1, g)];
        c.age = a;
      }
      // Mature fish of a migrating species (eels) leave for the sea; their eggs were counted before
      // they left.
      if (matureFishLeave && c.maturity == 1) {
        // Only number, biomass and L2 are cleared. The egg values stay on the emptied record until
        // clearFecundity removes them.
        c.N = 0.0;
        c.B = 0.0;
        c.L2 = 0.0;
      }
    }
  }
}

// Writes both egg values of every record up to maxAge, with zeros for immature fish, so no value
// of an earlier year survives there. The cohort total is added to eggSum, which the caller must
// start at 0.
void spawnArray(std::array<Cohort, kCohorts>& cohorts, const SpeciesBiology& species, double& eggSum) {
  for (int32_t a = 0; a <= species.maxAge; ++a) {
    for (int g = 0; g < kLengthGroups; ++g) {
      Cohort& parent = cohorts[cohortIndex(a, g)];
      // Eggs of one female: gonad weight over egg weight, then the egg factor.
      const double eggs =
          parent.maturity == 1 ? (species.gsi * parent.weight) / species.eggWeight * species.eggFactor : 0.0;
      // For example, gsi 0.1, weight 2000, egg weight 0.005 and egg factor 0.5 give 20000 eggs per
      // female; 3 fish with a female fraction of 0.5 then add 30000.
      const double cohortEggs = parent.N * eggs * species.femaleFraction;
      parent.fecIndiv = eggs;
      parent.fecSize = cohortEggs;
      eggSum += cohortEggs;
    }
  }
}

// The weight of a recruit, computed at most once per placement of a year-class.
struct RecruitWeight {
  double weight = 0.0;
  bool known = false;
};

// Expects c.N to be set already. A record without fish keeps the length and weight it had, and its
// B and L2 come out as 0 because both are multiplied by N.
void placeRecruit(Cohort& c, const SpeciesBiology& species, RecruitWeight& recruit) {
  if (c.N > 0.0) {
    c.length = species.recruitLength;
    // The weight depends only on the species, so the first record with fish computes it and the
    // remaining wild and stocked records of the same placement reuse it.
    if (!recruit.known) recruit = RecruitWeight{species.weightA * math::pow(species.recruitLength, species.weightB), true};
    c.weight = recruit.weight;
  }
  c.B = c.N * c.weight / 1000.0;
  c.L2 = c.length * c.N * c.length;
}

}  // namespace

void age(LakeState& current, const SpeciesBiology& species, int32_t speciesIndex, StockingLedgers& ledgers) {
  LakeHeader& h = current.header;
  h.wildTally = Tally{};
  h.stockedTally = Tally{};
  h.stockCostTotal = 0.0;
  h.effortGroup = {0.0, 0.0, 0.0};

  // The ledgers are indexed by age and move with the cohorts. The shift runs from the top so that
  // no entry is overwritten before it is read; the last entry drops out and entry 0 starts the new
  // year-class at zero.
  for (int n = kAges - 1; n >= 1; --n) {
    ledgers.costLedger[n] = ledgers.costLedger[n - 1];
    ledgers.shareLedger[n] = ledgers.shareLedger[n - 1];
  }
  ledgers.costLedger[0] = 0.0;
  ledgers.shareLedger[0] = 0.0;

  ageArray(current.wild, species.maxAge, species.matureFishLeave, speciesIndex, 0);
  ageArray(current.stocked, species.maxAge, species.matureFishLeave, speciesIndex, 1);
}

void spawn(LakeState& current, int32_t year, int32_t referenceYear, const SpeciesBiology& species) {
  double wildEggs = 0.0;
  double stockedEggs = 0.0;
  spawnArray(current.wild, species, wildEggs);
  spawnArray(current.stocked, species, stockedEggs);

  LakeHeader& h = current.header;
  h.eggsWild = wildEggs;
  h.eggsStocked = stockedEggs;
  // Up to and including the reference year both relative values are fixed at 1 and refEggsWild is
  // not read. From then on both are measured against the wild reference eggs, so the total can
  // exceed 1 through stocked spawners alone.
  if (referenceYear < year) {
    h.relEggsWild = h.eggsWild / h.refEggsWild;
    h.relEggsTotal = (h.eggsStocked + h.eggsWild) / h.refEggsWild;
  } else {
    h.relEggsWild = 1.0;
    h.relEggsTotal = 1.0;
  }
}

void recruit(LakeState& current, const SpeciesBiology& species, const SpeciesStocking& stocking) {
  LakeHeader& h = current.header;
  const double wildEggs = h.eggsWild;
  const double stockedEggs = h.eggsStocked;
  // Wild eggs count partly as stocked origin only in a year in which stocked fish spawn.
  const double b = stockedEggs != 0.0 ? stocking.wildToStockedEggs : 0.0;
  // Example with 100 wild and 50 stocked eggs, b = 0.1, relative egg survival 0.8 and
  // stockedToWildEggs 0.2: stocked origin is (10 + 50) x 0.8 = 48, of which 9.6 return to the wild
  // side. Effective eggs are then 90 + 9.6 = 99.6 wild and 38.4 stocked.
  const double stockedOrigin = (wildEggs * b + stockedEggs) * stocking.relEggSurvival;
  h.effEggsWild = (1.0 - b) * wildEggs + stocking.stockedToWildEggs * stockedOrigin;
  h.effEggsStocked = (1.0 - stocking.stockedToWildEggs) * stockedOrigin;

  const double eggs = h.effEggsWild + h.effEggsStocked;
  // Density dependence acts on wild and stocked eggs together, so both origins share one survival
  // per egg. Both forms fall from srAlpha as eggs increase when srBeta is positive.
  const double perEgg = species.rickerRecruitment ? h.srAlpha * math::exp(-eggs * h.srBeta)
                                                  : h.srAlpha / (eggs * h.srBeta + 1.0);
  h.recruitsPerEgg = perEgg;
  h.recruitsWild = perEgg * h.effEggsWild;
  h.recruitsStocked = h.effEggsStocked * stocking.relRecruitSurvival * perEgg;
  if (!species.naturalRecruitment) {
    h.recruitsWild = 0.0;
    h.recruitsStocked = 0.0;
    // srAlpha is what either form gives at zero eggs, so the rate stays usable although no natural
    // recruits are placed.
    h.recruitsPerEgg = h.srAlpha;
  }
  h.addedRecruitsWild = h.recruitsWild;
  h.addedRecruitsStocked = h.recruitsStocked;
}

void placeRecruits(LakeState& current, const SpeciesBiology& species, const GroupValues& groupWeight) {
  // Needs the recruits of this year in the header. N is assigned, not added to, so fish put into
  // the age-0 records earlier would be lost.
  const LakeHeader& h = current.header;
  RecruitWeight recruit;
  for (int g = 0; g < kLengthGroups; ++g) {
    Cohort& wild = current.wild[cohortIndex(0, g)];
    Cohort& stocked = current.stocked[cohortIndex(0, g)];
    wild.N = h.recruitsWild * groupWeight[g];
    stocked.N = groupWeight[g] * h.recruitsStocked;
    placeRecruit(wild, species, recruit);
    placeRecruit(stocked, species, recruit);
  }
}

void clearFecundity(LakeState& current, int32_t maxAge) {
  for (int32_t a = 0; a <= maxAge; ++a) {
    for (int g = 0; g < kLengthGroups; ++g) {
      for (Cohort* c : {&current.wild[cohortIndex(a + 1, g)], &current.stocked[cohortIndex(a + 1, g)]}) {
        c->fecIndiv = 0.0;
        c->fecSize = 0.0;
      }
    }
  }
}

}  // namespace fennow
