// The narrow set of system operations the engine needs. The Win32 layer calls
// the real API in its "A" forms; the POSIX layer stands in for it so the same
// engine runs natively on Linux.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace platform {

// ---- Files and folders -------------------------------------------------
// The size of a path buffer: Windows' MAX_PATH, 259 characters and the
// terminator. Every path buffer of the program is this size or derived from it.
constexpr std::size_t kPathSize = 260;

// Paths use the Windows conventions throughout (backslashes, drive letters).
// On POSIX they are mapped: '\' becomes '/', a drive letter resolves through
// the Wine prefix, and an existing path component is matched regardless of
// letter case, as on the file systems the game lives on.

bool PathExists(const char* path);                       // the file-status query succeeds
bool MakeWritable(const char* path);                     // change-mode to read and write
bool RemoveFile(const char* path);                       // delete a file
bool RenameNoReplace(const char* from, const char* to);  // fails if `to` exists
bool MakeDirectory(const char* path);
bool ChangeDirectory(const char* path);
std::FILE* OpenFile(const char* path, const char* mode);

// Folder listing in the order the system returns the entries.
struct DirEntry {
  char name[kPathSize];
  bool isDirectory;
};
struct DirSearch;  // opaque
// Starts listing `folder` (no pattern, no trailing separator needed). Returns
// null when the folder cannot be listed; otherwise `first` holds the first entry.
DirSearch* FindFirstEntry(const char* folder, DirEntry* first);
bool FindNextEntry(DirSearch* search, DirEntry* next);
void FindClose(DirSearch* search);

// ---- Clock and time ------------------------------------------------------
void SleepMs(uint32_t ms);
uint32_t TickCount();
// Formats the current local time with strftime-style `format`; returns the
// number of characters written (0 when it did not fit).
std::size_t FormatLocalTime(char* buffer, std::size_t size, const char* format);

// Test seams: replace the tick source or the sleep (null restores the system's).
void SetTickSource(uint32_t (*source)());
void SetSleepHandler(void (*handler)(uint32_t ms));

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

// ---- Embedded resources (RCDATA by number) --------------------------------
// On Windows they are the program's own resources; on POSIX, data linked into
// the program registers itself with RegisterResource before main runs.
bool FindResourceData(int id, const unsigned char** data, uint32_t* size);
void RegisterResource(int id, const unsigned char* data, uint32_t size);

// ---- Environment ----------------------------------------------------------
const char* GetEnv(const char* name);

// ---- Pending events --------------------------------------------------------
// Lets every queued event of the program run: on Windows the messages of the
// thread (a quit request and WM_DESTROY stay queued); on POSIX nothing. The
// hook, when set, runs afterwards on both (the Linux front end redraws its
// progress line there).
void PumpPendingEvents(void* mainWindow);
void SetPumpHook(void (*hook)());

}  // namespace platform
