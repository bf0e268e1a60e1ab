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

// Renames `folder` (relative to the game folder) with the time suffix unless
// `marker` exists; sets InstallFailed when the rename fails.
void MigrateFolder(const char* folder, const char* marker);

// The three folders in order, then the retired files; a failed file rename
// sets InstallFailed and skips the rest.
void MigrateUserFolders();
