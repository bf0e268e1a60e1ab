// Win32 layer: the real API, always in its "A" forms.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_attributes.h"
#include "platform/platform.h"
#include "platform/platform_internal.h"

namespace platform {

namespace {

// errno for the system's error, as near as it has one.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    default:
      return EIO;
  }
}

// Passes the result on, with errno set from the system's error when it failed.
bool Checked(BOOL succeeded) {
  if (!succeeded) errno = ErrnoOf(GetLastError());
  return succeeded != 0;
}

}  // namespace

// A held file's refusal looks like any other "access denied": every failure
// may be one.
bool FailureMayPass(int) { return true; }

namespace {

uint32_t AttributesOf(const char* path) { return GetFileAttributesA(path); }

static_assert(kAttributeDirectory == FILE_ATTRIBUTE_DIRECTORY &&
                  kAttributeReparsePoint == FILE_ATTRIBUTE_REPARSE_POINT && kNoAttributes == INVALID_FILE_ATTRIBUTES,
              "the attribute bits are Windows' own");

// The whole path of `name`, when no reparse point stands on the way to it
// below its folder (nor at it, with `atNameToo`: a call that would go
// through it); false with ELOOP otherwise. The "A" API takes no folder
// handle, so the way is looked at just before the call acts.
bool Clear(const FileName& name, bool atNameToo, std::string* whole) {
  *whole = name.Whole();
  if (!name.confined) return true;
  bool atName = false;
  const std::string link = FirstLinkBelow(name, AttributesOf, &atName);
  if (link.empty() || (atName && !atNameToo)) return true;
  errno = ELOOP;
  return false;
}

}  // namespace

NameKind KindOf(const FileName& name, std::string* link) {
  bool atName = false;
  const std::string found = name.confined ? FirstLinkBelow(name, AttributesOf, &atName) : std::string();
  if (!found.empty()) {
    if (link) *link = found;
    return NameKind::kLink;
  }
  const NameKind kind = KindOfAttributes(GetFileAttributesA(name.Whole().c_str()));
  if (kind == NameKind::kLink && link) *link = name.below;
  return kind;
}

