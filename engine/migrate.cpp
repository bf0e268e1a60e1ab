/*
 * Clears the way for the payload by renaming old user folders and retired files through the
 * journal. One test, SetsAside, decides both what MigrateFolder moves and what
 * SetAsideBeforeWriting predicts, so the two agree. The prediction must be asked for before the
 * migration: once a folder is renamed, the same question yields false.
 */
#include "engine/migrate.h"

#include <cstring>
#include <string>

#include "engine/game_folder.h"
#include "journal/backup_folder.h"
#include "journal/changes.h"
#include "platform/ascii.h"
#include "platform/platform.h"

const RetiredFile RetiredFiles[6] = {
    {"data\\missions\\Multiplayer\\River\\river.thm", "data\\missions\\Multiplayer\\River\\river_thm.old"},
    {"data\\missions\\Multiplayer\\River4\\river4.thm", "data\\missions\\Multiplayer\\River4\\river4_thm.old"},
    {"data\\missions\\Multiplayer\\tunnels\\tunnels.thm", "data\\missions\\Multiplayer\\tunnels\\tunnels_thm.old"},
    {"data\\missions\\instant\\HILOI\\hilo.bmp", "data\\missions\\instant\\HILOI\\hilo_bmp.old"},
    {"MPVehicles.txt", "MPVehicles_txt.old"},
    {"StratStarting.txt", "StratStarting_txt.old"},
};

namespace {
// Kept in lower case, as SetAsideBeforeWriting lowers only the path's side, and in the order of
// kVersionMarkers, since one index serves both.
const char* const kUserFolders[3] = {"addon", "saved", "logs"};

bool Exists(const ChangeJournal& journal, const char* relative) {
  return platform::PathExists(journal.Setup().Name(relative));
}

// Whether MigrateFolder sets the folder aside.
bool SetsAside(const JournalSetup& setup, const char* folder, const char* marker) {
  return !platform::PathExists(setup.At(marker).c_str()) && platform::PathExists(setup.At(folder).c_str());
}
}  // namespace

bool SetAsideBeforeWriting(const JournalSetup& setup, const std::string& path) {
  for (int i = 0; i < 3; ++i) {
    const std::size_t length = std::strlen(kUserFolders[i]);
    // The backslash must follow the name directly: "addon\x" matches "addon", while "addon" alone
    // and "addons\x" do not.
    if (path.size() <= length || path[length] != '\\') continue;
    bool inside = true;
    for (std::size_t c = 0; c < length && inside; ++c) inside = LowerAscii(path[c]) == kUserFolders[i][c];
    if (inside && SetsAside(setup, kUserFolders[i], kVersionMarkers[i])) return true;
  }
  return false;
}

bool MigrateFolder(ChangeJournal& journal, const char* folder, const char* marker) {
  // Having nothing to move, because the marker exists or the folder does not, counts as success.
  if (!SetsAside(journal.Setup(), folder, marker)) return true;
  // Each folder reads the clock for itself; a name taken already (an earlier
  // attempt in the same minute) gets a counter.
  std::string renamed = FreeTimeSuffixedName(journal.Setup(), folder);
  return !renamed.empty() && journal.Move(JournalOp::kAside, folder, renamed.c_str());
}

bool MigrateUserFolders(ChangeJournal& journal) {
  for (int i = 0; i < 3; ++i)
    if (!MigrateFolder(journal, kUserFolders[i], kVersionMarkers[i])) return false;

  for (const RetiredFile& row : RetiredFiles) {
    if (!Exists(journal, row.file)) continue;
    // An older ".old" (the file came back after an earlier install) goes
    // into the backup first.
    bool cleared = !Exists(journal, row.newName) || journal.KeepInBackup(row.newName);
    // The ".old" name has to be vacated before the move, so a failed KeepInBackup stops here with
    // the retired file still in place.
    if (!cleared || !journal.Move(JournalOp::kRetire, row.file, row.newName)) return false;
  }
  return true;
}
