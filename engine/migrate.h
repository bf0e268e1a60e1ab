// Sets aside what an older installation keeps in "addon", "saved" and "logs",
// and moves the base files this patch retires out of the way.
#pragma once

struct RetiredFile {
  const char* file;
  const char* newName;
};
extern const RetiredFile RetiredFiles[6];

// The local time as "_YYYY-MM-DD_HHMM".
void FormatTimeSuffix(char (&suffix)[255]);

// Renames `folder` with the time suffix (and a counter when that name is
// taken) unless `marker` exists; sets InstallFailed when the rename fails.
// Paths are relative to the current folder, the game folder; the renames go
// through the install's journal while it is open.
void MigrateFolder(const char* folder, const char* marker);

// The three folders in order, then the retired files; a retired file whose
// ".old" name exists moves that older file into the backup first. A failed
// file rename sets InstallFailed and skips the rest.
void MigrateUserFolders();
