/*
 * Restores the game folder in two passes over its attempts. Recovery first rolls back whatever was
 * left unfinished, then the journals still present are loaded, and the finished ones are undone
 * from the end of the list. All journals are read before the first undo, so a damaged one stops
 * the work with the finished installs untouched. Both passes share one UndoOutcome.
 */
#include "engine/restore.h"

#include "engine/backup_folder.h"
#include "engine/game_folder_scope.h"

namespace {

// The progress of one attempt among several, as a fraction of the whole.
int gAttemptsDone = 0;
int gAttemptsTotal = 1;
void (*gProgress)(float) = nullptr;

void AttemptProgress(float fraction) {
  // With one of four attempts done and the second half undone, this reports (1 + 0.5) / 4 = 0.375.
  if (gProgress) gProgress((static_cast<float>(gAttemptsDone) + fraction) / static_cast<float>(gAttemptsTotal));
}

}  // namespace

bool RestoreGame(RestoreReport* report, void (*progress)(float fraction)) {
  *report = RestoreReport{};
  GameFolderScope folder;
  if (!folder.Entered()) {
    report->failure = folder.Failure();
    return false;
  }
  std::string error;
  if (!RecoverUnfinishedAttempts(&report->recovered, &report->undo, &error)) {
    report->failure = error + ".";
    return false;
  }
  std::vector<StoredJournal> finished;
  for (int attempt : ListAttempts()) {
    StoredJournal journal;
    if (!LoadJournal(attempt, &journal, &error)) {
      report->failure = error + ".";
      return false;
    }
    if (journal.parsed.finished) finished.push_back(journal);
  }
  if (finished.empty()) {
    if (report->recovered == 0)
      report->failure =
          std::string("nothing to restore: the game folder holds no install journal (") + kBackupFolder + ").";
    return report->recovered > 0;
  }
  gProgress = progress;
  gAttemptsTotal = static_cast<int>(finished.size());
  for (gAttemptsDone = 0; gAttemptsDone < gAttemptsTotal; ++gAttemptsDone) {
    // For three journals this picks index 2, then 1, then 0.
    const StoredJournal& journal = finished[finished.size() - 1 - static_cast<std::size_t>(gAttemptsDone)];
    UndoAttempt(journal.attempt, journal.parsed.records, &report->undo, AttemptProgress);
    // An older install cannot be undone over what a newer one left.
    if (!report->undo.complete) break;
    // Reached only after a complete undo; until then another run still needs the journal and undo
    // log.
    RemoveAttempt(journal.attempt);
    ++report->restored;
  }
  gProgress = nullptr;
  return report->undo.complete;
}
