// What the journal is told of the folder it guards. It knows no game of its
// own: the caller names the folder, the names it may use inside it, the one
// registry value and the one registry key a journal may record and how long
// a path may be.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"

struct JournalSetup {
  std::string root;          // the absolute folder every record's path is relative to
  std::string backupFolder;  // at the top of root: the attempts, their journals and what they moved
  std::string lockFile;      // at the top of root: the folder's lock, there only while it is held
  std::string keptBase;      // the name, with a time suffix, of a folder for what stood in an undo's way
  std::string tempSuffix;    // added to a file's name while it is written
  std::string registryKey;   // the one registry value a journal may name
  std::string registryValue;
  std::string entryKey;     // the one registry key a journal may create and fill (empty: none)
  std::string programCopy;  // the name, in an attempt's folder, of a copy of the program kept to undo it (empty: none)
  std::size_t maxPath = 0;  // the longest relative path a record may hold
  // The files a journal of an older install may name without size and CRC
  // (written by someone else: the pack); such a record of any other file is
  // refused.
  std::vector<std::string> unsizedFiles;

  // `relative` (a record's path) inside root.
  std::string At(const std::string& relative) const;
  // The same for the file calls: no link below root is followed.
  platform::FileName Name(const std::string& relative) const { return platform::FileName::Below(root, relative); }
  // Whether `name` (a relative path) lies inside the backup folder or is it,
  // ignoring letter case.
  bool InBackupFolder(const char* name) const;
  // Whether `name` (a relative path) is the program's copy in an attempt's
  // folder: "<backup>\<number>\<programCopy>".
  bool IsProgramCopy(const char* name) const;
  // Whether `name` is one the journal keeps for itself: inside the backup
  // folder, or the lock file (letter case ignored).
  bool Reserved(const char* name) const;
  // How much longer than its target a temporary name can be: the suffix and
  // one digit.
  std::size_t TempNameExtra() const { return tempSuffix.size() + 1; }
};
