/*
 * A desktop host as the Windows programs in the field drive the library: it loads FennowModel.dll at
 * run time, stores the settings, runs a sweep on a worker thread (CreateThread) while it polls getStep,
 * then reads tables back. It checks the counter sequence and, when asked to, runs the worker with a
 * floating-point state a host runtime may leave behind, and checks that the library gives it back.
 *
 *   desktop_host LIBRARY SPECIES SCENARIO_TYPE SERIES [default|x87-64|mxcsr-unmasked [engine]]
 *
 * LIBRARY is loaded as given ("FennowModel.dll": from beside the program). The result files go to
 * output/ below the working directory (created here, as the library never creates it); the series
 * read back go to readback.txt there, one line per series and role, with %.17g numbers, so that two
 * runs compare with the same tool as the result files. With "engine", the same thread then runs the
 * same sweep through the engine calls into engine/, which must hold the very files of output/.
 * Exits 0 when every check passed.
 */
#define __USE_MINGW_ANSI_STDIO 1 /* exact %.17g with MinGW, as with glibc */
#include <stdatomic.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#endif

#include "fennow/engine.h" /* for its types only: the calls are looked up by name */

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#define HOST_X86 1
#endif

typedef void (*SetParamsFn)(int32_t, double, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                            int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                            int32_t, int32_t, int32_t, int32_t, int32_t);
typedef void (*SetParamFn)(int32_t, int32_t);
typedef double (*GetSeriesFn)(int32_t, int32_t, int32_t);
typedef int32_t (*GetStepFn)(void);
typedef double (*GetLengthFn)(int32_t);
typedef int32_t (*RunModelFileFn)(bool);
typedef void (*SettingsInitFn)(fennow_settings*);
typedef fennow_engine* (*EngineNewFn)(const char*);
typedef void (*EngineFreeFn)(fennow_engine*);
typedef int (*EngineRunFn)(fennow_engine*, const fennow_settings*);
typedef const char* (*EngineErrorFn)(const fennow_engine*);

/* The library's calls, looked up by name. */
static struct {
  SetParamsFn setParams;
  SetParamFn setParam;
  GetSeriesFn getSeries;
  GetStepFn getStep;
  GetLengthFn getLength;
  RunModelFileFn runModelFile;
  SettingsInitFn settingsInit;
  EngineNewFn engineNew;
  EngineFreeFn engineFree;
  EngineRunFn engineRun;
  EngineErrorFn engineError;
} lib;

enum FpMode { FP_DEFAULT, FP_X87_64, FP_MXCSR_UNMASKED };

/* The tables read back after the sweep (the sweep's own call reads output variable 1): harvest
   density, CPUE of the Generic group (read back times 3), willingness to pay, net benefit. */
static const int32_t kReadBackVariables[] = {6, 9, 11, 14};
#define READ_BACKS (1 + (int)(sizeof kReadBackVariables / sizeof kReadBackVariables[0]))

struct Worker {
  enum FpMode mode;
  int32_t species;
  int32_t scenarioType;
  bool engine;        /* also run the sweep through the engine */
  int engineResult;
  char engineError[512];
  int32_t results[READ_BACKS];
  int32_t lastStep[READ_BACKS];
  double series[READ_BACKS][7][5][11];
  double stockedLength;
  int seriesCount;
  int stateChanged; /* calls after which the thread's floating-point state was not the one it set */
  atomic_int done; /* the sweep's call has returned */
};

static void sleepMilliseconds(int ms) {
#if defined(_WIN32)
  Sleep((DWORD)ms);
#else
  struct timespec pause = {ms / 1000, (long)(ms % 1000) * 1000000L};
  nanosleep(&pause, NULL);
#endif
}

#if defined(HOST_X86)
static unsigned short x87Control(void) {
  unsigned short word;
  __asm__ __volatile__("fnstcw %0" : "=m"(word));
  return word;
}
static void setX87Control(unsigned short word) { __asm__ __volatile__("fldcw %0" : : "m"(word)); }
#endif

