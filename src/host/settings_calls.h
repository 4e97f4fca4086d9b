// The two settings calls: store the host's values, remapping the angler class.
#pragma once

#include <cstdint>

#include "sweep/run_settings.h"

namespace fennow {

// -1 keeps the stored class, the host's 2 and 3 swap, anything else is stored as it is.
int32_t remapAnglerClass(int32_t stored, int32_t incoming);

void storeParams(RunSettings& settings, int32_t speciesCode, double licenceDensity, int32_t scenarioType,
                 int32_t stockingIntervalIndex, int32_t habitatDdSameIndex, int32_t habitatSlopeSameIndex,
                 int32_t growthIndex, int32_t survivalIndex, int32_t classMix, int32_t class1Percent,
                 int32_t class2Percent, int32_t class3Percent, int32_t anglerClass, int32_t outputVariable,
                 int32_t seriesCount, int32_t seriesColumn0, int32_t seriesColumn1, int32_t seriesColumn2,
                 int32_t seriesColumn3, int32_t seriesColumn4, int32_t seriesColumn5);

void storeParam(RunSettings& settings, int32_t outputVariable, int32_t anglerClass);

}  // namespace fennow
