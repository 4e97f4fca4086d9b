/*
 * Prints every value of one sweep's final output tables and trajectories, one line each, with the
 * number in hexadecimal floating point, so that two builds can be compared bit for bit:
 *   <table label> <row> <column label or rep<n>> <value>
 *   trajectory <scenario> <repetition> <level> <year> <column label> <value>
 * (scenario and repetition from 1, level from 0). The arguments are the fields of fennow_settings
 * from species_code to trajectories, in their order, with the three class percentages.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "fennow/engine.h"

static void print_value(double value) {
  if (isnan(value)) {
    printf("nan\n");
  } else {
    printf("%a\n", value);
  }
}

int main(int argc, char** argv) {
  if (argc != 16) {
    fprintf(stderr, "usage: engine_values SPECIES LICENCES TYPE INTERVAL DD SLOPE GROWTH SURVIVAL MIX P1 P2 P3 "
                    "CLASS THREADS TRAJECTORIES\n");
    return 2;
  }
  fennow_settings s;
  fennow_settings_init(&s);
  s.species_code = atoi(argv[1]);
  s.licence_density = strtod(argv[2], NULL);
  s.scenario_type = atoi(argv[3]);
  s.stocking_interval_index = atoi(argv[4]);
  s.habitat_dd_index = atoi(argv[5]);
  s.habitat_slope_index = atoi(argv[6]);
  s.growth_index = atoi(argv[7]);
  s.survival_index = atoi(argv[8]);
  s.class_mix = atoi(argv[9]);
  for (int i = 0; i < 3; ++i) s.class_percent[i] = atoi(argv[10 + i]);
  s.angler_class = atoi(argv[13]);
  s.threads = atoi(argv[14]);
  s.trajectories = atoi(argv[15]);

  fennow_engine* engine = fennow_engine_new(NULL);
  const int code = engine != NULL ? fennow_engine_run(engine, &s) : FENNOW_E_MEMORY;
  if (code != FENNOW_OK) {
    fprintf(stderr, "engine_values: the sweep failed (%d): %s\n", code, engine ? fennow_engine_error(engine) : "");
    return 1;
  }
  const int settings_columns = fennow_settings_column_count();
  for (int t = 0; t < fennow_engine_table_count(engine); ++t) {
    fennow_table table;
    fennow_engine_table(engine, t, &table);
    for (int r = 0; r < table.rows; ++r) {
      for (int c = 0; c < table.columns; ++c) {
        if (c < settings_columns) {
          printf("%s %d %s ", table.label, r, table.column_labels[c]);
        } else {
          printf("%s %d rep%d ", table.label, r, c - settings_columns + 1);
        }
        print_value(table.values[r * table.columns + c]);
      }
    }
  }
  if (s.trajectories) {
    fennow_plan_info plan;
    fennow_plan(s.scenario_type, &plan);
    for (int sc = 0; sc < plan.scenarios; ++sc) {
      for (int rep = 0; rep < plan.repetitions; ++rep) {
        for (int level = 0; level < 11; ++level) {
          fennow_table table;
          if (fennow_engine_trajectory(engine, sc, rep, level, &table) != FENNOW_OK) continue;
          for (int r = 0; r < table.rows; ++r) {
            for (int c = 1; c < table.columns; ++c) {
              printf("trajectory %d %d %d %d %s ", sc + 1, rep + 1, level, (int)table.values[r * table.columns],
                     table.column_labels[c]);
              print_value(table.values[r * table.columns + c]);
            }
          }
        }
      }
    }
  }
  fennow_engine_free(engine);
  return 0;
}
