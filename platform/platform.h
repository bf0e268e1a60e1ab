// The narrow set of system operations the engine needs. The Win32 layer calls
// the real API in its "A" forms; the POSIX layer stands in for it so the same
// engine runs natively on Linux.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// ---- Files and folders -------------------------------------------------
// The size of a path buffer: Windows' MAX_PATH, 259 characters and the
// terminator. Every path buffer of the program is this size or derived from it.
constexpr std::size_t kPathSize = 260;

// Paths use the Windows conventions throughout (backslashes, drive letters).
// There is no call to change the current folder: callers join every path
// under the folder they were given.
// On POSIX they are mapped: '\' becomes '/', a drive letter resolves through
// the Wine prefix, and an existing path component is matched regardless of
// letter case, as on the file systems the game lives on.

//
// A call names a whole path, or a name below a folder (FileName::Below):
// then the folder itself may be reached through links (a game folder that
// is a link to another drive is the player's choice), but no component of
// the name below it is followed when it is a symbolic link (on Windows a
// reparse point: a symbolic link or a junction), so nothing outside the
// folder is ever reached through one. A link on the way fails the call with
// ELOOP. A link as the last name is itself what the call acts on: it exists,
// a rename moves the link and a removal removes the link; a call that would
// go through it (an open, a change of mode, a listing, a sync) fails with
// ELOOP as well.
struct FileName {
  FileName(const char* path) : below(path) {}  // a whole path, as given
  FileName(const std::string& path) : below(path) {}
  static FileName Below(const std::string& root, const std::string& relative) {
    FileName name("");
    name.root = root;
    name.below = relative;
    name.confined = true;
    return name;
  }
  std::string Whole() const;  // the root, a separator and the name below it; or the whole path
  std::string root, below;    // below: the whole path when not confined
  bool confined = false;
};

// What stands at a name, a link looked at rather than followed.
enum class NameKind { kNone, kFile, kFolder, kLink };
// kLink also for a name below a folder with a link on the way; `link`, when
// given, gets the path of the first link met (a prefix of the name below the
// folder, or of the whole path).
NameKind KindOf(const FileName& name, std::string* link = nullptr);

bool PathExists(const FileName& path);                           // the file-status query succeeds
bool MakeWritable(const FileName& path);                         // change-mode to read and write
bool RemoveFile(const FileName& path);                           // delete a file
bool RenameNoReplace(const FileName& from, const FileName& to);  // fails if `to` exists
bool MakeDirectory(const FileName& path);
std::FILE* OpenFile(const FileName& path, const char* mode);
// Creates `path` for writing, in text mode ("w") or binary ("wb"), only when
// nothing stands at that name: an existing file or a symbolic link (even one
// pointing nowhere) fails with errno EEXIST, so nothing is written through a
// name someone else prepared.
std::FILE* CreateNewFile(const FileName& path, const char* mode);
bool IsDirectory(const FileName& path);
bool RemoveEmptyFolder(const FileName& path);  // an empty folder only
// A call above that fails leaves errno saying why (on Windows the system's
// error mapped to the nearest number); the caller takes it before any other
// call can change it.
const char* ErrorText(int error);  // the system's words for it; "unknown error" for 0
// Whether a file call that failed with `error` may succeed when tried again
// a little later. On Windows it may (another program can hold a file open
// so that it cannot be deleted or renamed); on POSIX nothing holds a file
// that way, and only a busy or interrupted call is worth another try.
bool FailureMayPass(int error);

// Every file output of the program goes through here, so that a test can
// make the disk fill up (SetWriteBudget). Returns the bytes written; a short
// count leaves errno set.
std::size_t WriteToFile(std::FILE* file, const void* bytes, std::size_t count);
// Flushes the stream and has the system put the file's bytes on the disk.
bool SyncFile(std::FILE* file);
// Has the system put the folder's names on the disk: a file created, renamed
// or removed in it survives a power cut only once the folder is synced
// (POSIX: fsync on the folder). Windows cannot sync a folder: there
// RenameNoReplace writes the rename through before it returns, and this is
// true without doing anything.
bool SyncFolder(const FileName& path);
// An exclusive lock that other processes see, held through a file of its own:
// TakeLockFile creates the file when it is missing and holds it; ReleaseLockFile
// deletes it and lets go, so a lock leaves nothing behind. A process that ends
// lets go with its files; a lock file it could not delete (a power cut, a
// kill on POSIX) is taken over by the next process. Never waits.
struct LockFile;  // opaque
enum class LockState { kTaken, kHeldElsewhere, kFailed };
// kFailed leaves errno saying why; `*lock` is set only with kTaken.
LockState TakeLockFile(const char* path, LockFile** lock);
void ReleaseLockFile(LockFile* lock);  // null: nothing to do

