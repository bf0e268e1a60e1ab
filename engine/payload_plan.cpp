/*
 * Works out from a payload's archive headers what an install will need, and whether a given folder
 * can take it. PlanPayload fills the plan with faults, counts, sizes and the longest name;
 * CheckPathLengths and CheckFreeSpace compare these with the path limit and the drive's free
 * bytes, and word the reason for a refusal. The scan runs on the shared reader state in Ace, so it
 * must not overlap another use of that reader.
 */
#include "engine/payload_plan.h"

#include <cstring>

#include "archive/ace_reader.h"
#include "engine/backup_folder.h"
#include "engine/changes.h"
#include "engine/entry_routing.h"
#include "engine/extract.h"
#include "engine/installer_state.h"
#include "engine/migrate.h"
#include "pack/names.h"
#include "pack/pack_writer.h"
#include "platform/platform.h"

namespace {

constexpr uint64_t kCluster = 4096;
// The journal's record of one file, generously (two paths, sizes, escapes).
constexpr uint64_t kJournalBytesPerFile = 1200;
constexpr uint64_t kMargin = 1u << 20;

// Rounds up to whole clusters: 0 stays 0, 1 and 4096 give 4096, 4097 gives 8192.
uint64_t Clusters(uint64_t bytes) { return (bytes + kCluster - 1) / kCluster * kCluster; }

void NoteUnsafe(PayloadPlan* plan, const char* name, const char* fault) {
  // Only the first unsafe name is kept; later ones leave it and its fault alone.
  if (plan->unsafeName) return;
  plan->unsafeName = true;
  plan->firstUnsafeName = name;
  plan->unsafeFault = fault;
}

}  // namespace

bool PlanPayload(const unsigned char* data, uint32_t size, PayloadPlan* plan) {
  *plan = PayloadPlan{};
  MemoryStream input;
  input.Open("temp.ace", 0);
  input.SetData(data, size, false);
  if (size > kMaxPayloadSize) {
    plan->fault = kPayloadTooLargeFault;
    return false;
  }
  // The order matters: the reader must be set up before FindArchive, and the volume number is
  // looked at only once an archive was found.
  if (!SetUpAceReader(&input))
    plan->fault = "out of memory";
  else if (!FindArchive())
    plan->fault = "the payload holds no archive";
  else if (Ace.volumeNumber != 0)
    plan->fault = "the payload is a later volume of a multi-volume archive";
  plan->archiveFound = plan->fault == nullptr;
  char name[kAceNameMax + 1];
  while (plan->archiveFound && ReadHeader(true)) {
    if (Ace.header.type != 1) continue;
    bool whole = FormEntryName(name, Ace.header);
    uint32_t length = Ace.header.unpackedSize;
    EntryRoute route = ClassifyEntry(name, whole, static_cast<int32_t>(length));
    // Tested before the route, because a route worked out from an incomplete name says nothing
    // about the real one.
    if (!whole) {
      NoteUnsafe(plan, name, "its stored name is longer than 511 characters or runs past its header");
      continue;
    }
    if (route == EntryRoute::kUnsafe || InBackupFolder(name)) {
      NoteUnsafe(plan, name,
                 route == EntryRoute::kUnsafe ? "its name would leave the game folder"
                                              : "its name would land in the game folder's backup folder");
      continue;
    }
    switch (route) {
      case EntryRoute::kDisk:
        ++plan->diskFiles;
        // Each disk file takes whole clusters of its own. Pack entries share one file, so their
        // sizes are added up exactly and rounded once in RequiredSpace.
        plan->diskBytes += Clusters(length);
        if (std::strlen(name) > plan->longestDiskName) plan->longestDiskName = std::strlen(name);
        break;
      case EntryRoute::kPack:
        ++plan->packEntries;
        plan->packBytes += length + kPackRecordFixedSize + std::strlen(BaseName(name));
        break;
      case EntryRoute::kDrop:
      case EntryRoute::kUnsafe:
        break;
    }
  }
  // Also reached when the setup or the search failed; only the size check above returns earlier,
  // before the reader was set up.
  CleanUpAceReader();
  // An unsafe name does not make this false, so the caller has to look at `unsafeName` as well.
  return plan->archiveFound;
}

std::size_t LongestInstallPath(const PayloadPlan& plan) {
  // Files are written under a longer temporary name first, so that name sets the length needed.
  std::size_t longest = plan.longestDiskName + kTempNameExtra;
  auto consider = [&longest](std::size_t length) {
    if (length > longest) longest = length;
  };
  consider(std::strlen("patch13.pak") + kTempNameExtra);
  consider(kBackupPathLength);
  consider(std::strlen("addon") + kTimeSuffixedExtra);
  for (const RetiredFile& row : RetiredFiles) consider(std::strlen(row.newName));
  for (const char* marker : kVersionMarkers) consider(std::strlen(marker) + kTempNameExtra);
  return longest;
}

bool CheckPathLengths(const char* folder, const PayloadPlan& plan, std::string* reason) {
  std::size_t length = std::strlen(folder);
  bool separator = length > 0 && (folder[length - 1] == '\\' || folder[length - 1] == '/');
  std::size_t longest = LongestInstallPath(plan);
  // A folder of 4 characters without a separator and a longest path of 60 give 4 + 1 + 60 = 65.
  std::size_t joined = length + (separator ? 0 : 1) + longest;
  std::size_t limit = platform::kMaxPathLength < kGamePathLimit ? platform::kMaxPathLength : kGamePathLimit;
  if (length <= kGameFolderLimit && joined <= limit) return true;
  // One character is kept for the separator: with a limit of 272 and a longest path of 60, the
  // folder may have 211.
  std::size_t room = limit - 1 - longest;
  if (room > kGameFolderLimit) room = kGameFolderLimit;
  *reason = "the game folder's path is too long: the install needs paths of up to " + std::to_string(joined) +
            " characters in it, and at most " + std::to_string(limit) + " are possible. Move the game to a folder " +
            "whose path has at most " + std::to_string(room) + " characters.";
  return false;
}

uint64_t RequiredSpace(const PayloadPlan& plan) {
  uint64_t markers = 3 * kCluster;
  // For 100 disk files this is 164 * 1200 = 196800 bytes, which round up to 49 clusters.
  uint64_t journal = (plan.diskFiles + 64) * kJournalBytesPerFile;
  return plan.diskBytes + Clusters(plan.packBytes + kPackHeaderSize) + markers + Clusters(journal) + kMargin;
}

bool CheckFreeSpace(const char* folder, const PayloadPlan& plan, std::string* reason) {
  uint64_t available = 0;
  // A volume that cannot tell is not refused: a real shortage still fails
  // the install and is rolled back.
  if (!platform::FreeDiskBytes(folder, &available)) return true;
  uint64_t needed = RequiredSpace(plan);
  if (available >= needed) return true;
  // Rounds up to whole megabytes, so 1048577 bytes are shown as 2.
  auto megabytes = [](uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20); };
  *reason = "not enough free space for the patch: it needs " + megabytes(needed) + " MB on the game folder's drive, " +
            megabytes(available) + " MB are free.";
  return false;
}
