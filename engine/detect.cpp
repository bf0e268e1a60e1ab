// Where the game folder comes from at start: registry, uninstall record,
// the default paths (Program Files, then Program Files (x86)), then the
// command line.
#include "engine/detect.h"

#include <cstring>

#include "engine/game_folder.h"
#include "platform/platform.h"

namespace {

// Copies at most `limit` characters of `source` into the folder.
void SetInstallDir(char (&folder)[platform::kPathSize], const char* source, std::size_t limit) {
  std::memset(folder, 0, sizeof folder);
  std::memcpy(folder, source, strnlen(source, limit));
}

bool ReadValue(const char* key, const char* value, char (&buffer)[276]) {
  std::memset(buffer, 0, sizeof buffer);
  // 275 bytes of room: the 276th stays a terminator whatever the value holds.
  return platform::RegistryReadString(key, value, buffer, sizeof buffer - 1);
}

}  // namespace

bool ReadRegisteredFolder(char (&folder)[platform::kPathSize]) {
  char value[276];
  if (!ReadValue(kGameRegistryKey, kFolderValue, value)) return false;
  SetInstallDir(folder, value, 258);
  AppendSeparator(folder, '\\');
  return true;
}

bool FolderFromUninstallString(const char* value, char (&folder)[platform::kPathSize]) {
  const char* quote = std::strchr(value, '"');
  const char* backslash = std::strrchr(value, '\\');
  if (!quote || !backslash) return false;
  // A last backslash before the first quote leaves no folder inside the quotes.
  if (backslash < quote) return false;
  std::size_t length = static_cast<std::size_t>(backslash + 1 - (quote + 1));
  if (length > 259) length = 259;
  std::memset(folder, 0, sizeof folder);
  std::memcpy(folder, quote + 1, length);
  AppendSeparator(folder, '\\');
  return true;
}

bool ReadUninstallFolder(char (&folder)[platform::kPathSize]) {
  char value[276];
  if (!ReadValue(kUninstallKey, kUninstallValue, value)) return false;
  return FolderFromUninstallString(value, folder);
}

void DetectGameFolder(char (&folder)[platform::kPathSize]) {
  if (ReadRegisteredFolder(folder) && IsGameFolder(folder)) return;
  if (ReadUninstallFolder(folder) && IsGameFolder(folder)) return;
  SetInstallDir(folder, kDefaultFolder, 258);
  if (IsGameFolder(folder)) return;
  SetInstallDir(folder, kDefaultFolderX86, 258);
  if (IsGameFolder(folder)) return;
  std::memset(folder, 0, sizeof folder);
}

void ApplyCommandLine(const char* commandLine, char (&folder)[platform::kPathSize]) {
  if (!commandLine || commandLine[0] == '\0') return;
  // Shells, shortcuts and scripts quote a path with spaces; the quotes are
  // not part of the folder.
  std::size_t length = std::strlen(commandLine);
  if (length >= 2 && commandLine[0] == '"' && commandLine[length - 1] == '"') {
    if (length == 2) return;
    SetInstallDir(folder, commandLine + 1, length - 2 < 259 ? length - 2 : 259);
    return;
  }
  SetInstallDir(folder, commandLine, 259);
}