/* Sets the mode's state on the calling thread: x87 precision control 64 bits (0x37F), or SSE
   exceptions invalid, divide-by-zero and overflow unmasked (MXCSR 0x1900). */
static void enterMode(enum FpMode mode) {
#if defined(HOST_X86)
  if (mode == FP_X87_64) setX87Control(0x37F);
  if (mode == FP_MXCSR_UNMASKED) _mm_setcsr(0x1900);
#else
  (void)mode;
#endif
}

struct FpState {
  unsigned x87;
  unsigned mxcsr;
};

static struct FpState fpState(void) {
  struct FpState state = {0, 0};
#if defined(HOST_X86)
  state.x87 = x87Control();
  state.mxcsr = _mm_getcsr();
#endif
  return state;
}

/* One call, then whether the thread's floating-point state is as before. No floating-point
   arithmetic happens on this thread between the two reads of the state. */
static int32_t checkedRun(struct Worker* worker, bool run) {
  const struct FpState before = fpState();
  const int32_t result = lib.runModelFile(run);
  const struct FpState after = fpState();
  if (before.x87 != after.x87 || before.mxcsr != after.mxcsr) ++worker->stateChanged;
  return result;
}

static void keepSeries(struct Worker* worker, int call) {
  for (int a = 1; a <= worker->seriesCount; ++a)
    for (int b = 0; b <= 4; ++b)
      for (int i = 0; i <= 10; ++i) worker->series[call][a][b][i] = lib.getSeries(a, b, i);
}

/* The same sweep through the engine, writing into engine/. */
static int engineSweep(struct Worker* worker) {
  fennow_settings settings;
  lib.settingsInit(&settings);
  settings.species_code = worker->species;
  settings.scenario_type = worker->scenarioType;
  fennow_engine* engine = lib.engineNew("engine");
  if (engine == NULL) {
    snprintf(worker->engineError, sizeof worker->engineError, "fennow_engine_new failed");
    return -1;
  }
  const struct FpState before = fpState();
  const int result = lib.engineRun(engine, &settings);
  const struct FpState after = fpState();
  if (before.x87 != after.x87 || before.mxcsr != after.mxcsr) ++worker->stateChanged;
  if (result != FENNOW_OK) {
    snprintf(worker->engineError, sizeof worker->engineError, "%s", lib.engineError(engine));
  }
  lib.engineFree(engine);
  return result;
}

/* The sweep, then the read-backs (and the engine's sweep), all in the mode's floating-point state. */
static void work(struct Worker* worker) {
  enterMode(worker->mode);
  worker->results[0] = checkedRun(worker, true);
  worker->lastStep[0] = lib.getStep();
  atomic_store(&worker->done, 1);
  keepSeries(worker, 0);
  worker->stockedLength = lib.getLength(3);
  for (int n = 1; n < READ_BACKS; ++n) {
    lib.setParam(kReadBackVariables[n - 1], -1);
    worker->results[n] = checkedRun(worker, false);
    worker->lastStep[n] = lib.getStep();
    keepSeries(worker, n);
  }
  if (worker->engine) worker->engineResult = engineSweep(worker);
}

#if defined(_WIN32)
static DWORD WINAPI workerMain(LPVOID worker) {
  work((struct Worker*)worker);
  return 0;
}
#else
static void* workerMain(void* worker) {
  work((struct Worker*)worker);
  return NULL;
}
#endif

typedef void (*AnyCall)(void);

static AnyCall loadCall(void* library, const char* name) {
  AnyCall call = NULL;
#if defined(_WIN32)
  call = (AnyCall)GetProcAddress((HMODULE)library, name);
#else
  void* address = dlsym(library, name);
  memcpy(&call, &address, sizeof call); /* POSIX: dlsym's answer is the function's address */
#endif
  if (call == NULL) fprintf(stderr, "desktop host: the library has no call %s\n", name);
  return call;
}

