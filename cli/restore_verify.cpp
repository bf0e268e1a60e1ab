/*
 * Carries out the restore and verify commands. Each settles the game folder, starts the progress
 * bar, gives the engine TaskProgress as its callback, ends the bar, and then turns the engine's
 * report into messages and an exit status. The bar ends first so that no result lands on its line.
 */
#include "cli/restore_verify.h"

#include <cstdio>
#include <string>

#include "cli/game_folder.h"
#include "cli/progress_line.h"
#include "engine/exit_codes.h"
#include "engine/extract.h"
#include "engine/installer_state.h"
#include "engine/progress.h"
#include "engine/restore.h"
#include "engine/verify.h"
#include "files/file_list.h"
#include "platform/platform.h"
#include "ui/failure_report.h"

namespace {

// The bar shows the task's own fraction: with both stages at the same
// value the install's weighting gives exactly that fraction.
void TaskProgress(float fraction) {
  Installer.StageProgress[1] = fraction;
  SetProgress(fraction);
}

void StartTask() {
  SetProgressStage(0);
  StartProgressLine();
}

void EndTask(bool done) {
  // Only a task that got through fills the bar; otherwise it stays at the last fraction reported.
  if (done) TaskProgress(1.0f);
  EndProgressLine();
}

// The files inside each kept path (a kept folder is listed file by file).
void PrintKept(const UndoOutcome& undo) {
  if (undo.kept.empty()) return;
  std::printf("Files the patch did not write (added or changed since) are kept in %s, in the game folder:\n",
              undo.keptFolder.c_str());
  for (const std::string& path : undo.kept) {
    std::string inKept = std::string(Installer.InstallDir) + "\\" + undo.keptFolder + "\\" + path;
    if (!platform::IsDirectory(inKept.c_str())) {
      std::printf("  %s\n", path.c_str());
      continue;
    }
    FileList files;
    files.CollectFiles(inKept.c_str(), nullptr, false);
    for (uint32_t i = 0; i < files.GetFileCount(); ++i) std::printf("  %s\\%s\n", path.c_str(), files.GetFile(i));
    // Without this line a kept folder with no files in it would not appear in the list at all.
    if (files.GetFileCount() == 0) std::printf("  %s\\ (an empty folder)\n", path.c_str());
  }
}

}  // namespace

int RestoreCommand(const CliOptions& options) {
  if (!ChooseGameFolder(options)) return kExitNoGame;
  std::fprintf(stderr, "Game folder: %s\n\n", Installer.InstallDir);
  std::string question =
      std::string("Undo the patch in ") + Installer.InstallDir + " and put the game back as it was before it?";
  if (!ConfirmOrYes(options, question.c_str())) {
    std::fprintf(stderr, "Nothing was restored.\n");
    return kExitDeclined;
  }
  // A stop signal must not cut an undo in half: it is only noted.
  InstallInterruptHandler();
  StartTask();
  RestoreReport report;
  bool restored = RestoreGame(&report, TaskProgress);
  EndTask(restored);
  // Drops a stop request noted during the undo, so that it does not linger after the task.
  ClearInterruptRequest();

  if (report.recovered) std::fprintf(stderr, "An unfinished install was found and undone first.\n");
  // A failure text is reported alone, before `restored` is looked at; without one, an unsuccessful
  // undo is described by the folder's state and the kept files.
  if (!report.failure.empty()) {
    std::fprintf(stderr, "Not restored: %s\n", report.failure.c_str());
    return kExitFailed;
  }
  if (!restored) {
    std::fputs(FolderStateReport(report.undo).c_str(), stderr);
    PrintKept(report.undo);
    return kExitFailed;
  }
  std::printf("The game folder is as it was before the patch (%d install%s undone).\n", report.restored,
              report.restored == 1 ? "" : "s");
  for (const std::string& note : report.undo.notes) std::fprintf(stderr, "Note: %s.\n", note.c_str());
  PrintKept(report.undo);
  return kExitOk;
}

int VerifyCommand(const CliOptions& options) {
  if (!ChooseGameFolder(options)) return kExitNoGame;
  std::fprintf(stderr, "Checking %s against the payload...\n", Installer.InstallDir);
  StartTask();
  VerifyReport report;
  bool good = VerifyGame(&report, TaskProgress);
  // The bar fills whenever the check ran to its end, even if it found differences: those make
  // `good` false but leave `failure` empty.
  EndTask(report.failure.empty());
  if (!report.failure.empty()) {
    std::fprintf(stderr, "Not checked: %s\n", report.failure.c_str());
    return kExitFailed;
  }
  if (report.unfinishedInstall)
    std::fprintf(stderr,
                 "Note: the game folder holds an install that did not finish; the next install undoes it first.\n");
  for (const std::string& problem : report.problems) std::printf("%s\n", problem.c_str());
  // The temporary string built for the count of problems lives until the whole printf call is
  // done, so its c_str() stays valid here.
  std::printf("%u files, %u pack entries and %u markers checked: %s.\n", report.files, report.packEntries,
              report.markers,
              good ? "all as the payload has them"
                   : (std::to_string(report.problems.size()) + " missing or different").c_str());
  return good ? kExitOk : kExitFailed;
}
