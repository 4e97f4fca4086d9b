// The two settings calls: every value is stored unchecked; the run validates what it uses.
#include "host/settings_calls.h"

namespace fennow {

int32_t remapAnglerClass(int32_t stored, int32_t incoming) {
  // The host numbers the classes named "Class2" and "Class3" the other way round.
  switch (incoming) {
    case -1:
      return stored;
    case 2:
      return 3;
    case 3:
      return 2;
    default:
      return incoming;
  }
}

void storeParams(RunSettings& settings, int32_t speciesCode, double licenceDensity, int32_t scenarioType,
                 int32_t stockingIntervalIndex, int32_t habitatDdSameIndex, int32_t habitatSlopeSameIndex,
                 int32_t growthIndex, int32_t survivalIndex, int32_t classMix, int32_t class1Percent,
                 int32_t class2Percent, int32_t class3Percent, int32_t anglerClass, int32_t outputVariable,
                 int32_t seriesCount, int32_t seriesColumn0, int32_t seriesColumn1, int32_t seriesColumn2,
                 int32_t seriesColumn3, int32_t seriesColumn4, int32_t seriesColumn5) {
  settings.speciesCode = speciesCode;
  settings.licenceDensity = licenceDensity;
  settings.scenarioType = scenarioType;
  settings.stockingIntervalIndex = stockingIntervalIndex;
  settings.habitatDdSameIndex = habitatDdSameIndex;
  settings.habitatSlopeSameIndex = habitatSlopeSameIndex;
  settings.growthIndex = growthIndex;
  settings.survivalIndex = survivalIndex;
  settings.classMix = classMix;
  settings.class1Percent = class1Percent;
  settings.class2Percent = class2Percent;
  settings.class3Percent = class3Percent;
  settings.anglerClass = remapAnglerClass(settings.anglerClass, anglerClass);
  settings.outputVariable = outputVariable;
  settings.seriesCount = seriesCount;
  settings.seriesColumn = {seriesColumn0, seriesColumn1, seriesColumn2,
                           seriesColumn3, seriesColumn4, seriesColumn5};
}

void storeParam(RunSettings& settings, int32_t outputVariable, int32_t anglerClass) {
  // -1 keeps the table selected before, so the host can switch only the angler class.
  if (outputVariable != -1) settings.outputVariable = outputVariable;
  settings.anglerClass = remapAnglerClass(settings.anglerClass, anglerClass);
}

}  // namespace fennow