static bool loadLibrary(const char* path) {
#if defined(_WIN32)
  void* library = (void*)LoadLibraryA(path);
  if (library == NULL) {
    fprintf(stderr, "desktop host: LoadLibrary(%s) failed with error %lu\n", path,
            (unsigned long)GetLastError());
    return false;
  }
#else
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "desktop host: %s\n", dlerror());
    return false;
  }
#endif
  lib.setParams = (SetParamsFn)loadCall(library, "setParams");
  lib.setParam = (SetParamFn)loadCall(library, "setParam");
  lib.getSeries = (GetSeriesFn)loadCall(library, "getSeries");
  lib.getStep = (GetStepFn)loadCall(library, "getStep");
  lib.getLength = (GetLengthFn)loadCall(library, "getLength");
  lib.runModelFile = (RunModelFileFn)loadCall(library, "runModelFile");
  lib.settingsInit = (SettingsInitFn)loadCall(library, "fennow_settings_init");
  lib.engineNew = (EngineNewFn)loadCall(library, "fennow_engine_new");
  lib.engineFree = (EngineFreeFn)loadCall(library, "fennow_engine_free");
  lib.engineRun = (EngineRunFn)loadCall(library, "fennow_engine_run");
  lib.engineError = (EngineErrorFn)loadCall(library, "fennow_engine_error");
  return lib.setParams && lib.setParam && lib.getSeries && lib.getStep && lib.getLength && lib.runModelFile &&
         lib.settingsInit && lib.engineNew && lib.engineFree && lib.engineRun && lib.engineError;
}

static void printNumber(FILE* file, double value) {
  if (value != value)
    fputs(",NaN", file); /* C runtimes spell NaN differently */
  else
    fprintf(file, ",%.17g", value);
}

static bool writeReadBack(const struct Worker* worker) {
  FILE* file = fopen("readback.txt", "w");
  if (file == NULL) return false;
  fputs("output_variable,returned,counter,stocked_length,series,role", file);
  for (int i = 0; i <= 10; ++i) fprintf(file, ",level%d", i);
  fputc('\n', file);
  for (int n = 0; n < READ_BACKS; ++n) {
    for (int a = 1; a <= worker->seriesCount; ++a) {
      for (int b = 0; b <= 4; ++b) {
        fprintf(file, "%d,%d,%d", n == 0 ? 1 : (int)kReadBackVariables[n - 1], (int)worker->results[n],
                (int)worker->lastStep[n]);
        printNumber(file, worker->stockedLength);
        fprintf(file, ",%d,%d", a, b);
        for (int i = 0; i <= 10; ++i) printNumber(file, worker->series[n][a][b][i]);
        fputc('\n', file);
      }
    }
  }
  return fclose(file) == 0;
}

