// Records of the desktop host interface that no sweep needs: the settings the host stored, the series
// handed back to the host, the progress counter it polls and the mean length of stocked fish read back
// by the last run.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "sweep/run_settings.h"

namespace fennow {

// 10 series x 10 roles x 21 levels; flat position a * 210 + b * 21 + index.
inline constexpr int kSeriesCount = 10;
inline constexpr int kSeriesRoles = 10;
inline constexpr int kSeriesLevels = 21;
struct SeriesStore {
  std::array<double, kSeriesCount * kSeriesRoles * kSeriesLevels> values{};
};
constexpr int seriesPosition(int a, int b, int index) {
  return a * kSeriesRoles * kSeriesLevels + b * kSeriesLevels + index;
}

// The host may call setParams and the getters from any thread, also while runModelFile runs on
// another: lock guards stored, series and meanLengthStocked between the calls.
struct HostRecords {
  std::mutex lock;
  // The settings setParams and setParam store. A run works on its own copy, taken when it starts, so
  // settings stored while it runs take effect at the next run.
  RunSettings stored;
  SeriesStore series;
  // Written by the run, read by the host's polling thread; 1 at load.
  std::atomic<int32_t> progress{1};
  double meanLengthStocked = 0.0;
  // True while a runModelFile call runs: a second call does nothing.
  std::atomic<bool> running{false};
};

}  // namespace fennow
