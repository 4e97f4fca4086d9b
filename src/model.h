// The whole state of the library: one field per subsystem's records. The exported calls work on one
// process-wide Model; tests build their own.
#pragma once

#include "angling/angling_records.h"
#include "host/host_records.h"
#include "output/result_grids.h"
#include "population/population_records.h"
#include "sweep/sweep_controls.h"

namespace fennow {

struct Model {
  HostRecords host;
  SweepRecords sweep;
  PopulationRecords population;
  AnglingRecords angling;
  OutputRecords output;
};

}  // namespace fennow