bool PathExists(const FileName& path) {
  std::string whole;
  return Clear(path, false, &whole) && GetFileAttributesA(whole.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MakeWritable(const FileName& path) {
  std::string whole;
  return Clear(path, true, &whole) && _chmod(whole.c_str(), _S_IREAD | _S_IWRITE) == 0;
}

bool RemoveFile(const FileName& path) {
  std::string whole;
  if (InjectedFault(FileOp::kRemove, path.Whole().c_str()) || !Clear(path, false, &whole)) return false;
  return std::remove(whole.c_str()) == 0;
}

// Without MOVEFILE_REPLACE_EXISTING it fails when the target exists, which
// is the rule we rely on; written through, the rename is on the disk when it
// returns, as no folder can be synced here. A reparse point at `from` moves
// as itself.
bool RenameNoReplace(const FileName& from, const FileName& to) {
  std::string source, target;
  if (InjectedFault(FileOp::kRename, from.Whole().c_str()) || !Clear(from, false, &source) ||
      !Clear(to, false, &target))
    return false;
  return Checked(MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH));
}

bool MakeDirectory(const FileName& path) {
  std::string whole;
  if (InjectedFault(FileOp::kMakeDirectory, path.Whole().c_str()) || !Clear(path, false, &whole)) return false;
  return Checked(CreateDirectoryA(whole.c_str(), nullptr));
}

bool IsDirectory(const FileName& path) {
  if (path.confined) return KindOf(path) == NameKind::kFolder;
  DWORD attributes = GetFileAttributesA(path.below.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A junction or a link to a folder goes as itself.
bool RemoveEmptyFolder(const FileName& path) {
  std::string whole;
  if (InjectedFault(FileOp::kRemoveFolder, path.Whole().c_str()) || !Clear(path, false, &whole)) return false;
  return Checked(RemoveDirectoryA(whole.c_str()));
}

// _commit is FlushFileBuffers on the file's handle.
bool SyncFile(std::FILE* file) {
  return !InjectedFault(FileOp::kSync, "") && std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
}

// The "A" API has no way to flush a folder's entries; the renames write
// themselves through instead (RenameNoReplace).
bool SyncFolder(const FileName& path) {
  std::string whole;
  return !InjectedFault(FileOp::kSync, path.Whole().c_str()) && Clear(path, true, &whole);
}

struct LockFile {
  HANDLE handle;
};

// Opened for nobody else to share and deleted when closed: while one process
// holds it no other can open it, and when it lets go (or ends) the file goes.
LockState TakeLockFile(const char* path, LockFile** lock) {
  *lock = nullptr;
  if (InjectedFault(FileOp::kOpen, path)) return LockState::kFailed;
  for (int tries = 0;; ++tries) {
    // A link at the name is opened as itself, never its target.
    HANDLE handle =
        CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      *lock = new LockFile{handle};
      return LockState::kTaken;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return LockState::kHeldElsewhere;
    // A lock file that its holder has just let go of refuses opens until it
    // is gone; a folder we may not write to refuses them for good.
    if (error != ERROR_ACCESS_DENIED || tries == 20) {
      errno = ErrnoOf(error);
      return LockState::kFailed;
    }
    Sleep(5);
  }
}

void ReleaseLockFile(LockFile* lock) {
  if (!lock) return;
  CloseHandle(lock->handle);
  delete lock;
}

bool SystemFreeDiskBytes(const char* path, uint64_t* bytes) {
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExA(path, &available, nullptr, nullptr)) return false;
  *bytes = available.QuadPart;
  return true;
}

bool MakeAbsolutePath(const char* path, char* out, std::size_t size) {
  DWORD length = GetFullPathNameA(path, static_cast<DWORD>(size), out, nullptr);
  return length > 0 && length < size;
}

std::FILE* OpenFile(const FileName& name, const char* mode) {
  std::string path;
  if (InjectedFault(FileOp::kOpen, name.Whole().c_str()) || !Clear(name, true, &path)) return nullptr;
  return std::fopen(path.c_str(), mode);
}

std::FILE* CreateNewFile(const FileName& name, const char* mode) {
  std::string whole;
  if (InjectedFault(FileOp::kOpen, name.Whole().c_str()) || !Clear(name, false, &whole)) return nullptr;
  const char* path = whole.c_str();
  // CREATE_NEW on the link itself: a file or a link at the name fails.
  HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD why = GetLastError();
    errno = why == ERROR_FILE_EXISTS || why == ERROR_ALREADY_EXISTS      ? EEXIST
            : why == ERROR_PATH_NOT_FOUND || why == ERROR_FILE_NOT_FOUND ? ENOENT
            : why == ERROR_ACCESS_DENIED                                 ? EACCES
                                                                         : EIO;
    return nullptr;
  }
  const bool text = std::strchr(mode, 'b') == nullptr;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | (text ? _O_TEXT : _O_BINARY));
  if (fd < 0) {
    CloseHandle(handle);
    DeleteFileA(path);
    errno = EIO;
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, mode);
  if (!file) {
    _close(fd);
    DeleteFileA(path);
    errno = EIO;
  }
  return file;
}

void BeginFolderCache() {}
void EndFolderCache() {}
uint32_t FolderScans() { return 0; }

struct DirSearch {
  HANDLE handle;
  bool confined;  // below a folder: a reparse point is no folder
};

static void CopyEntry(const WIN32_FIND_DATAA& found, bool confined, DirEntry* entry) {
  std::strncpy(entry->name, found.cFileName, sizeof entry->name - 1);
  entry->name[sizeof entry->name - 1] = '\0';
  entry->isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  entry->isDirectory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !(confined && entry->isLink);
}

