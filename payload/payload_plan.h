// What an install of the payload will need, read from the archive's headers
// alone before anything changes: how much it writes, how long its paths get,
// and whether every name is one it may write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct PayloadPlan {
  bool archiveFound = false;
  const char* fault = nullptr;  // why there is nothing to install, in words
  uint32_t diskFiles = 0;
  uint32_t packEntries = 0;
  uint64_t diskBytes = 0;       // the disk files, each rounded up to whole clusters
  uint64_t packBytes = 0;       // at most this: every entry stored, with its record
  std::string longestDiskName;  // the longest path of a disk file
  bool unsafeName = false;      // a name is cut, leaves the folder, is reserved or not one Windows keeps
  // The first name refused, as the user reads it (ShownName), as is twinOf.
  std::string firstUnsafeName;
  const char* unsafeFault = nullptr;  // what is wrong with that name
  std::string twinOf;                 // the earlier name it differs from only in letter case, if that is it
};

// Whether a name is one the install keeps for itself (its backup folder).
using ReservedName = std::function<bool(const char* name)>;

bool PlanPayload(const unsigned char* data, uint32_t size, const ReservedName& reserved, PayloadPlan* plan);
