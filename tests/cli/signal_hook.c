/* Loaded with LD_PRELOAD into the program under test: sends a signal to the process itself just
 * before the n-th call of a kind, as a crash, a kill or Ctrl-C at that very moment would come.
 *   FENNOW_HOOK_AT=n        the call (1-based); without it the hook only counts
 *   FENNOW_HOOK_SIGNAL=s    the signal number (default 9, SIGKILL)
 *   FENNOW_HOOK_CALLS=k     "commit" (default): rename, unlink, remove and write to a commit record;
 *                           "open": fopen of a result set's temporary file
 *   FENNOW_HOOK_COUNT=path  where the number of calls counted is written at exit
 * With SIGSTOP the process stops before the call and goes on with it when continued. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static long hookAt = -1;
static int hookSignal = SIGKILL;
static int countOpens = 0;
static const char* countPath = NULL;
static long counted = 0;

static void writeCount(void) {
  if (countPath == NULL) return;
  FILE* file = fopen(countPath, "w");
  if (file == NULL) return;
  fprintf(file, "%ld\n", __atomic_load_n(&counted, __ATOMIC_SEQ_CST));
  fclose(file);
}

__attribute__((constructor)) static void setUp(void) {
  const char* at = getenv("FENNOW_HOOK_AT");
  const char* signal = getenv("FENNOW_HOOK_SIGNAL");
  const char* calls = getenv("FENNOW_HOOK_CALLS");
  if (at != NULL) hookAt = atol(at);
  if (signal != NULL) hookSignal = atoi(signal);
  countOpens = calls != NULL && strcmp(calls, "open") == 0;
  countPath = getenv("FENNOW_HOOK_COUNT");
  if (countPath != NULL) atexit(writeCount);
}

static void count(void) {
  const long n = __atomic_add_fetch(&counted, 1, __ATOMIC_SEQ_CST);
  if (n == hookAt) kill(getpid(), hookSignal);
}

static int isSetFile(const char* path) { return path != NULL && strstr(path, "/.fennow-") != NULL; }

typedef int (*RenameCall)(const char*, const char*);
typedef int (*PathCall)(const char*);
typedef ssize_t (*WriteCall)(int, const void*, size_t);
typedef FILE* (*OpenCall)(const char*, const char*);

/* The call the hook stands in front of. */
#define NEXT(name, type)                             \
  static type next = NULL;                           \
  if (next == NULL) {                                \
    void* found = dlsym(RTLD_NEXT, name);            \
    memcpy(&next, &found, sizeof next);              \
  }

int rename(const char* from, const char* to) {
  NEXT("rename", RenameCall)
  if (!countOpens) count();
  return next(from, to);
}

int unlink(const char* path) {
  NEXT("unlink", PathCall)
  if (!countOpens) count();
  return next(path);
}

int remove(const char* path) {
  NEXT("remove", PathCall)
  if (!countOpens) count();
  return next(path);
}

ssize_t write(int fd, const void* buffer, size_t size) {
  NEXT("write", WriteCall)
  if (!countOpens) {
    char link[64];
    char target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length > 0) {
      target[length] = '\0';
      if (strstr(target, ".commit") != NULL) count();
    }
  }
  return next(fd, buffer, size);
}

FILE* fopen(const char* path, const char* mode) {
  NEXT("fopen", OpenCall)
  if (countOpens && isSetFile(path)) count();
  return next(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  NEXT("fopen64", OpenCall)
  if (countOpens && isSetFile(path)) count();
  return next(path, mode);
}
