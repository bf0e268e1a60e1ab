/* Preloaded into th2patch13 by the crash-point sweep (scripts/crash-sweep)
 * and the front end's tests. It counts the program's calls that open, write,
 * rename, create or remove files below the folder TH2_KILL_UNDER (the game
 * folder: so the count ends with the install, not with its messages) and
 * sends the program SIGKILL, or the signal numbered TH2_KILL_SIGNAL, at the
 * call numbered TH2_KILL_AT. That is as good as a kill from outside at that
 * instant, but lands on the same point every run. With TH2_KILL_COUNT=FILE
 * it writes the number of calls to FILE at exit.
 *
 * With TH2_FULL_AFTER=N the disk below the folder fills up instead: after N
 * more bytes written to files there (only to those whose path ends in
 * TH2_FULL_FILE, when it is set), a write falls short with ENOSPC; with
 * TH2_FULL_SHOWN=1 as well, the free space the folder's volume reports is
 * what is left of N. With
 * TH2_REFUSE_REMOVE=SUFFIX, removing a file or folder whose path ends in
 * SUFFIX fails with EACCES, as in a folder the user may not change. With
 * TH2_FREE_BYTES=N the volume of the folder tells that N bytes are free.
 *
 * The calls relative to a folder's descriptor (openat, renameat, mkdirat,
 * unlinkat, as the program makes them below the game folder) count as the
 * calls by path do, by the path of their folder; opening a folder to walk
 * through it is no call of its own. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

static long gCalls = 0;
/* The files open below the folder, whose writes count too. */
#define kMaxOpen 64
static FILE* gOpen[kMaxOpen];
/* Which of them fill the disk (TH2_FULL_AFTER). */
static int gFills[kMaxOpen];

static int FillsDisk(const char* path) {
  const char* file = getenv("TH2_FULL_FILE");
  if (!getenv("TH2_FULL_AFTER")) return 0;
  if (!file) return 1;
  size_t length = strlen(path), suffix = strlen(file);
  return length >= suffix && strcmp(path + length - suffix, file) == 0;
}

/* The bytes the disk still takes (TH2_FULL_AFTER at first). */
static long long* Left(void) {
  static long long left = -2;
  if (left == -2) left = atoll(getenv("TH2_FULL_AFTER"));
  return &left;
}

/* How many of `count` bytes still fit on the disk; the rest are refused. */
static size_t Room(size_t count) {
  long long* left = Left();
  size_t room = (long long)count <= *left ? count : (size_t)*left;
  *left -= (long long)room;
  return room;
}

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
      gFills[i] = FillsDisk(path);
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
  int fills = 0;
  for (int i = 0; i < kMaxOpen; ++i) {
    if (gOpen[i] && gOpen[i] == file) {
      Count();
      fills = gFills[i];
    }
  }
  if (!fills || size == 0) return NEXT(fwrite)(data, size, count, file);
  size_t room = Room(size * count) / size;
  size_t written = room ? NEXT(fwrite)(data, size, room, file) : 0;
  if (written < count) errno = ENOSPC;
  return written;
}
int rename(const char* from, const char* to) {
  CountPath(from);
  return NEXT(rename)(from, to);
}
int mkdir(const char* path, mode_t mode) {
  CountPath(path);
  return NEXT(mkdir)(path, mode);
}
static int Refused(const char* path) {
  const char* suffix = getenv("TH2_REFUSE_REMOVE");
  if (!suffix || !path) return 0;
  size_t length = strlen(path), n = strlen(suffix);
  if (length < n || strcmp(path + length - n, suffix) != 0) return 0;
  errno = EACCES;
  return 1;
}
int rmdir(const char* path) {
  CountPath(path);
  return Refused(path) ? -1 : NEXT(rmdir)(path);
}
int unlink(const char* path) {
  CountPath(path);
  return Refused(path) ? -1 : NEXT(unlink)(path);
}

static void TellFree(const char* path, struct statvfs* info) {
  const char* free = getenv("TH2_FREE_BYTES");
  if (free && Under(path) && info->f_frsize) info->f_bavail = (fsblkcnt_t)(atoll(free) / (long long)info->f_frsize);
}

