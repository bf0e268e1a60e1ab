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
#include "platform/posix_below.h"
#include "platform/posix_folder_cache.h"
#include "platform/posix_paths.h"

namespace platform {

bool FailureMayPass(int error) { return error == EBUSY || error == EINTR || error == EAGAIN; }

NameKind KindOf(const FileName& name, std::string* link) {
  Parent parent;
  if (!OpenParent(name, &parent)) {
    if (parent.link.empty()) return NameKind::kNone;
    if (link) *link = parent.link;
    return NameKind::kLink;
  }
  const NameKind kind = KindIn(parent);
  if (kind == NameKind::kLink && link) *link = name.below;
  return kind;
}

// A whole path is followed to what it names, as the file-status query does;
// below a folder the link itself counts.
bool PathExists(const FileName& path) {
  Parent parent;
  if (!OpenParent(path, &parent)) return false;
  struct stat info;
  return fstatat(parent.fd, parent.leaf.empty() ? "" : parent.leaf.c_str(), &info,
                 parent.leaf.empty() ? AT_EMPTY_PATH : parent.noFollow) == 0;
}

bool MakeWritable(const FileName& path) {
  Parent parent;
  if (!OpenParent(path, &parent)) return false;
  struct stat info;
  if (fstatat(parent.fd, parent.leaf.c_str(), &info, parent.noFollow) != 0) return false;
  // A link has no mode of its own here; changing it would change its target's.
  if (S_ISLNK(info.st_mode)) {
    errno = ELOOP;
    return false;
  }
  return fchmodat(parent.fd, parent.leaf.c_str(), (info.st_mode & 07777) | S_IRUSR | S_IWUSR, 0) == 0;
}

namespace {
// Removes the name itself (a link too) with unlinkat's `flags`.
bool RemoveName(const FileName& path, FileOp op, int flags) {
  if (InjectedFault(op, path.Whole().c_str())) return false;
  Parent parent;
  if (!OpenParent(path, &parent) || unlinkat(parent.fd, parent.leaf.c_str(), flags) != 0) return false;
  NoteRemoved(parent.mapped);
  TellDiskWatch(DiskChange::kRemove, parent.mapped.c_str());
  return true;
}
}  // namespace

bool RemoveFile(const FileName& path) { return RemoveName(path, FileOp::kRemove, 0); }

// POSIX rename replaces its target; Windows' MoveFileA does not, and the
// migration relies on that, so an existing target (in any letter case) fails.
bool RenameNoReplace(const FileName& from, const FileName& to) {
  if (InjectedFault(FileOp::kRename, from.Whole().c_str())) return false;
  Parent source, target;
  if (!OpenParent(from, &source) || !OpenParent(to, &target)) return false;
  if (source.leaf.empty() || target.leaf.empty()) {
    errno = EINVAL;
    return false;
  }
  struct stat info;
  if (fstatat(target.fd, target.leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  if (renameat(source.fd, source.leaf.c_str(), target.fd, target.leaf.c_str()) != 0) return false;
  NoteRemoved(source.mapped);
  NoteCreated(target.mapped);
  TellDiskWatch(DiskChange::kRename, source.mapped.c_str(), target.mapped.c_str());
  return true;
}

bool MakeDirectory(const FileName& path) {
  if (InjectedFault(FileOp::kMakeDirectory, path.Whole().c_str())) return false;
  Parent parent;
  if (!OpenParent(path, &parent) || mkdirat(parent.fd, parent.leaf.c_str(), 0777) != 0) return false;
  NoteCreated(parent.mapped);
  TellDiskWatch(DiskChange::kCreate, parent.mapped.c_str());
  return true;
}

bool IsDirectory(const FileName& path) {
  Parent parent;
  if (!OpenParent(path, &parent)) return false;
  struct stat info;
  return fstatat(parent.fd, parent.leaf.c_str(), &info, parent.leaf.empty() ? AT_EMPTY_PATH : parent.noFollow) == 0 &&
         S_ISDIR(info.st_mode);
}

bool RemoveEmptyFolder(const FileName& path) { return RemoveName(path, FileOp::kRemoveFolder, AT_REMOVEDIR); }

// With a disk watch set the watch is the disk: it is told of the sync,
// which the system is spared.
bool SyncFile(std::FILE* file) {
  if (InjectedFault(FileOp::kSync, "")) return false;
  if (std::fflush(file) != 0 || (!DiskWatched() && fdatasync(fileno(file)) != 0)) return false;
  TellDiskWatch(DiskChange::kSyncFile, nullptr, nullptr, fileno(file));
  return true;
}

bool SyncFolder(const FileName& path) {
  if (InjectedFault(FileOp::kSync, path.Whole().c_str())) return false;
  Parent parent;
  if (!OpenParent(path, &parent)) return false;
  return SyncOpenFolder(OpenFolderIn(parent), parent.mapped);
}

bool SyncMappedFolder(const std::string& mapped) {
  return SyncOpenFolder(open(mapped.empty() ? "." : mapped.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), mapped);
}

bool SyncOpenFolder(int fd, const std::string& mapped) {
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
  // is no longer at the path guards nothing, and the open is tried again. A
  // link at the name is never opened: it would create its target.
  for (int tries = 0; tries < 100; ++tries) {
    if (InjectedFault(FileOp::kOpen, path)) return LockState::kFailed;
    struct stat before;
    const bool existed = DiskWatched() && lstat(mapped.c_str(), &before) == 0;
    int fd = open(mapped.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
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
  // f_bavail leaves out the blocks reserved for the superuser and counts in units of f_frsize. The
  // product is taken in 64 bits: 2,000,000 blocks of 4096 bytes make 8,192,000,000, too much for
  // 32.
  if (statvfs(MapPath(path).c_str(), &info) != 0) return false;
  *bytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
  return true;
}

// Only joins, so ".." parts and separators stay as given. In /home/me, "saves" becomes
// "/home/me/saves": 14 characters, which need a size of at least 15.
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

namespace {

// The open(2) flags of an fopen mode.
int OpenFlags(const char* mode) {
  const bool both = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'w':
      return (both ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a':
      return (both ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
      return both ? O_RDWR : O_RDONLY;
  }
}

// Opens the name with `flags` (and never through a link below a folder) as
// a stream in `mode`; a file it creates is told to the listings and the watch.
std::FILE* OpenStream(const FileName& path, int flags, const char* mode) {
  Parent parent;
  if (!OpenParent(path, &parent)) return nullptr;
  if (parent.leaf.empty()) {
    errno = EISDIR;
    return nullptr;
  }
  const bool creates = (flags & O_CREAT) != 0;
  struct stat before;
  const bool existed = creates && fstatat(parent.fd, parent.leaf.c_str(), &before, AT_SYMLINK_NOFOLLOW) == 0;
  const int fd = openat(parent.fd, parent.leaf.c_str(), flags | O_CLOEXEC | (parent.noFollow ? O_NOFOLLOW : 0), 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, mode);
  if (!file) {
    const int cause = errno;
    close(fd);
    if (creates && !existed) unlinkat(parent.fd, parent.leaf.c_str(), 0);
    errno = cause;
    return nullptr;
  }
  if (creates) NoteCreated(parent.mapped);
  if (creates && !existed) TellDiskWatch(DiskChange::kCreate, parent.mapped.c_str());
  return file;
}

}  // namespace

std::FILE* OpenFile(const FileName& path, const char* mode) {
  if (InjectedFault(FileOp::kOpen, path.Whole().c_str())) return nullptr;
  if (path.confined) return OpenStream(path, OpenFlags(mode), mode);
  std::string mapped = MapPath(path.below.c_str());
  // Writing and appending create the file when it is missing.
  const bool creates = std::strchr(mode, 'w') || std::strchr(mode, 'a');
  struct stat before;
  const bool existed = creates && DiskWatched() && lstat(mapped.c_str(), &before) == 0;
  std::FILE* file = std::fopen(mapped.c_str(), mode);
  if (file && creates) NoteCreated(mapped);
  if (file && creates && DiskWatched() && !existed) TellDiskWatch(DiskChange::kCreate, mapped.c_str());
  return file;
}

// O_EXCL with O_CREAT never follows a link at the name.
std::FILE* CreateNewFile(const FileName& path, const char* mode) {
  if (InjectedFault(FileOp::kOpen, path.Whole().c_str())) return nullptr;
  return OpenStream(path, O_WRONLY | O_CREAT | O_EXCL, mode);
}

struct DirSearch {
  DIR* dir;
  int noFollow;  // AT_SYMLINK_NOFOLLOW below a folder
};

static bool ReadEntry(DirSearch* search, DirEntry* entry) {
  dirent* found = readdir(search->dir);
  if (!found) return false;
  std::strncpy(entry->name, found->d_name, sizeof entry->name - 1);
  entry->name[sizeof entry->name - 1] = '\0';
  struct stat info;
  const int fd = dirfd(search->dir);
  entry->isLink = fstatat(fd, found->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
  entry->isDirectory = fstatat(fd, found->d_name, &info, search->noFollow) == 0 && S_ISDIR(info.st_mode);
  return true;
}

DirSearch* FindFirstEntry(const FileName& folder, DirEntry* first) {
  Parent parent;
  if (!OpenParent(folder, &parent)) return nullptr;
  const int fd = OpenFolderIn(parent);
  DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
  if (!dir) {
    if (fd >= 0) close(fd);
    return nullptr;
  }
  DirSearch* search = new DirSearch{dir, parent.noFollow};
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

// Monotonic time ignores changes to the wall clock. The sum is made in 64 bits and then cut to 32,
// so it wraps after about 49.7 days; unsigned subtraction of two ticks still gives the right span
// across one wrap.
uint32_t SystemTickCount() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                               static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

void SystemSleep(uint32_t ms) {
  // 1500 ms becomes 1 second and 500,000,000 nanoseconds, since the nanosecond part must stay
  // below one second.
  timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // An interrupted nanosleep stores the time left back in wait, so the loop sleeps only the
  // remainder and a stop signal does not shorten the pause.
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
