// What an install of the payload will need, read from the archive's headers
// alone before anything changes: how much it writes, how long its paths get,
// and whether every name is one it may write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct PayloadPlan {
  bool archiveFound = false;
  const char* fault = nullptr;  // why there is nothing to install, in words
  uint32_t diskFiles = 0;
  uint32_t packEntries = 0;
  uint64_t diskBytes = 0;  // the disk files, each rounded up to whole clusters
  uint64_t packBytes = 0;  // at most this: every entry stored, with its record
  std::size_t longestDiskName = 0;
  bool unsafeName = false;  // a name is cut, leaves the folder or enters the backup folder
  std::string firstUnsafeName;
  const char* unsafeFault = nullptr;  // what is wrong with that name
};

bool PlanPayload(const unsigned char* data, uint32_t size, PayloadPlan* plan);

// The longest path, relative to the game folder, that the install forms for
// this payload: its files' temporary names, the set-aside and ".old" names,
// the markers, the backup folder's own names.
std::size_t LongestInstallPath(const PayloadPlan& plan);

// False, with the reason in words, when a path of the install inside
// `folder` would be longer than the joined-path limit or than the system
// takes.
bool CheckPathLengths(const char* folder, const PayloadPlan& plan, std::string* reason);

// The bytes the install needs on the folder's volume: the files, the pack,
// the journal and a margin. (What it moves aside stays where it is on disk.)
uint64_t RequiredSpace(const PayloadPlan& plan);
// False, with the reason in words, when the folder's volume lacks that room.
bool CheckFreeSpace(const char* folder, const PayloadPlan& plan, std::string* reason);