/* The volume below the folder, with TH2_FULL_AFTER: as full as the writes
 * so far left it. */
static void ReportLeft(const char* path, struct statvfs* info) {
  const char* shown = getenv("TH2_FULL_SHOWN");
  if (!getenv("TH2_FULL_AFTER") || !shown || strcmp(shown, "1") != 0 || !Under(path) || info->f_frsize == 0) return;
  info->f_bavail = info->f_bfree = (fsblkcnt_t)(*Left() / (long long)info->f_frsize);
}
int statvfs(const char* path, struct statvfs* info) {
  int result = NEXT(statvfs)(path, info);
  if (result == 0) {
    TellFree(path, info);
    ReportLeft(path, info);
  }
  return result;
}

/* The path a call relative to `folder` names, or null when it cannot be told. */
static const char* AtPath(int folder, const char* name, char* buffer, size_t size) {
  if (!name) return NULL;
  if (name[0] == '/' || folder == AT_FDCWD) return name;
  char link[64], where[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
  ssize_t length = readlink(link, where, sizeof where - 1);
  if (length < 0) return NULL;
  where[length] = '\0';
  snprintf(buffer, size, "%s/%s", where, name);
  return buffer;
}

/* The descriptors openat gave for files below the folder, for fdopen. */
static int gOpenFds[kMaxOpen];
static const char* gOpenFdPaths[kMaxOpen];
static int gOpenFdCount = 0;

static void ForgetFd(int fd) {
  for (int i = 0; i < gOpenFdCount; ++i) {
    if (gOpenFds[i] != fd) continue;
    free((void*)gOpenFdPaths[i]);
    gOpenFds[i] = gOpenFds[gOpenFdCount - 1];
    gOpenFdPaths[i] = gOpenFdPaths[gOpenFdCount - 1];
    --gOpenFdCount;
    return;
  }
}

/* A descriptor number is used again once closed: the newest open holds it. */
static int OpenedAt(int fd, const char* path) {
  if (fd >= 0) ForgetFd(fd);
  if (fd < 0 || !Under(path) || gOpenFdCount == kMaxOpen) return fd;
  gOpenFds[gOpenFdCount] = fd;
  gOpenFdPaths[gOpenFdCount] = strdup(path);
  ++gOpenFdCount;
  return fd;
}

static int OpenAt(int folder, const char* name, int flags, mode_t mode, int (*next)(int, const char*, int, ...)) {
  char buffer[8192];
  const char* path = AtPath(folder, name, buffer, sizeof buffer);
  if (flags & O_DIRECTORY) return next(folder, name, flags, mode);
  CountPath(path);
  return path ? OpenedAt(next(folder, name, flags, mode), path) : next(folder, name, flags, mode);
}

int openat(int folder, const char* name, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  return OpenAt(folder, name, flags, mode, NEXT(openat));
}
/* The same call under its large-file name. */
int openat64(int folder, const char* name, int flags, ...) __attribute__((alias("openat")));
FILE* fdopen(int fd, const char* mode) {
  FILE* file = NEXT(fdopen)(fd, mode);
  for (int i = 0; file && i < gOpenFdCount; ++i) {
    if (gOpenFds[i] != fd) continue;
    Opened(file, gOpenFdPaths[i]);
    break;
  }
  ForgetFd(fd);
  return file;
}
int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  char buffer[8192];
  CountPath(AtPath(fromFolder, from, buffer, sizeof buffer));
  return NEXT(renameat)(fromFolder, from, toFolder, to);
}
int mkdirat(int folder, const char* path, mode_t mode) {
  char buffer[8192];
  CountPath(AtPath(folder, path, buffer, sizeof buffer));
  return NEXT(mkdirat)(folder, path, mode);
}
int unlinkat(int folder, const char* name, int flags) {
  char buffer[8192];
  const char* path = AtPath(folder, name, buffer, sizeof buffer);
  CountPath(path);
  return Refused(path) ? -1 : NEXT(unlinkat)(folder, name, flags);
}
