// Sets aside what an older installation keeps in "addon", "saved" and "logs",
// and moves the base files this patch retires out of the way, every move
// through the install's journal.
#pragma once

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

// The three folders in order, then the retired files; a retired file whose
// ".old" name exists moves that older file into the backup first. False at
// the first move that fails (the rest are skipped).
bool MigrateUserFolders(ChangeJournal& journal);
