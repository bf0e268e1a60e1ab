// The journaled changes of one install. Every change the install makes to the
// game folder goes through here: it is written to the attempt's journal, and
// the record flushed, before it is made (write-ahead), so that a failure, a
// stop signal or a killed process can always be undone from the journal.
// Nothing is deleted and nothing is written in place: existing files are
// moved into the backup folder, new files are written under a temporary name
// and renamed into place once complete.
//
// All paths are relative to the current folder, which the install has made
// the game folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/journal_format.h"

class MemoryStream;

class ChangeJournal {
 public:
  // Creates the backup folder when it is missing, a new attempt folder in it
  // and the attempt's journal. False, with Failure() set, when it cannot;
  // whatever it made is then gone again.
  bool Begin();
  bool IsOpen() const { return file != nullptr; }
  int Attempt() const { return attempt; }
  // What the journal has recorded so far (the changes made, and at most the
  // one change that was about to be made when something failed).
  const std::vector<JournalRecord>& Records() const { return records; }

  // Creates every missing folder on the way to `path` (the last component is
  // a file name and is not created).
  bool MakeFoldersFor(const char* path);
  // Renames `from` to `to` in place (a folder set aside, a file retired).
  bool Move(JournalOp kind, const char* from, const char* to);
  // Moves an existing file into the attempt's folder, waiting a while for a
  // file that another program holds.
  bool KeepInBackup(const char* path);
  // Writes a file of the payload or a marker: its folders are created, an
  // existing file is kept in the backup, the bytes go to a temporary name that
  // is renamed into place once it holds them all. A folder in the file's place
  // fails at once.
  bool WriteFile(const char* name, const unsigned char* data, uint32_t length);
  // The same in two steps, for a file written by someone else (the pack):
  // StageFile prepares `name` and gives the temporary name to write to;
  // CompleteFile renames it into place.
  bool StageFile(const char* name, std::string* temp);
  bool CompleteFile(const std::string& temp, const char* name);
  // Records the registry value the install is about to replace.
  bool RecordRegistryValue(const char* key, const char* value);

  // Records that the install finished and closes the journal.
  bool Finish();
  // Closes the journal unfinished (before a rollback).
  void Close();

  // Why the last operation failed, in words.
  const std::string& Failure() const { return failure; }

 private:
  bool Append(const JournalRecord& record, bool sync);
  bool MakeFolder(const std::string& folder);
  bool ClearTarget(const char* name);
  bool Fail(const std::string& why);
  bool Stopped();

  std::FILE* file = nullptr;
  int attempt = 0;
  int keptCount = 0;
  std::vector<JournalRecord> records;
  std::string failure;
};

// The install's one journal.
extern ChangeJournal Journal;

// Saves a stream as the file of its name: through the journal while it is
// open, otherwise with the stream's own SaveToFile. True when the file holds
// every byte.
bool SaveGameFile(MemoryStream& stream);

// How much longer than its target a temporary name can be.
constexpr std::size_t kTempNameExtra = 8;
