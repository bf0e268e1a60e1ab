// Undoing an install attempt from its journal, after a failure, after a
// crash, or when the player asks for the game as it was. Each step looks at
// the folder as it finds it, so an undo that was itself stopped half-way can
// simply run again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "journal/folder_lock.h"
#include "journal/journal_format.h"
#include "journal/journal_setup.h"

// Told the fraction of an undo done so far.
using UndoProgress = std::function<void(float fraction)>;

struct UndoOutcome {
  bool complete = true;           // every change is undone
  std::vector<std::string> left;  // what could not be undone, and where things are
  // Files and folders the install did not write (or that changed after it
  // wrote them), moved into keptFolder instead of being deleted: "path" each.
  std::vector<std::string> kept;
  std::string keptFolder;  // empty when nothing had to be kept
  // What could not be put back outside the game folder (the registry
  // value): said, but no reason to keep the journal for another try.
  std::vector<std::string> notes;
  // What of the undo's own folders (the attempt's, the backup folder) could
  // not be removed once every change was undone, "path (reason)" each: the
  // folder is as it was but for these, and the next run removes them.
  std::vector<std::string> leftovers;
};

// Undoes the records of `attempt` in reverse order in the folder it guards. Files the install wrote are deleted only
// while they hold what it wrote; anything else in their way is moved into a kept folder of its own. The attempt's undo
// log notes each record undone, and records it already notes are skipped, so an undo stopped half-way goes on where it
// stopped. Reports the fraction done to `progress` when one is given.
void UndoAttempt(const JournalSetup& setup, int attempt, const std::vector<JournalRecord>& records,
                 UndoOutcome* outcome, const UndoProgress& progress);

// After a complete undo: the attempt's journal, then its undo log (an undo
// log without its journal means the undo is done), its folder, and the backup
// folder too once it holds no other attempt. What cannot be removed goes to
// the outcome's leftovers.
void RemoveAttempt(const JournalSetup& setup, int attempt, UndoOutcome* outcome);

// Removes the backup folder when it holds no attempt (an undo stopped at its
// very end, or one that could not remove it, left it empty). False, with the
// leftover noted, when it is there and stays.
bool RemoveEmptyBackupFolder(const JournalSetup& setup, UndoOutcome* outcome);

// A journal read from the backup folder.
struct StoredJournal {
  int attempt = 0;
  bool present = false;      // the attempt folder holds a journal file
  bool undoStarted = false;  // and an undo log: an undo of it had begun
  ParsedJournal parsed;
};

// Reads the journal of `attempt`; false with `error` set when it is damaged.
bool LoadJournal(const JournalSetup& setup, int attempt, StoredJournal* journal, std::string* error);

// Whether the backup folder holds no link that an install did not put there:
// it and its attempt folders are no links, and an attempt folder holds one
// only where its journal moved it in (the player's own, kept as it was). The
// undo moves only the names at the top of an attempt folder, so nothing
// deeper is ever reached through. False, with `error` set, otherwise: the
// backup folder is damaged and nothing may be undone from it.
bool BackupFolderSound(const JournalSetup& setup, std::string* error);

// Rolls back every attempt that did not finish, or whose undo had begun,
// newest first; an attempt folder without a journal has nothing to undo and
// is only removed (not counted). False, with `error` set, when the backup
// folder (BackupFolderSound) or a journal is damaged or an
// undo could not finish (`outcome` then says what is left). `undone` counts
// the attempts rolled back.
// Runs only under the folder's lock (`lock`, held for setup.root).
bool RecoverUnfinishedAttempts(const FolderLock& lock, const JournalSetup& setup, int* undone, UndoOutcome* outcome,
                               std::string* error);
