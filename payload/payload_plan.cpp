#include "payload/payload_plan.h"

#include <cstring>
#include <set>

#include "pack/crc32_msb.h"
#include "pack/names.h"
#include "pack/pack_writer.h"
#include "payload/entry_names.h"
#include "payload/payload_walk.h"
#include "platform/host_names.h"

namespace {

constexpr uint64_t kCluster = 4096;

uint64_t Clusters(uint64_t bytes) { return (bytes + kCluster - 1) / kCluster * kCluster; }

void NoteUnsafe(PayloadPlan* plan, const char* name, const char* fault, const std::string& twinOf = "") {
  if (plan->unsafeName) return;
  plan->unsafeName = true;
  plan->firstUnsafeName = platform::ShownName(name);
  plan->unsafeFault = fault;
  plan->twinOf = twinOf.empty() ? "" : platform::ShownName(twinOf);
}

// The longest name the pack writer takes (a longer one is its fatal error).
constexpr std::size_t kPackNameMax = 255;

// Lists a pack entry as the writer would store it: the first of each name
// hash, lower-cased base name, never the pack's own or the reserved name.
void ListPackEntry(const char* name, const AceHeader& header, const char* packName, std::set<uint32_t>& hashes,
                   PayloadPlan* plan) {
  if (std::strlen(name) > kPackNameMax) plan->packListed = false;
  if (!IsStorablePackEntry(name, packName ? packName : "") || !hashes.insert(Crc32MsbLower(BaseName(name), 0)).second)
    return;
  PlannedFile entry{BaseName(name), header.unpackedSize, header.dataCrc};
  LowerAsciiInPlace(&entry.name[0]);
  plan->pack.push_back(entry);
}

// Counts one entry where its header says it goes.
void Count(const PayloadEntry& entry, const ReservedName& reserved, EntryNameCheck& names, const char* packName,
           std::set<uint32_t>& packHashes, PayloadPlan* plan) {
  const char* name = entry.name;
  std::string twinOf;
  if (const char* fault = names.Fault(entry, &twinOf)) {
    NoteUnsafe(plan, name, fault, twinOf);
    return;
  }
  if (reserved && reserved(name)) {
    NoteUnsafe(plan, name, "its name would land in the game folder's backup folder");
    return;
  }
  const uint32_t length = entry.header->unpackedSize;
  switch (entry.route) {
    case EntryRoute::kDisk:
      ++plan->diskFiles;
      plan->diskBytes += Clusters(length);
      if (std::strlen(name) > plan->longestDiskName.size()) plan->longestDiskName = name;
      plan->disk.push_back(PlannedFile{name, length, entry.header->dataCrc});
      break;
    case EntryRoute::kPack:
      ++plan->packEntries;
      plan->packBytes += length + kPackRecordFixedSize + std::strlen(BaseName(name));
      ListPackEntry(name, *entry.header, packName, packHashes, plan);
      break;
    case EntryRoute::kDrop:
    case EntryRoute::kUnsafe:
      break;
  }
}

}  // namespace

bool PlanPayload(const unsigned char* data, uint32_t size, const ReservedName& reserved, PayloadPlan* plan,
                 const char* packName) {
  *plan = PayloadPlan{};
  // Damage past the headers read here is the extraction's to find and report.
  AceReader ace;
  EntryNameCheck names;
  std::set<uint32_t> packHashes;
  const PayloadWalkEnd end = WalkPayload(ace, data, size, [&](const PayloadEntry& entry) {
    Count(entry, reserved, names, packName, packHashes, plan);
    return true;
  });
  plan->archiveFound = end.archiveFound;
  if (!end.archiveFound) plan->fault = end.fault;
  return plan->archiveFound;
}