// The bytes this user may still write on the volume that holds `path`;
// false when the system cannot tell.
bool FreeDiskBytes(const char* path, uint64_t* bytes);

// `path` made absolute against the current folder (a drive letter or a
// leading separator counts as absolute), into `out` of `size` bytes; false
// when it does not fit.
bool MakeAbsolutePath(const char* path, char* out, std::size_t size);

// The longest path, in characters, that the system's file calls take.
#ifdef _WIN32
constexpr std::size_t kMaxPathLength = 259;  // MAX_PATH less its terminator
#else
constexpr std::size_t kMaxPathLength = 4095;
#endif

// Folder listing in the order the system returns the entries.
struct DirEntry {
  char name[kPathSize];
  // In a folder named by a whole path a link to a folder counts as one; in
  // one below a folder a link is no folder.
  bool isDirectory;
  bool isLink;  // a symbolic link (a reparse point on Windows)
};
struct DirSearch;  // opaque
// Starts listing `folder` (no pattern, no trailing separator needed). Returns
// null when the folder cannot be listed; otherwise `first` holds the first entry.
DirSearch* FindFirstEntry(const FileName& folder, DirEntry* first);
bool FindNextEntry(DirSearch* search, DirEntry* next);
void FindClose(DirSearch* search);

// Between Begin and End (they nest), the POSIX layer remembers the listing
// of each folder it has looked a name up in, and keeps it current with what
// it creates, renames and removes there, so that writing N new files into
// one folder costs O(N) rather than a folder scan per lookup. For the length
// of an install, while nothing else changes the game folder. Windows looks
// names up itself: nothing to remember there.
void BeginFolderCache();
void EndFolderCache();
struct FolderCacheScope {
  FolderCacheScope() { BeginFolderCache(); }
  ~FolderCacheScope() { EndFolderCache(); }
  FolderCacheScope(const FolderCacheScope&) = delete;
  FolderCacheScope& operator=(const FolderCacheScope&) = delete;
};
// Folder listings read for case-insensitive lookups so far (0 on Windows),
// for the tests of the cache.
uint32_t FolderScans();

// ---- Stop signals ----------------------------------------------------------
// Ctrl-C, SIGTERM and SIGHUP (where the system has them) only set the stop
// request, so that long work can stop at its next check and undo itself; a
// write beyond the file-size limit fails as a write error instead of ending
// the process (SIGXFSZ is ignored). Safe to call more than once.
void CatchStopSignals();
bool StopRequested();
int StopSignal();  // the signal that set the request, 0 when none did
void ClearStopRequest();

// ---- Clock and time ------------------------------------------------------
void SleepMs(uint32_t ms);
uint32_t TickCount();
// Formats the current local time with strftime-style `format`; returns the
// number of characters written (0 when it did not fit).
std::size_t FormatLocalTime(char* buffer, std::size_t size, const char* format);

// Test seams: replace the tick source or the sleep (null restores the system's).
void SetTickSource(uint32_t (*source)());
void SetSleepHandler(void (*handler)(uint32_t ms));

