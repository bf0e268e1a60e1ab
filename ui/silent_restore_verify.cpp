// /VERIFY and /RESTORE of the window program: the engine's check and undo,
// with their results in the log.
#include <string>

#include "engine/restore.h"
#include "engine/verify.h"
#include "platform/exit_codes.h"
#include "texts/failure_report.h"
#include "texts/verify_report.h"
#include "ui/install_log.h"
#include "ui/installer_state.h"
#include "ui/silent_install.h"

namespace {

// Serves the failed and the successful restore alike; with nothing kept it logs nothing, not even
// the folder.
void LogKept(const UndoOutcome& undo) {
  if (undo.kept.empty()) return;
  const std::string where = undo.keptFolder + " in the game folder (added or changed after the patch wrote them)";
  LogLine("Kept in", where.c_str());
  for (const std::string& path : undo.kept) LogLine("Kept", path.c_str());
}

}  // namespace

int RunSilentVerify(const Payload& payload) {
  if (!SilentGameFolderFound()) return kExitNoGame;
  LogLine("Checking", Installer.InstallDir);
  VerifyReport report;
  const bool good = VerifyGame(Installer.InstallDir, payload, &report, nullptr);
  // Cases without a verdict come first: a check that could not be made, then a patch that is not
  // installed. Both return before `good` is looked at, so neither logs a problem list or summary.
  if (!report.failure.empty()) {
    LogLine("Not checked", report.failure.c_str());
    return kExitFailed;
  }
  if (report.notInstalled) {
    LogLine("Verified", NotInstalledText(Installer.InstallDir).c_str());
    return kExitFailed;
  }
  // Only a note: the exit code still follows `good` alone.
  if (report.unfinishedInstall)
    LogLine("Note", "the game folder holds an install that did not finish; the next install undoes it first");
  for (const std::string& problem : report.problems) LogLine("Problem", problem.c_str());
  LogLine("Verified", VerifySummary(report, good).c_str());
  return good ? kExitOk : kExitFailed;
}

int RunSilentRestore() {
  if (!SilentGameFolderFound()) return kExitNoGame;
  LogLine("Restoring", Installer.InstallDir);
  RestoreReport report;
  const bool restored = RestoreGame(Installer.InstallDir, &report, nullptr);
  // Both notes come before the failure tests, so the log has them even when the restore failed.
  if (report.recovered) LogLine("Note", "an unfinished install was found and undone first");
  if (report.leftoversRemoved) LogLine("Note", kLeftoversRemovedText);
  if (!report.failure.empty()) {
    LogLine("Not restored", report.failure.c_str());
    return kExitFailed;
  }
  // Not restored, yet without a failure text: the undo's outcome tells how the folder was left.
  if (!restored) {
    LogText(FolderStateReport(report.undo).c_str());
    LogKept(report.undo);
    return kExitFailed;
  }
  // A count of 1 reads "(1 install undone)", 2 reads "(2 installs undone)".
  const std::string done = "the game folder is as it was before the patch (" + std::to_string(report.restored) +
                           (report.restored == 1 ? " install" : " installs") + " undone)";
  LogLine("Restored", done.c_str());
  for (const std::string& note : report.undo.notes) LogLine("Note", note.c_str());
  // Kept files do not turn the restore into a failure: the run still returns kExitOk.
  LogKept(report.undo);
  return kExitOk;
}
