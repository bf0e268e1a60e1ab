// The game folder as the current folder, for the length of one operation on
// it (install, restore, verify): every relative path of the journal then
// resolves against it, and the caller's current folder comes back after.
#pragma once

#include <string>

class GameFolderScope {
 public:
  // Makes Installer.InstallDir absolute (as it is recorded), then enters it.
  GameFolderScope();
  ~GameFolderScope();
  GameFolderScope(const GameFolderScope&) = delete;
  GameFolderScope& operator=(const GameFolderScope&) = delete;

  bool Entered() const { return entered; }
  // Why the folder could not be entered, in words.
  const std::string& Failure() const { return failure; }

 private:
  bool entered = false;
  bool remembered = false;
  char previous[4096] = {};
  std::string failure;
};
