/*
 * Decides, before the journal begins, whether an install can fit the game folder, both in path
 * length and in free space. The length check gathers the longest names the install would form and
 * measures them, joined to the folder, against the limits. The space check sums whole clusters and
 * subtracts what the folder already holds, so FindInPlace must have filled the InPlace from the
 * same plan first. Each check returns false with its reason in words and changes nothing on disk.
 */
#include "engine/install_checks.h"

#include <algorithm>
#include <cstring>
#include <utility>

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

InstallPaths LongestInstallPaths(const PayloadPlan& plan, const JournalSetup& setup) {
  InstallPaths paths;
  auto consider = [](FormedPath* longest, const std::string& name, std::size_t length) {
    // On equal lengths the first name considered stays, so the order of the calls decides which
    // one a refusal quotes.
    if (length > longest->length) *longest = FormedPath{name, length};
  };
  auto stays = [&](const std::string& name) { consider(&paths.gameName, name, name.size()); };
  // A temporary name takes the suffix and, when that name is taken, a digit.
  auto temporary = [&](const std::string& name) {
    consider(&paths.ownName, "the temporary name of " + name, name.size() + setup.TempNameExtra());
  };
  for (const std::string& name : {plan.longestDiskName, std::string(kPackName)}) {
    stays(name);
    temporary(name);
  }
  for (const char* marker : kVersionMarkers) {
    stays(marker);
    temporary(marker);
  }
  // A file is retired only when the folder holds it.
  for (const RetiredFile& row : RetiredFiles)
    if (platform::PathExists(setup.At(row.file).c_str())) stays(row.newName);
  consider(&paths.gameName, "the set-aside name of addon", std::strlen("addon") + kTimeSuffixedExtra);
  consider(&paths.ownName, "a name in the backup folder " + setup.backupFolder, BackupPathLength(setup));
  return paths;
}

namespace {

// The most characters the folder's own path may have for `path` to fit `limit`.
std::size_t Room(std::size_t limit, const FormedPath& path) {
  // The 1 is the separator: with a limit of 272 and a name of 40, the folder may have 231
  // characters, as 231 + 1 + 40 = 272. A name that leaves no room gives 0 instead of wrapping
  // below zero.
  return limit > path.length + 1 ? limit - 1 - path.length : 0;
}

}  // namespace

bool CheckPathLengths(const char* folder, const PayloadPlan& plan, const JournalSetup& setup, std::string* reason) {
  std::size_t length = std::strlen(folder);
  bool separator = length > 0 && (folder[length - 1] == '\\' || folder[length - 1] == '/');
  const std::size_t base = length + (separator ? 0 : 1);
  const InstallPaths paths = LongestInstallPaths(plan, setup);
  const std::size_t systemLimit = platform::kMaxPathLength;
  const std::size_t gameLimit = systemLimit < kGamePathLimit ? systemLimit : kGamePathLimit;
  // The smallest of the three bounds, so a folder that follows the advice passes every test below,
  // not just the one that failed.
  std::size_t room = std::min({kGameFolderLimit, Room(gameLimit, paths.gameName), Room(systemLimit, paths.ownName)});
  const std::string advice =
      " Move the game to a folder whose path has at most " + std::to_string(room) + " characters.";
  // Tested on its own because JoinGamePath cuts a longer folder short, which would name a
  // different path.
  if (length > kGameFolderLimit) {
    *reason = "the game folder's path is too long: it has " + std::to_string(length) + " characters, and the game " +
              "takes at most " + std::to_string(kGameFolderLimit) + "." + advice;
    return false;
  }
  for (const auto& [path, limit] :
       {std::make_pair(paths.gameName, gameLimit), std::make_pair(paths.ownName, systemLimit)}) {
    if (base + path.length <= limit) continue;
    *reason = "the game folder's path is too long: " + path.name + " would be " + std::to_string(base + path.length) +
              " characters long in it, and at most " + std::to_string(limit) + " are possible." + advice;
    return false;
  }
  return true;
}

uint64_t RequiredSpace(const PayloadPlan& plan, const InPlace& inPlace) {
  uint64_t markers = 3 * kCluster;
  // Unsigned: inPlace.disk must hold no more names than plan.diskFiles, or this wraps to a huge
  // count.
  const uint64_t written = plan.diskFiles - inPlace.disk.size();
  // With 100 files to write this is 164 * 1200 = 196800 bytes, which Clusters rounds up to 49
  // clusters, 200704 bytes.
  uint64_t journal = (written + 64) * kJournalBytesPerFile;
  // A kept pack is only compared, never rewritten; otherwise the new one is staged in full under a
  // temporary name.
  const uint64_t pack = inPlace.pack.Kept() ? 0 : Clusters(plan.packBytes + kPackHeaderSize);
  return plan.diskBytes - inPlace.diskBytes + pack + markers + Clusters(journal) + kMargin;
}

// Rounds up, so 1048577 bytes count as 2 MB.
uint64_t MegabytesUp(uint64_t bytes) { return (bytes + (1u << 20) - 1) >> 20; }

// Sets `free` only when it refuses.
bool CheckFreeSpace(const char* folder, const PayloadPlan& plan, const InPlace& inPlace, std::string* reason,
                    uint64_t* free) {
  uint64_t available = 0;
  // A volume that cannot tell is not refused: a real shortage still fails
  // the install and is rolled back.
  if (!platform::FreeDiskBytes(folder, &available)) return true;
  uint64_t needed = RequiredSpace(plan, inPlace);
  if (available >= needed) return true;
  *free = available;
  auto megabytes = [](uint64_t bytes) { return std::to_string(MegabytesUp(bytes)); };
  *reason = "not enough free space for the patch: it needs " + megabytes(needed) + " MB on the game folder's drive, " +
            megabytes(available) + " MB are free.";
  return false;
}
