/*
 * Tries for the lock once, at construction, and keeps the outcome until destruction.
 */
#include "journal/folder_lock.h"

#include <cerrno>
#include <cstring>

const char kFolderBusyText[] = "another install is running on this folder: try again once it has finished";

FolderLock::FolderLock(const JournalSetup& setup) : root(setup.root) {
  // Without this, a stale errno could pass for the reason below.
  errno = 0;
  state = platform::TakeLockFile(setup.At(setup.lockFile).c_str(), &lock);
  if (state == platform::LockState::kHeldElsewhere) failure = kFolderBusyText;
  if (state == platform::LockState::kFailed)
    failure = "cannot lock the folder (" + setup.lockFile + "): " + (errno ? std::strerror(errno) : "unknown error");
}

// Also runs when the lock was refused.
FolderLock::~FolderLock() { platform::ReleaseLockFile(lock); }
