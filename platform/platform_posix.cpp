// POSIX stand-in for the Win32 layer.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/platform_internal.h"
#include "platform/posix_folder_cache.h"
#include "platform/posix_paths.h"

namespace platform {

bool FailureMayPass(int error) { return error == EBUSY || error == EINTR || error == EAGAIN; }

bool PathExists(const char* path) {
  struct stat info;
  return stat(MapPath(path).c_str(), &info) == 0;
}

bool MakeWritable(const char* path) {
  std::string mapped = MapPath(path);
  struct stat info;
  if (stat(mapped.c_str(), &info) != 0) return false;
  return chmod(mapped.c_str(), (info.st_mode & 07777) | S_IRUSR | S_IWUSR) == 0;
}

bool RemoveFile(const char* path) {
  if (InjectedFault(FileOp::kRemove, path)) return false;
  std::string mapped = MapPath(path);
  if (unlink(mapped.c_str()) != 0) return false;
  NoteRemoved(mapped);
  TellDiskWatch(DiskChange::kRemove, mapped.c_str());
  return true;
}

// POSIX rename replaces its target; Windows' MoveFileA does not, and the
// migration relies on that, so an existing target (in any letter case) fails.
bool RenameNoReplace(const char* from, const char* to) {
  if (InjectedFault(FileOp::kRename, from)) return false;
  std::string source = MapPath(from);
  std::string target = MapPath(to);
  struct stat info;
  if (lstat(target.c_str(), &info) == 0) {
    errno = EEXIST;
    return false;
  }
  if (std::rename(source.c_str(), target.c_str()) != 0) return false;
  NoteRemoved(source);
  NoteCreated(target);
  TellDiskWatch(DiskChange::kRename, source.c_str(), target.c_str());
  return true;
}

bool MakeDirectory(const char* path) {
  if (InjectedFault(FileOp::kMakeDirectory, path)) return false;
  std::string mapped = MapPath(path);
  if (mkdir(mapped.c_str(), 0777) != 0) return false;
  NoteCreated(mapped);
  TellDiskWatch(DiskChange::kCreate, mapped.c_str());
  return true;
}

bool IsDirectory(const char* path) {
  struct stat info;
  return stat(MapPath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool RemoveEmptyFolder(const char* path) {
  if (InjectedFault(FileOp::kRemoveFolder, path)) return false;
  std::string mapped = MapPath(path);
  if (rmdir(mapped.c_str()) != 0) return false;
  NoteRemoved(mapped);
  TellDiskWatch(DiskChange::kRemove, mapped.c_str());
  return true;
}

// With a disk watch set the watch is the disk: it is told of the sync,
// which the system is spared.
bool SyncFile(std::FILE* file) {
  if (InjectedFault(FileOp::kSync, "")) return false;
  if (std::fflush(file) != 0 || (!DiskWatched() && fdatasync(fileno(file)) != 0)) return false;
  TellDiskWatch(DiskChange::kSyncFile, nullptr, nullptr, fileno(file));
  return true;
}

bool SyncFolder(const char* path) { return !InjectedFault(FileOp::kSync, path) && SyncMappedFolder(MapPath(path)); }

bool SyncMappedFolder(const std::string& mapped) {
  int fd = open(mapped.empty() ? "." : mapped.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // A file system that cannot sync a folder says EINVAL: there, as on
  // Windows, there is nothing more to do.
  const bool synced = DiskWatched() || fsync(fd) == 0 || errno == EINVAL;
  const int reason = errno;
  close(fd);
  errno = reason;
  if (synced) TellDiskWatch(DiskChange::kSyncFolder, mapped.c_str());
  return synced;
}

struct LockFile {
  int fd;
  std::string path;  // mapped
};

LockState TakeLockFile(const char* path, LockFile** lock) {
  *lock = nullptr;
  const std::string mapped = MapPath(path);
  // The holder deletes the file before it lets go: a lock won on a file that
  // is no longer at the path guards nothing, and the open is tried again.
  for (int tries = 0; tries < 100; ++tries) {
    if (InjectedFault(FileOp::kOpen, path)) return LockState::kFailed;
    struct stat before;
    const bool existed = DiskWatched() && lstat(mapped.c_str(), &before) == 0;
    int fd = open(mapped.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return LockState::kFailed;
    NoteCreated(mapped);
    if (DiskWatched() && !existed) TellDiskWatch(DiskChange::kCreate, mapped.c_str());
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int reason = errno;
      close(fd);
      errno = reason;
      return reason == EWOULDBLOCK ? LockState::kHeldElsewhere : LockState::kFailed;
    }
    struct stat held, named;
    if (fstat(fd, &held) == 0 && stat(mapped.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      *lock = new LockFile{fd, mapped};
      return LockState::kTaken;
    }
    close(fd);
  }
  return LockState::kHeldElsewhere;  // taken and let go faster than we could look
}

void ReleaseLockFile(LockFile* lock) {
  if (!lock) return;
  if (unlink(lock->path.c_str()) == 0) {
    NoteRemoved(lock->path);
    TellDiskWatch(DiskChange::kRemove, lock->path.c_str());
  }
  close(lock->fd);
  delete lock;
}

bool SystemFreeDiskBytes(const char* path, uint64_t* bytes) {
  struct statvfs info;
  if (statvfs(MapPath(path).c_str(), &info) != 0) return false;
  *bytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
  return true;
}

bool MakeAbsolutePath(const char* path, char* out, std::size_t size) {
  bool drive = std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  std::string full = path;
  if (!drive && path[0] != '/' && path[0] != '\\') {
    char here[4096];
    if (!getcwd(here, sizeof here)) return false;
    full = std::string(here) + "/" + path;
  }
  if (full.size() >= size) return false;
  std::memcpy(out, full.c_str(), full.size() + 1);
  return true;
}

std::FILE* OpenFile(const char* path, const char* mode) {
  if (InjectedFault(FileOp::kOpen, path)) return nullptr;
  std::string mapped = MapPath(path);
  // Writing and appending create the file when it is missing.
  const bool creates = std::strchr(mode, 'w') || std::strchr(mode, 'a');
  struct stat before;
  const bool existed = creates && DiskWatched() && lstat(mapped.c_str(), &before) == 0;
  std::FILE* file = std::fopen(mapped.c_str(), mode);
  if (file && creates) NoteCreated(mapped);
  if (file && creates && DiskWatched() && !existed) TellDiskWatch(DiskChange::kCreate, mapped.c_str());
  return file;
}

std::FILE* CreateNewFile(const char* path, const char* mode) {
  if (InjectedFault(FileOp::kOpen, path)) return nullptr;
  std::string mapped = MapPath(path);
  // O_EXCL with O_CREAT never follows a link at the name.
  const int fd = open(mapped.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, mode);
  if (!file) {
    const int cause = errno;
    close(fd);
    unlink(mapped.c_str());
    errno = cause;
    return nullptr;
  }
  NoteCreated(mapped);
  return file;
}

struct DirSearch {
  DIR* dir;
  std::string folder;
};

static bool ReadEntry(DirSearch* search, DirEntry* entry) {
  dirent* found = readdir(search->dir);
  if (!found) return false;
  std::strncpy(entry->name, found->d_name, sizeof entry->name - 1);
  entry->name[sizeof entry->name - 1] = '\0';
  std::string full = search->folder + "/" + found->d_name;
  struct stat info;
  entry->isDirectory = stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  return true;
}

DirSearch* FindFirstEntry(const char* folder, DirEntry* first) {
  std::string mapped = MapPath(folder);
  if (mapped.empty()) mapped = ".";
  DIR* dir = opendir(mapped.c_str());
  if (!dir) return nullptr;
  DirSearch* search = new DirSearch{dir, mapped};
  if (!ReadEntry(search, first)) {
    FindClose(search);
    return nullptr;
  }
  return search;
}

bool FindNextEntry(DirSearch* search, DirEntry* next) { return ReadEntry(search, next); }

void FindClose(DirSearch* search) {
  if (!search) return;
  closedir(search->dir);
  delete search;
}

uint32_t SystemTickCount() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                               static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

void SystemSleep(uint32_t ms) {
  timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

void SystemDebugOutput(const char* text) {
  if (GetEnv("TH2_DEBUG")) std::fputs(text, stderr);
}

// The registry lives in posix_registry.cpp (the Wine prefix's system.reg).

bool SystemFindResource(int, const unsigned char**, uint32_t*) { return false; }

void SystemPumpEvents(void*) {}

bool OwnProgramPath(char* out, uint32_t size) {
  if (size == 0) return false;
  const ssize_t length = readlink("/proc/self/exe", out, size);
  if (length <= 0 || static_cast<std::size_t>(length) >= size) return false;
  out[length] = '\0';
  return true;
}

// A running program's file can be deleted here.
bool RemoveProgramFile(const char* path) { return RemoveFile(path); }

}  // namespace platform
