#include "engine/restore.h"

#include <vector>

#include "engine/game_folder.h"
#include "journal/backup_folder.h"
#include "journal/folder_lock.h"
#include "platform/platform.h"

bool RestoreGame(const char* given, RestoreReport* report, const ProgressCallback& progress) {
  *report = RestoreReport{};
  std::string folder;
  if (!AbsoluteGameFolder(given, &folder, &report->failure)) return false;
  const JournalSetup setup = GameJournalSetup(folder);
  const FolderLock lock(setup);
  if (!lock.Held()) {
    report->failure = lock.Failure() + ".";
    return false;
  }
  const bool hadBackup = platform::IsDirectory(setup.Name(setup.backupFolder));
  std::string error;
  if (!RecoverUnfinishedAttempts(lock, setup, &report->recovered, &report->undo, &error)) {
    report->failure = error + ".";
    return false;
  }
  std::vector<StoredJournal> finished;
  for (int attempt : ListAttempts(setup)) {
    StoredJournal journal;
    if (!LoadJournal(setup, attempt, &journal, &error)) {
      report->failure = error + ".";
      return false;
    }
    if (journal.parsed.finished) finished.push_back(journal);
  }
  if (finished.empty()) {
    if (report->recovered > 0) return report->undo.leftovers.empty();
    if (!hadBackup) {
      report->failure =
          std::string("nothing to restore: the game folder holds no install journal (") + kBackupFolder + ").";
      return false;
    }
    // An undo stopped at its very end, or one that could not remove its
    // folders, left them without a journal: they go now.
    if (!RemoveEmptyBackupFolder(setup, &report->undo)) return false;
    report->leftoversRemoved = true;
    return report->undo.leftovers.empty();
  }
  const int total = static_cast<int>(finished.size());
  for (int done = 0; done < total; ++done) {
    const StoredJournal& journal = finished[finished.size() - 1 - static_cast<std::size_t>(done)];
    // The progress of one attempt among several, as a fraction of the whole.
    const UndoProgress attemptProgress = [&](float fraction) {
      if (progress) progress((static_cast<float>(done) + fraction) / static_cast<float>(total));
    };
    UndoAttempt(setup, journal.attempt, journal.parsed.records, &report->undo, attemptProgress);
    // An older install cannot be undone over what a newer one left.
    if (!report->undo.complete) break;
    RemoveAttempt(setup, journal.attempt, &report->undo);
    ++report->restored;
  }
  return report->undo.complete && report->undo.leftovers.empty();
}
