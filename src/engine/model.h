// Everything one sweep works on: the run settings and one field per layer's records. The engine owns
// one Model per sweep it runs; tests build their own.
#pragma once

#include "angling/angling_records.h"
#include "output/result_grids.h"
#include "population/population_records.h"
#include "sweep/run_settings.h"
#include "sweep/sweep_records.h"

namespace fennow {

struct Model {
  RunSettings settings;
  SweepRecords sweep;
  PopulationRecords population;
  AnglingRecords angling;
  OutputRecords output;
};

}  // namespace fennow