int main(int argc, char** argv) {
  static struct Worker worker; /* large: not on the stack */
  const char* const mode = argc > 5 ? argv[5] : "default";
  worker.engine = argc == 7 && strcmp(argv[6], "engine") == 0;
  if (argc < 5 || argc > 7 || (argc == 7 && !worker.engine)) {
    fprintf(stderr, "usage: desktop_host LIBRARY SPECIES SCENARIO_TYPE SERIES "
                    "[default|x87-64|mxcsr-unmasked [engine]]\n");
    return 2;
  }
  worker.species = atoi(argv[2]);
  worker.scenarioType = atoi(argv[3]);
  worker.seriesCount = atoi(argv[4]);
  if (strcmp(mode, "default") == 0) {
    worker.mode = FP_DEFAULT;
  } else if (strcmp(mode, "x87-64") == 0) {
    worker.mode = FP_X87_64;
  } else if (strcmp(mode, "mxcsr-unmasked") == 0) {
    worker.mode = FP_MXCSR_UNMASKED;
  } else {
    fprintf(stderr, "desktop host: unknown mode %s (default, x87-64 or mxcsr-unmasked)\n", mode);
    return 2;
  }
#if !defined(HOST_X86)
  if (worker.mode != FP_DEFAULT) {
    fprintf(stderr, "desktop host: the modes x87-64 and mxcsr-unmasked need an x86 processor\n");
    return 2;
  }
#endif
  if (worker.seriesCount < 1 || worker.seriesCount > 6) {
    fprintf(stderr, "desktop host: SERIES %s is not 1..6\n", argv[4]);
    return 2;
  }
  if (!loadLibrary(argv[1])) return 1;
#if defined(_WIN32)
  CreateDirectoryA("output", NULL);
  if (worker.engine) CreateDirectoryA("engine", NULL);
#else
  mkdir("output", 0777);
  if (worker.engine) mkdir("engine", 0777);
#endif

  /* Licence density 5, default indices, one Generic angler group; output variable 1 (fish density)
     read back as SERIES series with the minimum size limit (column 5) as x. */
  lib.setParams(worker.species, 5.0, worker.scenarioType, 0, 2, 2, 2, 3, 0, 0, 0, 0, 0, 1,
                worker.seriesCount, 5, 5, 5, 5, 5, 5);

#if defined(_WIN32)
  HANDLE thread = CreateThread(NULL, 0, workerMain, &worker, 0, NULL);
  if (thread == NULL) return 1;
#else
  pthread_t thread;
  if (pthread_create(&thread, NULL, workerMain, &worker) != 0) return 1;
#endif
  /* The counter as the host polls it: every value that differs from the last one seen. */
  int32_t seen[4096];
  int count = 0;
  seen[count++] = lib.getStep();
  while (!atomic_load(&worker.done)) {
    const int32_t step = lib.getStep();
    if (step != seen[count - 1] && count < 4096) seen[count++] = step;
    sleepMilliseconds(1);
  }
  if (worker.lastStep[0] != seen[count - 1] && count < 4096) seen[count++] = worker.lastStep[0];
#if defined(_WIN32)
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
#else
  pthread_join(thread, NULL);
#endif

  int failures = 0;
  /* 1 while the call pauses, 2 .. 1 + S during the sweep, 1001 and more while the table is read, -1.
     The poller may miss any of them while it waits for a core; those it sees only rise, and -1 stays. */
  int32_t sweepTop = 1;
  bool rising = true;
  for (int n = 1; n < count; ++n) {
    if (seen[n] == -1) break;
    if (seen[n] < seen[n - 1]) rising = false;
    if (seen[n] < 1001) sweepTop = seen[n];
  }
  if (!rising || seen[count - 1] != -1 || worker.results[0] != 0) {
    fprintf(stderr, "desktop host: the sweep returned %d; counter seen:", (int)worker.results[0]);
    for (int n = 0; n < count; ++n) fprintf(stderr, " %d", (int)seen[n]);
    fputc('\n', stderr);
    ++failures;
  }
  for (int n = 1; n < READ_BACKS; ++n) {
    if (worker.results[n] != 0 || worker.lastStep[n] != -1) {
      fprintf(stderr, "desktop host: read-back of output variable %d returned %d, counter %d\n",
              (int)kReadBackVariables[n - 1], (int)worker.results[n], (int)worker.lastStep[n]);
      ++failures;
    }
  }
  if (worker.engine && worker.engineResult != FENNOW_OK) {
    fprintf(stderr, "desktop host: the engine's sweep returned %d: %s\n", worker.engineResult,
            worker.engineError);
    ++failures;
  }
  if (worker.stateChanged != 0) {
    fprintf(stderr, "desktop host: %d calls left the worker's floating-point state changed\n",
            worker.stateChanged);
    ++failures;
  }
  if (!writeReadBack(&worker)) {
    fprintf(stderr, "desktop host: cannot write readback.txt\n");
    ++failures;
  }
  printf("desktop host: %d level simulations (counter 1, 2 .. %d, 1001 .. -1, %d values seen), "
         "%d read-backs%s, floating-point state %s\n",
         (int)sweepTop - 1, (int)sweepTop, count, READ_BACKS, worker.engine ? ", the engine's sweep" : "",
         worker.stateChanged == 0 ? "given back" : "changed");
  return failures == 0 ? 0 : 1;
}
