/*
 * Two sweeps at the same time, one engine each on its own thread, results read from memory:
 * a Pike lake through every lever (scenario type 0) and a carp lake kept up by stocking alone, its
 * stocking swept under four minimum size limits (type 4). Prints the fish density of the Pike sweep's
 * minimum-size-limit scenario and the size of the carp sweep's table. No file is written.
 */
#include <fennow/engine.h>

#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
typedef HANDLE thread_t;
#define THREAD_RETURN DWORD WINAPI
static int start_thread(thread_t* thread, LPTHREAD_START_ROUTINE run, void* arg) {
  *thread = CreateThread(NULL, 0, run, arg, 0, NULL);
  return *thread != NULL ? 0 : -1;
}
static void join_thread(thread_t thread) {
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}
#else
#include <pthread.h>
typedef pthread_t thread_t;
#define THREAD_RETURN void*
static int start_thread(thread_t* thread, void* (*run)(void*), void* arg) {
  return pthread_create(thread, NULL, run, arg);
}
static void join_thread(thread_t thread) { pthread_join(thread, NULL); }
#endif

struct job {
  fennow_engine* engine;
  fennow_settings settings;
  int result;
};

static THREAD_RETURN run_job(void* arg) {
  struct job* job = (struct job*)arg;
  job->result = fennow_engine_run(job->engine, &job->settings);
  return 0;
}

int main(void) {
  struct job jobs[2];
  fennow_settings_init(&jobs[0].settings); /* Pike, scenario type 0, 5 licences per ha */
  fennow_settings_init(&jobs[1].settings);
  jobs[1].settings.species_code = 12;      /* carp without natural reproduction */
  jobs[1].settings.scenario_type = 4;

  thread_t threads[2];
  for (int i = 0; i < 2; ++i) {
    jobs[i].engine = fennow_engine_new(NULL); /* NULL: results in memory only */
    if (jobs[i].engine == NULL || start_thread(&threads[i], run_job, &jobs[i]) != 0) return 1;
  }
  for (int i = 0; i < 2; ++i) join_thread(threads[i]);
  for (int i = 0; i < 2; ++i) {
    if (jobs[i].result != FENNOW_OK) {
      fprintf(stderr, "sweep %d: %s\n", i, fennow_engine_error(jobs[i].engine));
      return 1;
    }
  }

  /* The Pike sweep's fish density: the first scenario moves the minimum size limit over 11 levels. */
  fennow_table table;
  if (fennow_engine_find_table(jobs[0].engine, "Nd_lake", &table) != FENNOW_OK) return 1;
  fennow_lever_info lever;
  fennow_lever(0, &lever); /* lever 0: the minimum size limit, shown in column "MSL_cm" */
  fennow_variable_info variable = {0};
  for (int32_t i = 0; i < fennow_variable_count(); ++i) {
    fennow_variable(i, &variable);
    if (strcmp(variable.label, table.variable) == 0) break;
  }
  printf("%s: %s (%s) over the %s\n", table.label, variable.words, variable.unit, lever.words);
  printf("%8s %12s\n", table.column_labels[lever.column], table.column_labels[10]);
  for (int32_t row = 0; row < 11; ++row) {
    const double* values = table.values + row * table.columns;
    printf("%8g %12g\n", values[lever.column], values[10]);
  }

  fennow_table carp;
  fennow_engine_find_table(jobs[1].engine, "Nd_lake", &carp);
  printf("carp sweep: %d rows x %d repetitions of %s\n", (int)carp.rows, (int)(carp.columns - 10), carp.label);

  for (int i = 0; i < 2; ++i) fennow_engine_free(jobs[i].engine);
  return 0;
}
