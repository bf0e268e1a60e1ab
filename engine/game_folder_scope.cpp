/*
 * Switches the process into the game folder and back; a failure is kept as text, not thrown.
 */
#include "engine/game_folder_scope.h"

#include <cstring>

#include "engine/installer_state.h"
#include "platform/platform.h"

GameFolderScope::GameFolderScope() {
  char absolute[sizeof Installer.InstallDir] = {};
  if (!platform::MakeAbsolutePath(Installer.InstallDir, absolute, sizeof absolute)) {
    failure = "the game folder's path is too long.";
    return;
  }
  // Copied only after success, so a failed conversion does not overwrite InstallDir with a partial
  // path.
  std::memcpy(Installer.InstallDir, absolute, sizeof absolute);
  // Read before the change below, or the way back would be lost.
  remembered = platform::GetCurrentFolder(previous, sizeof previous);
  entered = platform::ChangeDirectory(Installer.InstallDir);
  if (!entered) failure = std::string("cannot enter the game folder ") + Installer.InstallDir + ".";
}

GameFolderScope::~GameFolderScope() {
  if (entered && remembered) platform::ChangeDirectory(previous);
}
