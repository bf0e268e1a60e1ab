/* Preloaded into th2patch13 by the crash-point sweep (scripts/crash-sweep)
 * and the front end's tests. It counts the program's calls that open, write,
 * rename, create or remove files below the folder TH2_KILL_UNDER (the game
 * folder: so the count ends with the install, not with its messages) and
 * sends the program SIGKILL, or the signal numbered TH2_KILL_SIGNAL, at the
 * call numbered TH2_KILL_AT. That is as good as a kill from outside at that
 * instant, but lands on the same point every run. With TH2_KILL_COUNT=FILE
 * it writes the number of calls to FILE at exit. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

static long gCalls = 0;
/* The files open below the folder, whose writes count too. */
#define kMaxOpen 64
static FILE* gOpen[kMaxOpen];

static int Under(const char* path) {
  const char* folder = getenv("TH2_KILL_UNDER");
  if (!folder || !path) return 0;
  size_t length = strlen(folder);
  if (path[0] != '/') return 1; /* relative: the program works inside the game folder */
  return strncmp(path, folder, length) == 0 && (path[length] == '/' || path[length] == '\0');
}

static void Count(void) {
  static long killAt = -1;
  static int signal = SIGKILL;
  if (killAt < 0) {
    const char* at = getenv("TH2_KILL_AT");
    const char* number = getenv("TH2_KILL_SIGNAL");
    killAt = at ? atol(at) : 0;
    if (number) signal = atoi(number);
  }
  if (++gCalls == killAt) kill(getpid(), signal);
}

static void CountPath(const char* path) {
  if (Under(path)) Count();
}

static FILE* Opened(FILE* file, const char* path) {
  if (!file || !Under(path)) return file;
  for (int i = 0; i < kMaxOpen; ++i) {
    if (!gOpen[i]) {
      gOpen[i] = file;
      break;
    }
  }
  return file;
}

__attribute__((destructor)) static void Report(void) {
  const char* file = getenv("TH2_KILL_COUNT");
  if (!file) return;
  FILE* out = NEXT(fopen)(file, "w");
  if (!out) return;
  fprintf(out, "%ld\n", gCalls);
  NEXT(fclose)(out);
}

FILE* fopen(const char* path, const char* mode) {
  CountPath(path);
  return Opened(NEXT(fopen)(path, mode), path);
}
FILE* fopen64(const char* path, const char* mode) {
  CountPath(path);
  return Opened(NEXT(fopen64)(path, mode), path);
}
int fclose(FILE* file) {
  for (int i = 0; i < kMaxOpen; ++i)
    if (gOpen[i] == file) gOpen[i] = NULL;
  return NEXT(fclose)(file);
}
size_t fwrite(const void* data, size_t size, size_t count, FILE* file) {
  for (int i = 0; i < kMaxOpen; ++i)
    if (gOpen[i] && gOpen[i] == file) Count();
  return NEXT(fwrite)(data, size, count, file);
}
int rename(const char* from, const char* to) {
  CountPath(from);
  return NEXT(rename)(from, to);
}
int mkdir(const char* path, mode_t mode) {
  CountPath(path);
  return NEXT(mkdir)(path, mode);
}
int rmdir(const char* path) {
  CountPath(path);
  return NEXT(rmdir)(path);
}
int unlink(const char* path) {
  CountPath(path);
  return NEXT(unlink)(path);
}
