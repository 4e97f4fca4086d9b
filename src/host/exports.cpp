// The exported C calls: a thin layer over the one process-wide Model and the desktop records.
#include "fennow/FennowModel.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "core/float_environment.h"
#include "host/getters.h"
#include "host/run_entry.h"
#include "host/settings_calls.h"
#include "engine/engine_run.h"

namespace {

// The one process-wide engine, writing into the output directory below the working directory, and the
// records only the desktop host reads back, the stored settings among them.
struct Desktop {
  std::unique_ptr<fennow_engine> engine = fennow::makeEngine(fennow::kDefaultOutputDirectory);
  fennow::HostRecords host;
};

// Allocated once on first use and kept for the life of the library (the records are large).
Desktop& desktop() {
  static Desktop* const state = new Desktop();
  return *state;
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
  fennow::HostRecords& host = desktop().host;
  const std::lock_guard<std::mutex> lock(host.lock);
  fennow::storeParams(host.stored, speciesCode, licenceDensity, scenarioType,
                      stockingIntervalIndex, habitatDdSameIndex, habitatSlopeSameIndex, growthIndex,
                      survivalIndex, classMix, class1Percent, class2Percent, class3Percent, anglerClass,
                      outputVariable, seriesCount, seriesColumn0, seriesColumn1, seriesColumn2,
                      seriesColumn3, seriesColumn4, seriesColumn5);
}

FENNOW_API void setParam(int32_t outputVariable, int32_t anglerClass) {
  fennow::HostRecords& host = desktop().host;
  const std::lock_guard<std::mutex> lock(host.lock);
  fennow::storeParam(host.stored, outputVariable, anglerClass);
}

FENNOW_API double getSeries(int32_t a, int32_t b, int32_t index) {
  fennow::HostRecords& host = desktop().host;
  const std::lock_guard<std::mutex> lock(host.lock);
  return fennow::seriesValue(host.series, a, b, index);
}

FENNOW_API int32_t getStep(void) {
  return desktop().host.progress.load(std::memory_order_relaxed);
}

FENNOW_API double getLength(int32_t kind) {
  fennow::HostRecords& host = desktop().host;
  const std::lock_guard<std::mutex> lock(host.lock);
  return fennow::speciesLength(host.stored, host, kind);
}

FENNOW_API int32_t getAgeMaturation(int32_t speciesCode) {
  return fennow::speciesAgeMaturation(speciesCode);
}

FENNOW_API int32_t getMaxDensity(int32_t kind) {
  fennow::HostRecords& host = desktop().host;
  const std::lock_guard<std::mutex> lock(host.lock);
  return fennow::speciesMaxDensity(host.stored, kind);
}

FENNOW_API int32_t runModelFile(bool run) {
  // The host's thread may round otherwise or trap on exceptions; the results must not depend on it.
  const fennow::FloatEnvironmentGuard floatEnvironment;
  Desktop& state = desktop();
  try {
    return fennow::runModelFile(*state.engine, state.host, run, [](int32_t milliseconds) {
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    });
  } catch (...) {
    // Nothing crosses the C boundary as an exception; the host sees the failed-run marker.
    state.host.progress.store(-100, std::memory_order_release);
    return -1;
  }
}

}  // extern "C"
