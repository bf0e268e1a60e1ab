#include "engine/game_folder.h"

#include <cstring>

#include "engine/uninstall_entry.h"
#include "journal/backup_folder.h"

const char* const kGameRegistryKey = "Software\\Veldrane\\Tarnhold II";
const char* const kFolderValue = "Install121Dir";
const char* const kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\THII";
const char* const kUninstallValue = "UninstallString";
const char* const kDefaultFolder = "C:\\Program Files\\Tarnhold II\\";
// Where a 32-bit game lands in a 64-bit Windows (or Wine prefix).
const char* const kDefaultFolderX86 = "C:\\Program Files (x86)\\Tarnhold II\\";
const char* const kGameExecutable = "thold.exe";
const char* const kGameDataPack = "data.pak";
const char* const kVersionMarkers[3] = {
    "addon\\TH2_v13 DoreduDari1.txt",
    "saved\\TH2_v13 DoreduDari1.txt",
    "logs\\TH2_v13 DoreduDari1.txt",
};
const char kPackName[] = "patch13.pak";
const char kBackupFolder[] = "patch13.undo";
const char kLockFile[] = "patch13.lock";

void AppendSeparator(char* text, char separator) {
  std::size_t length = std::strlen(text);
  if (length >= platform::kPathSize - 1) return;
  if (length > 0 && text[length - 1] == separator) return;
  text[length] = separator;
  text[length + 1] = '\0';
}

GamePath JoinGamePath(const char* folder, const char* relative) {
  GamePath path = {};
  std::strncpy(path.text, folder, kGameFolderLimit);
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

bool IsGameFolder(const char* folder) {
  if (folder[0] == '\0') return false;
  // An install killed while it replaced the executable left it in the
  // backup folder: the folder is still the game's, and the next install
  // puts it back first. An attempt that names neither file is no game.
  const JournalSetup setup = GameJournalSetup(folder);
  for (const char* name : {kGameExecutable, kGameDataPack})
    if (!platform::PathExists(JoinGamePath(folder, name).text) && !UnfinishedInstallNames(setup, name)) return false;
  return true;
}

bool HasCurrentVersionMarker(const char* folder) {
  return platform::PathExists(JoinGamePath(folder, kVersionMarkers[0]).text);
}

bool AbsoluteGameFolder(const char* folder, std::string* absolute, std::string* failure) {
  char text[platform::kPathSize] = {};
  if (!platform::MakeAbsolutePath(folder, text, sizeof text)) {
    *failure = "the game folder's path is too long.";
    return false;
  }
  *absolute = text;
  return true;
}

JournalSetup GameJournalSetup(const std::string& folder) {
  JournalSetup setup;
  setup.root = folder;
  setup.backupFolder = kBackupFolder;
  setup.lockFile = kLockFile;
  setup.keptBase = "patch13.kept";
  setup.tempSuffix = ".p13tmp";
  setup.registryKey = kGameRegistryKey;
  setup.registryValue = kFolderValue;
  setup.entryKey = kPatchEntryKey;
  setup.programCopy = kProgramCopyName;
  setup.maxPath = kGamePathLimit;
  setup.unsizedFiles = {kPackName};
  return setup;
}
