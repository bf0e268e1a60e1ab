// Where the install keeps what it moves out of the way: one folder at the top
// of the game folder, holding a numbered folder for each install attempt with
// its journal and the files it moved there.
//
//   patch13.undo\1\journal     the journal of attempt 1
//   patch13.undo\1\undone      the log of an undo of attempt 1, while it runs
//   patch13.undo\1\7           the 7th file attempt 1 moved into the backup
//
// No payload entry may start with this name (the install refuses such a
// payload), the set-aside and ".old" names cannot take it, and the game reads
// no folder of that name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

extern const char kBackupFolder[];     // "patch13.undo"
extern const char kJournalFileName[];  // "journal"
extern const char kUndoLogFileName[];  // "undone"
// The most attempts the folder holds, so that the names stay short.
constexpr int kMaxAttempts = 999;
// The longest relative path inside the backup folder: the folder, an attempt
// number, and a file number or the journal's name.
constexpr std::size_t kBackupPathLength = 12 + 1 + 3 + 1 + 7;

// Whether `name` (a relative path) lies inside the backup folder or is it,
// ignoring letter case.
bool InBackupFolder(const char* name);

// "patch13.undo\<attempt>", and the journal and undo log inside it.
std::string AttemptFolder(int attempt);
std::string JournalPath(int attempt);
std::string UndoLogPath(int attempt);

// The attempt numbers that have a folder, in increasing order, in the game
// folder named by `prefix` ("" for the current folder, otherwise the folder
// with its separator).
std::vector<int> ListAttempts(const std::string& prefix = "");

// Whether the game folder named by `prefix` holds an install, or an undo,
// that did not finish (or a journal that cannot be read). Reads only.
bool HoldsUnfinishedInstall(const std::string& prefix);

// Reads a journal file whole. False when it cannot be read or is larger than
// a journal can be; `error` says which.
bool ReadJournalFile(const std::string& path, std::string* bytes, std::string* error);

// A free name made of `base` and the time suffix of this moment, with "_2",
// "_3" and so on added while the name is taken. Empty when none of the first
// 99 is free.
std::string FreeTimeSuffixedName(const char* base);
// The most characters FreeTimeSuffixedName adds to its base.
constexpr std::size_t kTimeSuffixedExtra = 16 + 3;