// ---- Test seams for failures -----------------------------------------------
// kSync: SyncFolder with its path, SyncFile with "".
enum class FileOp { kRename, kRemove, kRemoveFolder, kMakeDirectory, kOpen, kSync };
// Asked before each file operation; true makes it fail without touching the
// disk, with the errno the hook set (EIO when it set none). Null removes the hook.
void SetFileFault(bool (*fails)(FileOp op, const char* path));
// After `bytes` more bytes WriteToFile writes short with ENOSPC, as on a full
// disk; a negative budget removes the limit.
void SetWriteBudget(int64_t bytes);
int64_t WriteBudget();  // what is left of it (negative: no limit)
// Replaces FreeDiskBytes (null restores the system's).
void SetFreeSpaceSource(bool (*source)(const char* path, uint64_t* bytes));
// Told by the POSIX layer after each name it created (a file or a folder),
// renamed (`to`: the new name, replaced when it existed) or removed, and
// after each file (`fd`) or folder it synced, with the system's own paths:
// what a model of the disk needs to work out what a power cut leaves. While
// a watch is set it stands for the disk: a sync is told to it and not made.
// Null removes the watch.
enum class DiskChange { kCreate, kRename, kRemove, kSyncFile, kSyncFolder };
using DiskWatch = void (*)(DiskChange change, const char* path, const char* to, int fd);
void SetDiskWatch(DiskWatch watch);

// ---- Debug output --------------------------------------------------------
// Sends one text to the debugger channel (OutputDebugStringA on Windows;
// standard error on POSIX when TH2_DEBUG is set). A capture hook, when set,
// receives the text instead.
void DebugOutput(const char* text);
void SetDebugCapture(void (*capture)(const char* text));

// ---- Registry (HKEY_LOCAL_MACHINE string values) --------------------------
// Reads a value into `buffer` (room for `size` bytes, terminator included).
bool RegistryReadString(const char* key, const char* value, char* buffer, uint32_t size);
// Writes `size` bytes of `data` (its terminator included) as REG_SZ.
bool RegistryWriteString(const char* key, const char* value, const char* data, uint32_t size);
// Removes the value; true also when it was not there.
bool RegistryDeleteValue(const char* key, const char* value);

// ---- Registry keys of several values (an uninstall entry) -----------------
// What a value held when it was read.
enum class RegistryFound { kAbsent, kString, kNumber, kOther };
// Reads a value: a string's text, or a number (REG_DWORD) in decimal, into
// `text` (room for `size` bytes, terminator included); kOther for any other
// type, whose bytes are not given.
RegistryFound RegistryReadValue(const char* key, const char* value, char* text, uint32_t size);
// Writes a number as REG_DWORD.
bool RegistryWriteNumber(const char* key, const char* value, uint32_t number);
bool RegistryKeyExists(const char* key);
// Creates the key, and the keys above it, when missing; false when it cannot
// be created or its values cannot be set.
bool RegistryCreateKey(const char* key);
// Removes the key with its values (not one that holds keys); true also when
// it was not there.
bool RegistryDeleteKey(const char* key);
// The form of a folder's path that the Windows programs reading the registry
// understand: on Windows the path itself; on POSIX its name in the Wine
// prefix (C:\..., Z:\... for what no other drive holds). False when it
// does not fit in `size` bytes.
bool RegistryFormOfPath(const char* path, char* out, uint32_t size);

// ---- The running program ------------------------------------------------
// The path of this program's own file; false when it does not fit in `size`.
bool OwnProgramPath(char* out, uint32_t size);
// Deletes a file that may be this program's own while it runs. Windows
// cannot delete a running program's file but can rename it: such a file is
// moved into the temporary folder and marked for deletion at the next
// restart (where the system lets it). Any other file is deleted.
bool RemoveProgramFile(const char* path);

// ---- Embedded resources (RCDATA by number) --------------------------------
// On Windows they are the program's own resources; on POSIX, data linked into
// the program registers itself with RegisterResource before main runs.
bool FindResourceData(int id, const unsigned char** data, uint32_t* size);
void RegisterResource(int id, const unsigned char* data, uint32_t size);

// ---- Processors -------------------------------------------------------------
// The processors this process may run on: those of its affinity mask, fewer
// where a CPU quota of its control group allows less time (Linux). At least 1.
unsigned UsableProcessors();
// The two parts of it: the processors of the affinity mask (0 when the system
// does not say), and the processors' worth of time the quota allows (0: no
// quota, and always 0 on Windows).
unsigned AffinityProcessors();
unsigned QuotaProcessors();

// ---- Environment ----------------------------------------------------------
const char* GetEnv(const char* name);

// ---- Pending events --------------------------------------------------------
// Lets every queued event of the program run: on Windows the messages of the
// thread (a quit request and WM_DESTROY stay queued); on POSIX nothing.
void PumpPendingEvents(void* mainWindow);

}  // namespace platform
