#include "engine/install_checks.h"

#include <cstring>

#include "engine/game_folder.h"
#include "engine/migrate.h"
#include "journal/backup_folder.h"
#include "pack/pack_writer.h"
#include "platform/platform.h"

namespace {

constexpr uint64_t kCluster = 4096;
// The journal's record of one file, generously (two paths, sizes, escapes).
constexpr uint64_t kJournalBytesPerFile = 1200;
constexpr uint64_t kMargin = 1u << 20;

uint64_t Clusters(uint64_t bytes) { return (bytes + kCluster - 1) / kCluster * kCluster; }

}  // namespace

std::size_t LongestInstallPath(const PayloadPlan& plan, const JournalSetup& setup) {
  const std::size_t tempExtra = setup.TempNameExtra();
  std::size_t longest = plan.longestDiskName + tempExtra;
  auto consider = [&longest](std::size_t length) {
    if (length > longest) longest = length;
  };
  consider(std::strlen(kPackName) + tempExtra);
  consider(BackupPathLength(setup));
  consider(std::strlen("addon") + kTimeSuffixedExtra);
  for (const RetiredFile& row : RetiredFiles) consider(std::strlen(row.newName));
  for (const char* marker : kVersionMarkers) consider(std::strlen(marker) + tempExtra);
  return longest;
}

bool CheckPathLengths(const char* folder, const PayloadPlan& plan, const JournalSetup& setup, std::string* reason) {
  std::size_t length = std::strlen(folder);
  bool separator = length > 0 && (folder[length - 1] == '\\' || folder[length - 1] == '/');
  std::size_t longest = LongestInstallPath(plan, setup);
  std::size_t joined = length + (separator ? 0 : 1) + longest;
  std::size_t limit = platform::kMaxPathLength < kGamePathLimit ? platform::kMaxPathLength : kGamePathLimit;
  if (length <= kGameFolderLimit && joined <= limit) return true;
  std::size_t room = limit - 1 - longest;
  if (room > kGameFolderLimit) room = kGameFolderLimit;
  *reason = "the game folder's path is too long: the install needs paths of up to " + std::to_string(joined) +
            " characters in it, and at most " + std::to_string(limit) + " are possible. Move the game to a folder " +
            "whose path has at most " + std::to_string(room) + " characters.";
  return false;
}

uint64_t RequiredSpace(const PayloadPlan& plan) {
  uint64_t markers = 3 * kCluster;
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
  auto megabytes = [](uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20); };
  *reason = "not enough free space for the patch: it needs " + megabytes(needed) + " MB on the game folder's drive, " +
            megabytes(available) + " MB are free.";
  return false;
}
