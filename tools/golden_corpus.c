/*
 * Writes the golden corpus of tests/data: year-150 values of a few variables for every species code
 * and scenario type, as the desktop calls write them. The library is loaded by path and driven only
 * through the desktop exports (setParams, runModelFile): each sweep writes its result files into
 * output/ below the working directory, and the values are read back from those files' text. The
 * engine API (fennow_species, fennow_result_file_name) only names the species and the files.
 *
 *   golden_corpus LIBRARY > year150_corpus.csv
 *
 * Lines: species_code,scenario_type,variable,scenario,level,repetition,value (the value's text in the
 * file); the first and the last scenario, levels 0 and 10, the first and the last repetition.
 */
#include <dlfcn.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "fennow/engine.h" /* for its types only: the calls are looked up by name */

typedef void (*SetParamsFn)(int32_t, double, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                            int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                            int32_t, int32_t, int32_t);
typedef int32_t (*RunFn)(bool);
typedef int32_t (*CountFn)(void);
typedef int (*SpeciesFn)(int32_t, fennow_species_info*);
typedef int (*PlanFn)(int32_t, fennow_plan_info*);
typedef void (*InitFn)(fennow_settings*);
typedef int (*FileNameFn)(const fennow_settings*, const char*, int32_t, char*, size_t);

static const char* const kVariables[] = {"Nd_lake", "BiomassD", "Harvest_D", "Effort", "WTPGeneric"};

static void* need(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  if (symbol == NULL) {
    fprintf(stderr, "golden_corpus: the library has no %s\n", name);
    exit(1);
  }
  return symbol;
}

/* Field `field` (0-based) of data row `row` (0-based, below the header) of a final output table. */
static int read_field(const char* path, int row, int field, char* out, size_t size) {
  FILE* file = fopen(path, "r");
  if (file == NULL) return -1;
  char line[8192];
  int index = -1;
  int found = -1;
  while (fgets(line, sizeof line, file) != NULL) {
    if (index++ != row) continue;
    char* cursor = line;
    for (int f = 0; f < field && cursor != NULL; ++f) {
      cursor = strchr(cursor, ',');
      if (cursor != NULL) ++cursor;
    }
    if (cursor != NULL) {
      const size_t length = strcspn(cursor, ",\r\n");
      if (length < size) {
        memcpy(out, cursor, length);
        out[length] = '\0';
        found = 0;
      }
    }
    break;
  }
  fclose(file);
  return found;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: golden_corpus LIBRARY\n");
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "golden_corpus: %s\n", dlerror());
    return 1;
  }
  const SetParamsFn setParams = (SetParamsFn)need(library, "setParams");
  const RunFn runModelFile = (RunFn)need(library, "runModelFile");
  const CountFn speciesCount = (CountFn)need(library, "fennow_species_count");
  const SpeciesFn species = (SpeciesFn)need(library, "fennow_species");
  const PlanFn plan = (PlanFn)need(library, "fennow_plan");
  const CountFn typeCount = (CountFn)need(library, "fennow_scenario_type_count");
  const InitFn init = (InitFn)need(library, "fennow_settings_init");
  const FileNameFn fileName = (FileNameFn)need(library, "fennow_result_file_name");
  mkdir("output", 0777);

  printf("species_code,scenario_type,variable,scenario,level,repetition,value\n");
  for (int32_t s = 0; s < speciesCount(); ++s) {
    fennow_species_info info;
    species(s, &info);
    for (int32_t type = 0; type < typeCount(); ++type) {
      fennow_plan_info p;
      plan(type, &p);
      setParams(info.code, 5.0, type, 0, 2, 2, 2, 3, 0, 0, 0, 0, 0, 1, 1, 4, 0, 0, 0, 0, 0);
      if (runModelFile(true) != 0) {
        fprintf(stderr, "golden_corpus: the sweep of species %d type %d failed\n", info.code, type);
        return 1;
      }
      fennow_settings settings;
      init(&settings);
      settings.species_code = info.code;
      settings.scenario_type = type;
      for (size_t v = 0; v < sizeof kVariables / sizeof kVariables[0]; ++v) {
        char name[512] = "output/";
        fileName(&settings, kVariables[v], -1, name + 7, sizeof name - 7);
        const int32_t scenarios[] = {0, p.scenarios - 1};
        const int32_t levels[] = {0, FENNOW_LEVELS - 1};
        const int32_t repetitions[] = {0, p.repetitions - 1};
        for (int a = 0; a < 2; ++a) {
          if (a == 1 && scenarios[1] == scenarios[0]) continue;
          for (int b = 0; b < 2; ++b) {
            for (int c = 0; c < 2; ++c) {
              if (c == 1 && repetitions[1] == repetitions[0]) continue;
              char value[64];
              /* The settings columns, the repetition cell, then one value per repetition. */
              const int row = scenarios[a] * FENNOW_LEVELS + levels[b];
              if (read_field(name, row, 11 + repetitions[c], value, sizeof value) != 0) {
                fprintf(stderr, "golden_corpus: %s has no row %d\n", name, row);
                return 1;
              }
              printf("%d,%d,%s,%d,%d,%d,%s\n", info.code, type, kVariables[v], scenarios[a], levels[b],
                     repetitions[c], value);
            }
          }
        }
      }
    }
  }
  return 0;
}
