#include "population/stocking.h"

#include <cmath>

#include "core/exact_math.h"

namespace fennow {

void stockYoungFish(LakeState& current, const SpeciesBiology& species, const SpeciesStocking& stocking,
                    const Management& management, StockingLedgers& ledgers,
                    const GroupValues& groupWeight, const GroupValues& relGrowth) {
  LakeHeader& hd = current.header;
  const double stockLength = management.yoyStockingLength;  // Ls
  const double stocked = management.yoyStockingLevel;       // Ns
  const double l0 = species.recruitLength;
  const double h = species.growthIncrement;
  const double alpha = hd.srAlpha;
  const double beta = hd.srBeta;

  hd.fryTerms = {0.0, 0.0, 0.0, 0.0, 0.0};
  hd.addedRecruitsWild = 0.0;
  hd.addedRecruitsStocked = 0.0;
  hd.stockedShare = 0.0;
  const double l1 = l0 + h;  // length at the end of the first year

  // Density-independent survival as a power of length, split at the stocking length.
  const double z = ((math::log(alpha) - math::log(1.0)) / math::log(l0 / l1) * h) / h;
  const double p1 = math::pow(l0 / stockLength, z);  // hatching to stocking length
  const double p2 = math::pow(stockLength / l1, z);  // stocking length to year end

  const double eggsWild = !species.naturalRecruitment ? 0.0 : hd.effEggsWild;
  const double eggsStocked = !species.naturalRecruitment ? 0.0 : hd.effEggsStocked;
  const double eggs = eggsStocked + eggsWild;

  // The same power law with this year's realised survival per egg.
  hd.fryTerms[0] = (math::log(hd.recruitsPerEgg) - math::log(1.0)) / math::log(l0 / l1) * h;
  const double zr = hd.fryTerms[0] / h;
  const double q1 = math::pow(l0 / stockLength, zr);
  hd.fryTerms[2] = math::pow(stockLength / l1, zr);

  // Survival of the natural eggs to the stocking length and the part d of the density dependence
  // that acts before it.
  double d = 0.0;
  if (!species.rickerRecruitment) {
    d = (stockLength - l0) / ((l0 + h) - l0) * beta;
    hd.fryTerms[1] = p1 / (eggs * d + 1.0);
  } else {
    hd.fryTerms[1] = eggs == 0.0 ? p1 : q1;
    d = math::log(l0 / stockLength) / math::log(l0 / l1) * beta;
  }
  const double s1 = hd.fryTerms[1];

  // Fish alive at the stocking length: wild, of stocked origin, and these plus the fish stocked.
  const double wildAtStocking = s1 * eggsWild;
  const double stockedOriginAtStocking = s1 * stocking.relRecruitSurvival * eggsStocked;
  const double stockedTotal = stockedOriginAtStocking + stocked;
  hd.stockedShare = stockedTotal > 0.0 ? stocked / stockedTotal : 0.0;

  // Natural and stocked fish compete from the stocking length to the end of the year.
  const double competitors = stockedOriginAtStocking + wildAtStocking + stocked;
  if (!species.rickerRecruitment) {
    hd.fryTerms[3] = (beta - d) / p1;
    hd.fryTerms[4] = p2 / (competitors * hd.fryTerms[3] + 1.0);
  } else {
    hd.fryTerms[3] = (beta - d) / (math::exp(-d * eggs) * p1);
    hd.fryTerms[4] = math::exp(-competitors * hd.fryTerms[3]) * p2;
  }
  const double s2 = hd.fryTerms[4];

  hd.addedRecruitsWild = s2 * wildAtStocking;
  hd.addedRecruitsStocked = s2 * stocking.relRecruitSurvival * stockedTotal;

  double stockedGrams = 0.0;  // weight of the fish stocked, g
  // The weight of a fish at the hatching length, computed once.
  double recruitWeight = 0.0;
  bool recruitWeightKnown = false;
  for (int i = 0; i < kLengthGroups; ++i) {
    Cohort& wild = current.wild[cohortIndex(0, i)];
    Cohort& hatchery = current.stocked[cohortIndex(0, i)];
    wild.N = groupWeight[i] * hd.addedRecruitsWild;
    hatchery.N = groupWeight[i] * hd.addedRecruitsStocked;
    for (Cohort* c : {&wild, &hatchery}) {
      if (c->N > 0.0) {
        c->length = l0;
        if (!recruitWeightKnown) {
          recruitWeight = species.weightA * math::pow(l0, species.weightB);
          recruitWeightKnown = true;
        }
        c->weight = recruitWeight;
      }
      c->B = c->weight * c->N / 1000.0;
      c->L2 = c->length * c->N * c->length;
    }
    stockedGrams += math::pow(relGrowth[i] * stockLength, species.weightB) *
                    (groupWeight[i] * stocked * species.weightA);
  }

  hd.bStockedIn = stockedGrams / 1000.0;
  hd.aveLStocked = stockLength;
  hd.aveWStocked = stockedGrams / stocked;
  hd.densityStocked = stocked;
  hd.stockCostPerFish =
      stocked > 0.0 ? stocking.costCoef * math::pow(stockLength, stocking.costExponent) : 0.0;
  hd.stockCostTotal += hd.stockCostPerFish * stocked;
  ledgers.costLedger[0] = hd.stockCostTotal;
  ledgers.shareLedger[0] = hd.stockedShare;
}

double stockAdultFish(LakeState& current, const SpeciesBiology& species, const SpeciesStocking& stocking,
                      const Management& management, StockingLedgers& ledgers,
                      const GroupValues& groupWeight, const GroupValues& relGrowth) {
  LakeHeader& hd = current.header;
  const int32_t stockAge = management.adultStockingAge;  // A

  hd.stockedShare = 0.0;
  double before = 0.0;  // S: stocked fish of that age before stocking
  for (int i = 0; i < kLengthGroups; ++i) before += current.stocked[cohortIndex(stockAge, i)].N;

  // An empty stocked record takes the length of the wild fish of its cohort; without natural
  // reproduction there may be none, and the stocking length scaled by the group's growth is used.
  double meanLength = 0.0;  // Lm
  for (int i = 0; i < kLengthGroups; ++i) {
    Cohort& c = current.stocked[cohortIndex(stockAge, i)];
    if (c.N <= 0.0) {
      const Cohort& wild = current.wild[cohortIndex(stockAge, i)];
      bool lengthSet = false;
      if (wild.N > 0.0) {
        c.length = wild.length;
        lengthSet = true;
      } else if (!species.naturalRecruitment) {
        c.length = relGrowth[i] * management.adultStockingLength;
        lengthSet = true;
      }
      if (lengthSet) c.weight = species.weightA * math::pow(c.length, species.weightB);
    }
  }
  for (int i = 0; i < kLengthGroups; ++i) {
    meanLength += current.stocked[cohortIndex(stockAge, i)].length * groupWeight[i];
  }

  // The level is a budget, spent at the price of a fish of mean length, or the number of fish itself.
  const double n = management.adultStockingInFish
                       ? management.adultStockingLevel
                       : management.adultStockingLevel / (stocking.costCoef * math::pow(meanLength, stocking.costExponent));
  hd.densityStocked = n;

  double sumLength = 0.0;  // numbers x lengths of the newcomers
  double sumWeight = 0.0;  // numbers x weights of the newcomers, g
  for (int i = 0; i < kLengthGroups; ++i) {
    Cohort& c = current.stocked[cohortIndex(stockAge, i)];
    c.N += n * groupWeight[i];
    c.B = c.weight * c.N / 1000.0;
    c.L2 = c.N * c.length * c.length;
    sumLength += (n * groupWeight[i]) * c.length;
    sumWeight += c.weight * (n * groupWeight[i]);
  }

  hd.aveLStocked = sumLength / n;
  hd.aveWStocked = sumWeight / n;
  hd.bStockedIn = sumWeight / 1000.0;
  hd.stockedShare = n / (n + before);
  hd.stockCostPerFish = management.adultStockingLevel > 0.0
                            ? stocking.costCoef * math::pow(hd.aveLStocked, stocking.costExponent)
                            : 0.0;
  hd.stockCostTotal += hd.stockCostPerFish * n;

  // Adults stocked at or below the age of maturation are followed to that age by the ledgers.
  const int32_t ledgerAge = stocking.adultAge;
  if (ledgerAge <= species.ageMaturation) {
    ledgers.costLedger[ledgerAge] = hd.stockCostTotal;
    ledgers.shareLedger[ledgerAge] = hd.stockedShare;
  } else {
    ledgers.costLedger[ledgerAge] = 0.0;
    ledgers.shareLedger[ledgerAge] = 0.0;
  }
  return n;
}

}  // namespace fennow
