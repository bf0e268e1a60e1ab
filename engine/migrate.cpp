#include "engine/migrate.h"

#include <cstring>
#include <string>

#include "engine/backup_folder.h"
#include "engine/changes.h"
#include "engine/installer_state.h"
#include "platform/platform.h"

const RetiredFile RetiredFiles[6] = {
    {"data\\missions\\Multiplayer\\River\\river.thm", "data\\missions\\Multiplayer\\River\\river_thm.old"},
    {"data\\missions\\Multiplayer\\River4\\river4.thm", "data\\missions\\Multiplayer\\River4\\river4_thm.old"},
    {"data\\missions\\Multiplayer\\tunnels\\tunnels.thm", "data\\missions\\Multiplayer\\tunnels\\tunnels_thm.old"},
    {"data\\missions\\instant\\HILOI\\hilo.bmp", "data\\missions\\instant\\HILOI\\hilo_bmp.old"},
    {"MPVehicles.txt", "MPVehicles_txt.old"},
    {"StratStarting.txt", "StratStarting_txt.old"},
};

namespace {
const char* const kUserFolders[3] = {"addon", "saved", "logs"};

// A move through the install's journal while it is open.
bool Rename(JournalOp kind, const char* from, const char* to) {
  return Journal.IsOpen() ? Journal.Move(kind, from, to) : platform::RenameNoReplace(from, to);
}
}  // namespace

void FormatTimeSuffix(char (&suffix)[255]) {
  std::memset(suffix, 0, sizeof suffix);
  platform::FormatLocalTime(suffix, sizeof suffix, "_%Y-%m-%d_%H%M");
}

void MigrateFolder(const char* folder, const char* marker) {
  if (platform::PathExists(marker)) return;
  if (!platform::PathExists(folder)) return;
  // Each folder reads the clock for itself; a name taken already (an earlier
  // attempt in the same minute) gets a counter.
  std::string renamed = FreeTimeSuffixedName(folder);
  if (renamed.empty() || !Rename(JournalOp::kAside, folder, renamed.c_str())) Installer.InstallFailed = true;
}

void MigrateUserFolders() {
  for (int i = 0; i < 3; ++i) MigrateFolder(kUserFolders[i], kVersionMarkers[i]);

  for (const RetiredFile& row : RetiredFiles) {
    if (!platform::PathExists(row.file)) continue;
    // An older ".old" (the file came back after an earlier install) goes
    // into the backup first; without a journal there is none to take it.
    bool cleared = !platform::PathExists(row.newName) || (Journal.IsOpen() && Journal.KeepInBackup(row.newName));
    if (!cleared || !Rename(JournalOp::kRetire, row.file, row.newName)) {
      Installer.InstallFailed = true;
      return;
    }
  }
}
