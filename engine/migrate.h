// Sets aside what an older installation keeps in "addon", "saved" and "logs",
// and moves the base files this patch retires out of the way, every move
// through the install's journal.
#pragma once

#include <string>

#include "journal/journal_setup.h"

class ChangeJournal;

struct RetiredFile {
  const char* file;
  const char* newName;
};
extern const RetiredFile RetiredFiles[6];

// Renames `folder` with the time suffix (and a counter when that name is
// taken) unless `marker` exists. Paths are relative to the journal's folder,
// the game folder. False when the rename fails.
bool MigrateFolder(ChangeJournal& journal, const char* folder, const char* marker);

// Whether `path` (relative) lies in one of the three folders that
// MigrateUserFolders is about to set aside: what stands there now is gone
// before the payload is written.
bool SetAsideBeforeWriting(const JournalSetup& setup, const std::string& path);

// The three folders in order, then the retired files; a retired file whose
// ".old" name exists moves that older file into the backup first. False at
// the first move that fails (the rest are skipped).
bool MigrateUserFolders(ChangeJournal& journal);
