// The exported C calls: a thin layer over the one process-wide Model.
#include "fennow/FennowModel.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "host/getters.h"
#include "host/run_entry.h"
#include "host/settings_calls.h"
#include "model.h"

namespace {

// Allocated once on first use and kept for the life of the library (the records are large).
fennow::Model& processModel() {
  static fennow::Model* const model = new fennow::Model();
  return *model;
}

}  // namespace

extern "C" {

FENNOW_API void setParams(int32_t speciesCode, double licenceDensity, int32_t scenarioType,
                          int32_t stockingIntervalIndex, int32_t habitatDdSameIndex,
                          int32_t habitatSlopeSameIndex, int32_t growthIndex, int32_t survivalIndex,
                          int32_t classMix, int32_t class1Percent, int32_t class2Percent,
                          int32_t class3Percent, int32_t anglerClass, int32_t outputVariable,
                          int32_t seriesCount, int32_t seriesColumn0, int32_t seriesColumn1,
                          int32_t seriesColumn2, int32_t seriesColumn3, int32_t seriesColumn4,
                          int32_t seriesColumn5) {
  fennow::storeParams(processModel().host.settings, speciesCode, licenceDensity, scenarioType,
                      stockingIntervalIndex, habitatDdSameIndex, habitatSlopeSameIndex, growthIndex,
                      survivalIndex, classMix, class1Percent, class2Percent, class3Percent, anglerClass,
                      outputVariable, seriesCount, seriesColumn0, seriesColumn1, seriesColumn2,
                      seriesColumn3, seriesColumn4, seriesColumn5);
}

FENNOW_API void setParam(int32_t outputVariable, int32_t anglerClass) {
  fennow::storeParam(processModel().host.settings, outputVariable, anglerClass);
}

FENNOW_API double getSeries(int32_t a, int32_t b, int32_t index) {
  return fennow::seriesValue(processModel().host.series, a, b, index);
}

FENNOW_API int32_t getStep(void) {
  return processModel().host.progress.load(std::memory_order_relaxed);
}

FENNOW_API double getLength(int32_t kind) { return fennow::speciesLength(processModel().host, kind); }

FENNOW_API int32_t getAgeMaturation(int32_t speciesCode) {
  return fennow::speciesAgeMaturation(speciesCode);
}

FENNOW_API int32_t getMaxDensity(int32_t kind) {
  return fennow::speciesMaxDensity(processModel().host.settings, kind);
}

FENNOW_API int32_t runModelFile(bool run) {
  fennow::Model& model = processModel();
  try {
    return fennow::runModelFile(model, run, [](int32_t milliseconds) {
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    });
  } catch (...) {
    // Nothing crosses the C boundary as an exception; the host sees the failed-run marker.
    model.host.progress.store(-100, std::memory_order_release);
    return -1;
  }
}

}  // extern "C"
