// Where the install keeps what it moves out of the way: one folder at the top
// of the folder it guards (JournalSetup::backupFolder), holding a numbered
// folder for each install attempt with its journal and the files it moved
// there. With the backup folder "patch13.undo":
//
//   patch13.undo\1\journal     the journal of attempt 1
//   patch13.undo\1\undone      the log of an undo of attempt 1, while it runs
//   patch13.undo\1\7           the 7th file attempt 1 moved into the backup
//
// The caller sees to it that nothing else it writes lands in that folder.
// Every path here is relative to JournalSetup::root.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "journal/journal_setup.h"

extern const char kJournalFileName[];  // "journal"
extern const char kUndoLogFileName[];  // "undone"
// The most attempts the folder holds, so that the names stay short.
constexpr int kMaxAttempts = 999;

// The longest relative path inside the backup folder: the folder, an attempt
// number, and a file number or the journal's name.
std::size_t BackupPathLength(const JournalSetup& setup);

// "<backup>\<attempt>", and the journal and undo log inside it.
std::string AttemptFolder(const JournalSetup& setup, int attempt);
std::string JournalPath(const JournalSetup& setup, int attempt);
std::string UndoLogPath(const JournalSetup& setup, int attempt);
// "<backup>\<attempt>\<programCopy>": the copy of the program kept to undo it.
std::string ProgramCopyPath(const JournalSetup& setup, int attempt);

// The attempt numbers that have a folder, in increasing order.
std::vector<int> ListAttempts(const JournalSetup& setup);

// Whether the folder holds an install, or an undo, that did not finish (or a
// journal that cannot be read). Reads only.
bool HoldsUnfinishedInstall(const JournalSetup& setup);

// Whether the journal of an attempt that did not finish records a change to
// `path` (ASCII letter case ignored), or is there but cannot be read (the
// next install says why). An attempt folder without a journal names nothing.
// Reads only.
bool UnfinishedInstallNames(const JournalSetup& setup, const char* path);

// Whether two relative names are the same, ASCII letter case ignored.
bool SameNameAnyCase(const std::string& a, const char* b);

// Reads a journal file whole (a link at its name is not read). False when it cannot be
// read or is larger than a journal can be; `error` says which.
bool ReadJournalFile(const platform::FileName& path, std::string* bytes, std::string* error);

// The local time as "_YYYY-MM-DD_HHMM".
void FormatTimeSuffix(char (&suffix)[255]);

// A free relative name made of `base` and the time suffix of this moment,
// with "_2", "_3" and so on added while the name is taken. Empty when none of
// the first 99 is free.
std::string FreeTimeSuffixedName(const JournalSetup& setup, const char* base);
// The most characters FreeTimeSuffixedName adds to its base.
constexpr std::size_t kTimeSuffixedExtra = 16 + 3;
