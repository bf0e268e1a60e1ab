// The journaled changes of one install. Every change the install makes to the
// game folder goes through here: it is written to the attempt's journal, and
// the record flushed, before it is made (write-ahead), so that a failure, a
// stop signal or a killed process can always be undone from the journal.
// Nothing is deleted and nothing is written in place: existing files are
// moved into the backup folder, new files are written under a temporary name
// and renamed into place once complete.
//
// All paths are relative to the folder it guards (JournalSetup::root).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "journal/changed_folders.h"
#include "journal/folder_lock.h"
#include "journal/journal_format.h"
#include "journal/journal_setup.h"

class ChangeJournal {
 public:
  explicit ChangeJournal(const JournalSetup& setup) : setup(setup) {}
  ~ChangeJournal() { Close(); }
  ChangeJournal(const ChangeJournal&) = delete;
  ChangeJournal& operator=(const ChangeJournal&) = delete;

  const JournalSetup& Setup() const { return setup; }

  // Creates the backup folder when it is missing, a new attempt folder in it
  // and the attempt's journal, under the folder's lock (`lock`, held for
  // Setup().root until the journal is closed and any undo has finished).
  // False, with Failure() set, when it cannot; whatever it made is then gone
  // again.
  bool Begin(const FolderLock& lock);
  bool IsOpen() const { return file != nullptr; }
  int Attempt() const { return attempt; }
  // What the journal has recorded so far (the changes made, and at most the
  // one change that was about to be made when something failed).
  const std::vector<JournalRecord>& Records() const { return records; }

  // Creates every missing folder on the way to `path` (the last component is
  // a file name and is not created).
  bool MakeFoldersFor(const char* path);
  // Renames `from` to `to` in place (a folder set aside, a file retired);
  // the record is synced before, the folders after (journal.h, invariant 8).
  bool Move(JournalOp kind, const char* from, const char* to);
  // Moves an existing file into the attempt's folder, waiting a while for a
  // file that another program holds.
  bool KeepInBackup(const char* path);
  // Writes a file of the payload or a marker: its folders are created, an
  // existing file is kept in the backup, the bytes go to a temporary name that
  // is renamed into place once it holds them all, synced. A folder in the
  // file's place fails at once.
  bool WriteFile(const char* name, const unsigned char* data, uint32_t length);
  // The same in two steps, for a file written by someone else (the pack):
  // StageFile prepares `name`, records it as staged and gives the temporary
  // name to write to; CompleteFile syncs the temporary file, records its size
  // and CRC, synced, and then renames it into place.
  bool StageFile(const char* name, std::string* temp);
  bool CompleteFile(const std::string& temp, const char* name);
  // Records the registry value (JournalSetup's) the install is about to replace.
  bool RecordRegistryValue();
  // Records whether JournalSetup::entryKey exists (`existed`), before the
  // install creates or fills it: an undo deletes the key it created.
  bool RecordRegistryKey(bool* existed);
  // Records the value `name` of that key as it is, before the install sets
  // it; refused (Failure() says why) when it holds neither a string nor a
  // number, which an undo could not put back.
  bool RecordRegistryEntryValue(const char* name);
  // Writes the copy of the program (JournalSetup::programCopy) into this
  // attempt's folder (ProgramCopyPath) as WriteFile does.
  bool WriteProgramCopy(const unsigned char* data, uint32_t length);

  // Makes every change durable (the journal, then each folder whose names
  // changed), records that the install finished, synced, and closes the
  // journal.
  bool Finish();
  // Closes the journal unfinished (before a rollback).
  void Close();

  // Why the last operation failed, in words.
  const std::string& Failure() const { return failure; }
  // The system's error number of that failure (errno as the failed call left
  // it); 0 when it was none of the system's (a stop signal).
  int FailureError() const { return failureError; }

 private:
  bool Append(const JournalRecord& record, bool sync);
  bool SyncJournal();
  bool SyncBegun(bool madeBackup);
  bool SyncChangedFolders();
  bool RenameIntoPlace(const std::string& temp, const char* name);
  bool MakeFolder(const std::string& folder);
  bool ClearTarget(const char* name);
  bool WayClear(const char* path);
  bool Fail(const std::string& why);
  bool Stopped();

  const JournalSetup setup;
  std::FILE* file = nullptr;
  int attempt = 0;
  int keptCount = 0;
  std::vector<JournalRecord> records;
  bool recordsUnsynced = false;
  ChangedFolders changedFolders;  // since Begin
  std::string failure;
  int failureError = 0;
};