DirSearch* FindFirstEntry(const FileName& folder, DirEntry* first) {
  std::string whole;
  if (!Clear(folder, true, &whole)) return nullptr;
  char pattern[264] = {};
  std::snprintf(pattern, sizeof pattern, "%s\\*", whole.c_str());
  WIN32_FIND_DATAA found;
  HANDLE handle = FindFirstFileA(pattern, &found);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  CopyEntry(found, folder.confined, first);
  return new DirSearch{handle, folder.confined};
}

bool FindNextEntry(DirSearch* search, DirEntry* next) {
  WIN32_FIND_DATAA found;
  if (!FindNextFileA(search->handle, &found)) return false;
  CopyEntry(found, search->confined, next);
  return true;
}

void FindClose(DirSearch* search) {
  if (!search) return;
  ::FindClose(search->handle);
  delete search;
}

uint32_t SystemTickCount() { return GetTickCount(); }
void SystemSleep(uint32_t ms) { Sleep(ms); }
void SystemDebugOutput(const char* text) { OutputDebugStringA(text); }

// A registry key path is relative to HKEY_LOCAL_MACHINE. Each call asks for
// the rights it needs and no more: a standard user may read the game's key
// but not change it, and a request for all rights would fail the read too.
bool RegistryReadString(const char* key, const char* value, char* buffer, uint32_t size) {
  HKEY handle;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  DWORD room = size;
  LONG result = RegQueryValueExA(handle, value, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &room);
  RegCloseKey(handle);
  return result == ERROR_SUCCESS;
}

bool RegistryWriteString(const char* key, const char* value, const char* data, uint32_t size) {
  HKEY handle;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &handle,
                      nullptr) != ERROR_SUCCESS)
    return false;
  LONG result = RegSetValueExA(handle, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), size);
  RegCloseKey(handle);
  return result == ERROR_SUCCESS;
}

bool RegistryDeleteValue(const char* key, const char* value) {
  HKEY handle;
  LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_SET_VALUE, &handle);
  if (opened == ERROR_FILE_NOT_FOUND) return true;
  if (opened != ERROR_SUCCESS) return false;
  LONG result = RegDeleteValueA(handle, value);
  RegCloseKey(handle);
  return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

bool RegistryFormOfPath(const char* path, char* out, uint32_t size) {
  const std::size_t length = std::strlen(path);
  if (size == 0 || length >= size) return false;
  std::memcpy(out, path, length + 1);
  return true;
}

bool SystemFindResource(int id, const unsigned char** data, uint32_t* size) {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(10) /* RT_RCDATA */);
  if (!found) return false;
  HGLOBAL loaded = LoadResource(nullptr, found);
  if (!loaded) return false;
  *size = SizeofResource(nullptr, found);
  *data = static_cast<const unsigned char*>(LockResource(loaded));
  return *data != nullptr;
}

// Runs the messages already queued for this thread. A queued WM_DESTROY or
// quit request is left in the queue so the main loop still sees it; the bound
// keeps a message that re-posts itself from holding the install.
void SystemPumpEvents(void* mainWindow) {
  if (mainWindow) InvalidateRect(static_cast<HWND>(mainWindow), nullptr, FALSE);
  MSG msg;
  for (int handled = 0; handled < 10000; ++handled) {
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) return;
    if (msg.message == WM_DESTROY || msg.message == WM_QUIT) return;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return;
    if (msg.message == WM_QUIT) {
      // Put the quit request back: it must survive the install.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    DispatchMessageA(&msg);
  }
}

// The processors of the process's mask (its processor group only: a 32-bit
// process sees at most 32 of them).
unsigned AffinityProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 0;
  unsigned count = 0;
  for (; process; process &= process - 1) ++count;
  return count;
}

// A job's CPU rate limit is not read: nothing the game's players run sets one.
unsigned QuotaProcessors() { return 0; }

}  // namespace platform
