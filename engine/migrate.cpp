#include "engine/migrate.h"

#include <cstring>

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
}  // namespace

void FormatTimeSuffix(char (&suffix)[255]) {
  std::memset(suffix, 0, sizeof suffix);
  platform::FormatLocalTime(suffix, sizeof suffix, "_%Y-%m-%d_%H%M");
}

void MigrateFolder(const char* folder, const char* marker) {
  if (platform::PathExists(JoinGamePath(marker).text)) return;
  GamePath path = JoinGamePath(folder);
  if (!platform::PathExists(path.text)) return;

  // Each folder reads the clock for itself.
  char suffix[255];
  FormatTimeSuffix(suffix);
  char renamed[sizeof(GamePath::text)] = {};
  std::size_t folderLength = strnlen(path.text, kGameFolderLimit);
  std::memcpy(renamed, path.text, folderLength);
  std::strncat(renamed, suffix, kGamePathLimit - folderLength);
  if (!platform::RenameNoReplace(path.text, renamed)) Installer.InstallFailed = true;
}

void MigrateUserFolders() {
  for (int i = 0; i < 3; ++i) MigrateFolder(kUserFolders[i], kVersionMarkers[i]);

  for (const RetiredFile& row : RetiredFiles) {
    GamePath from = JoinGamePath(row.file);
    if (!platform::PathExists(from.text)) continue;
    if (!platform::RenameNoReplace(from.text, JoinGamePath(row.newName).text)) {
      Installer.InstallFailed = true;
      return;
    }
  }
}
