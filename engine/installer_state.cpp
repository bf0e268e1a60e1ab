#include "engine/installer_state.h"

#include <cstring>

#include "engine/backup_folder.h"
#include "platform/platform.h"

InstallerState Installer;

namespace {
const ProgressRectangle kProgressBar = {78, 290, 442, 310};

// Runs before main: the state starts zeroed with the bar's rectangle set.
struct StateInit {
  StateInit() { ResetInstallerState(); }
} gStateInit;
}  // namespace

void ResetInstallerState() {
  std::memset(&Installer, 0, sizeof Installer);
  Installer.ProgressRect = kProgressBar;
}

const char* const kGameRegistryKey = "Software\\Veldrane\\Tarnhold II";
const char* const kFolderValue = "Install121Dir";
const char* const kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\THII";
const char* const kUninstallValue = "UninstallString";
const char* const kDefaultFolder = "C:\\Program Files\\Tarnhold II\\";
const char* const kGameExecutable = "thold.exe";
const char* const kGameDataPack = "data.pak";
const char* const kVersionMarkers[3] = {
    "addon\\TH2_v13 DoreduDari1.txt",
    "saved\\TH2_v13 DoreduDari1.txt",
    "logs\\TH2_v13 DoreduDari1.txt",
};

void AppendSeparator(char* text, char separator) {
  std::size_t length = std::strlen(text);
  if (length >= sizeof Installer.InstallDir - 1) return;
  if (length > 0 && text[length - 1] == separator) return;
  text[length] = separator;
  text[length + 1] = '\0';
}

GamePath JoinGamePath(const char* relative) {
  GamePath path = {};
  std::strncpy(path.text, Installer.InstallDir, kGameFolderLimit);
  path.text[kGameFolderLimit] = '\0';
  // The folder is at most kGameFolderLimit characters here, so the separator always fits.
  std::size_t length = std::strlen(path.text);
  if (length == 0 || path.text[length - 1] != '\\') {
    path.text[length++] = '\\';
    path.text[length] = '\0';
  }
  std::strncat(path.text, relative, kGamePathLimit - length);
  return path;
}

bool IsGameFolder() {
  if (Installer.InstallDir[0] == '\0') return false;
  if (platform::PathExists(JoinGamePath(kGameExecutable).text) &&
      platform::PathExists(JoinGamePath(kGameDataPack).text))
    return true;
  // An install killed while it replaced the executable left it in the
  // backup folder: the folder is still the game's, and the next install
  // puts it back first.
  return HoldsUnfinishedInstall(JoinGamePath("").text);
}

bool HasCurrentVersionMarker() { return platform::PathExists(JoinGamePath(kVersionMarkers[0]).text); }
