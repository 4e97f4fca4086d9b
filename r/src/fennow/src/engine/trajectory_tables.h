// The yearly trajectories of a run as the engine hands them out: one table per level simulation,
// 150 rows (years 1..150), the column "year" and then the trajectory columns, the per-group ones with
// the class name of their angler group appended ("WTPGeneric"), as the angler tables are labelled.
#pragma once

#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "output/trajectory.h"

namespace fennow {

// The column labels of a trajectory table for the angler groups' class names, in group order.
std::vector<std::string> trajectoryColumnLabels(const std::vector<std::string>& classNames);

// The class names of the angler groups in use, in group order, read from the final tables' labels.
std::vector<std::string> anglerClassesOf(const std::vector<ResultTable>& finalTables);

// One sealed table per trajectory, in the order of the plan (the order the sweep keeps them).
std::vector<ResultTable> trajectoryTables(const std::vector<Trajectory>& trajectories,
                                          const std::vector<ResultTable>& finalTables);
// The same with the class names of the angler groups in use given.
std::vector<ResultTable> trajectoryTables(const std::vector<Trajectory>& trajectories,
                                          const std::vector<std::string>& classNames);

}  // namespace fennow
