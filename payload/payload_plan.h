// What an install of the payload will need, read from the archive's headers
// alone before anything changes: how much it writes, how long its paths get,
// and whether every name is one it may write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A file the install would write, with the size and CRC its header promises
// (AceCrc32 from kAceCrcStart, as the archive stores it).
struct PlannedFile {
  std::string name;  // a disk file's relative path; a pack entry's name as the pack stores it
  uint32_t size = 0;
  uint32_t crc = 0;
};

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
  // In the payload's order: the disk files, and the entries the pack would
  // accept (a later entry of a name it holds is refused, as the pack
  // writer refuses it). `packListed` is false when a name is one the
  // writer cannot take at all, so no pack could be compared with it.
  std::vector<PlannedFile> disk;
  std::vector<PlannedFile> pack;
  bool packListed = true;
};

// Whether a name is one the install keeps for itself (its backup folder).
using ReservedName = std::function<bool(const char* name)>;

// `packName` is the pack's own file name, which the pack never stores as an
// entry (null: no name is left out of the pack's list for being its own).
bool PlanPayload(const unsigned char* data, uint32_t size, const ReservedName& reserved, PayloadPlan* plan,
                 const char* packName = nullptr);
