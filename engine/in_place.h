// What of the payload a game folder holds already, byte for byte, so that a
// reinstall or a repair writes only what differs. Identical means the same
// size and the same bytes: before the first change each file's size and
// CRC are compared with the archive header's (that is what the free-space
// check counts), and when they match, the bytes are compared with the
// decoded entry at the moment it would be written.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "journal/journal_setup.h"
#include "pack/pack_reader.h"
#include "payload/extract.h"
#include "payload/payload_plan.h"

// The pack in the folder, when its entries are the payload's: the same
// names in the same order, each with the size and CRC the payload's header
// gives. It is then kept, and each add-on entry the extraction decodes is
// compared with it byte for byte instead of being packed again.
class KeptPack {
 public:
  // Reads `path` (a game path joined to the folder; the pack's own file name is
  // `packName`) and compares it with plan.pack; false, holding nothing, when
  // it is missing, damaged or differs.
  bool Load(const std::string& path, const PayloadPlan& plan, const char* packName);
  bool Kept() const { return reader != nullptr; }
  // An add-on entry as the extraction routes it to the pack.
  KeptEntry Compare(const char* name, const unsigned char* data, uint32_t size);

 private:
  std::vector<unsigned char> bytes;
  std::unique_ptr<PackReader> reader;
  std::string packName;
  std::set<uint32_t> hashes;  // the names compared so far: a later one of the same is refused
  std::size_t next = 0;
};

struct InPlace {
  std::set<std::string> disk;  // the plan's disk files whose size and CRC match
  uint64_t diskBytes = 0;      // their bytes in whole clusters, as the plan counts them
  KeptPack pack;
};

// Compares the folder (`setup.root`) with the plan; the pack is `packName`
// at its top.
void FindInPlace(const JournalSetup& setup, const PayloadPlan& plan, const char* packName, InPlace* found);

// Whether the file at `path` (joined to the folder) holds exactly these bytes.
bool FileHolds(const std::string& path, const unsigned char* data, uint32_t size);
