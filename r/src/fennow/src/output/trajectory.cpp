/*
 * Fills a row-major table with one row per simulated year. startTrajectory must run first, since
 * it sets the group count and buffer size that recordTrajectoryYear relies on for unchecked
 * pointer arithmetic; the recorder forwards each call there.
 */
#include "output/trajectory.h"

#include <cmath>
#include <cstddef>

namespace fennow {

void startTrajectory(Trajectory& trajectory, int32_t groups) {
  trajectory.groups = groups;
  trajectory.values.assign(static_cast<std::size_t>(kSimulationYears) *
                               static_cast<std::size_t>(trajectoryColumns(groups)),
                           std::nan(""));
}

void recordTrajectoryYear(Trajectory& trajectory, int32_t year, const LakeState& endOfYear) {
  const auto columns = static_cast<std::size_t>(trajectoryColumns(trajectory.groups));
  // Years count from 1: with 3 groups a row has 15 + 3 * 4 = 27 values, so year 2 starts at offset
  // 27.
  double* row = trajectory.values.data() + static_cast<std::size_t>(year - 1) * columns;
  const bool angling = year >= kFirstAnglingYear;
  std::size_t column = 0;
  for (std::size_t i = 0; i < kTrajectoryLakeVariableCount; ++i, ++column) {
    // Skipping still advances column, so the cell keeps its NaN and later values stay aligned.
    if (kTrajectoryVariables[i].fromFirstAnglingYear && !angling) continue;
    row[column] = kLakeVariables[static_cast<std::size_t>(kTrajectoryCatalogueIndex[i])].value(endOfYear.header);
  }
  for (std::size_t g = 0; g < static_cast<std::size_t>(trajectory.groups); ++g) {
    // i restarts for each group while column runs on: group index 1 starts at column 19.
    for (std::size_t i = kTrajectoryLakeVariableCount; i < kTrajectoryVariables.size(); ++i, ++column) {
      if (kTrajectoryVariables[i].fromFirstAnglingYear && !angling) continue;
      row[column] =
          kAnglerVariables[static_cast<std::size_t>(kTrajectoryCatalogueIndex[i])].value(endOfYear.groups[g]);
    }
  }
}

YearRecorder trajectoryRecorder(Trajectory& trajectory) {
  YearRecorder recorder;
  // The lambda captures nothing; the trajectory reaches it through context.
  recorder.record = [](void* context, int32_t year, const LakeState& endOfYear) {
    recordTrajectoryYear(*static_cast<Trajectory*>(context), year, endOfYear);
  };
  recorder.context = &trajectory;
  return recorder;
}

}  // namespace fennow
