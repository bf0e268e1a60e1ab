// The one lock of a folder the journal guards. Every program that reads or
// changes the folder (an install, its recovery, an undo, a check) takes it
// first and holds it to the end, so no two of them ever meet in the folder.
// A second program does not wait: it is refused with kFolderBusyText and
// reads and changes nothing.
#pragma once

#include <string>

#include "journal/journal_setup.h"
#include "platform/platform.h"

// Why a second program is refused.
extern const char kFolderBusyText[];  // "another install is running on this folder..."

class FolderLock {
 public:
  // Takes the lock of setup.root through its lock file (JournalSetup::lockFile).
  explicit FolderLock(const JournalSetup& setup);
  ~FolderLock();  // lets go: the lock file goes with it
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool Held() const { return lock != nullptr; }
  // Another program holds it.
  bool Busy() const { return state == platform::LockState::kHeldElsewhere; }
  // Whether it is held for the folder `root`: what code that needs the lock
  // asserts.
  bool Guards(const std::string& folder) const { return Held() && folder == root; }
  // Why it is not held, in words (kFolderBusyText, or the system's reason).
  const std::string& Failure() const { return failure; }

 private:
  std::string root;
  platform::LockState state = platform::LockState::kFailed;
  platform::LockFile* lock = nullptr;
  std::string failure;
};
