// The checks an install makes before its first change: that every path it
// forms fits, and that the drive has room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/in_place.h"
#include "journal/journal_setup.h"
#include "payload/payload_plan.h"

// A path the install forms, relative to the game folder.
struct FormedPath {
  std::string name;  // as the message shows it
  std::size_t length = 0;
};
// The longest paths the install forms for this payload. The names that stay
// for the game (its files, the pack, the markers, the ".old" names of the
// files the folder holds, the set-aside names) must fit the game's joined-path limit; the names only the install
// uses (each file's temporary name, the backup folder's) the system's.
struct InstallPaths {
  FormedPath gameName;
  FormedPath ownName;
};
InstallPaths LongestInstallPaths(const PayloadPlan& plan, const JournalSetup& setup);

// False, with the reason in words (the path that would not fit), when a
// path of the install inside `folder` would be longer than its limit.
bool CheckPathLengths(const char* folder, const PayloadPlan& plan, const JournalSetup& setup, std::string* reason);

// The bytes the install needs on the folder's volume: the files, the pack,
// the journal and a margin, leaving out what the folder holds already
// (`inPlace`: files and a pack that are not written again). What it moves
// aside stays where it is on disk.
uint64_t RequiredSpace(const PayloadPlan& plan, const InPlace& inPlace);
// Bytes in whole megabytes, rounded up, as the messages give them.
uint64_t MegabytesUp(uint64_t bytes);
// False, with the reason in words and the bytes free, when the folder's
// volume lacks that room.
bool CheckFreeSpace(const char* folder, const PayloadPlan& plan, const InPlace& inPlace, std::string* reason,
                    uint64_t* free);
