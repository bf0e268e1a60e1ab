/*
 * Runs the two commands that work on an already patched game and turns the engine's reports into
 * text and an exit code. Both get the folder from ChooseGameFolder, pass its failure code on, and
 * feed the engine's progress to a ProgressLine. That line is ended before the results are printed,
 * or they would land on the bar. Only RestoreCommand asks first and installs the interrupt
 * handler.
 */
#include "cli/restore_verify.h"

#include <cstdio>
#include <string>

#include "cli/game_folder.h"
#include "cli/progress_line.h"
#include "cli/wrap_text.h"
#include "engine/restore.h"
#include "engine/verify.h"
#include "files/file_list.h"
#include "payload/extract.h"
#include "platform/exit_codes.h"
#include "platform/platform.h"
#include "texts/failure_report.h"
#include "texts/verify_report.h"

namespace {

// The files inside each kept path (a kept folder is listed file by file).
void PrintKept(const char* folder, const UndoOutcome& undo) {
  if (undo.kept.empty()) return;
  std::printf("Files the patch did not write (added or changed since) are kept in %s, in the game folder:\n",
              undo.keptFolder.c_str());
  for (const std::string& path : undo.kept) {
    // For the path "mods\a.txt" this is FOLDER\KEPT\mods\a.txt. The lines printed leave out the
    // first two parts, since the heading has already named the kept folder.
    std::string inKept = std::string(folder) + "\\" + undo.keptFolder + "\\" + path;
    // A kept link is listed as itself, never what it points to.
    if (!platform::IsDirectory(platform::FileName::Below(folder, undo.keptFolder + "\\" + path))) {
      std::printf("  %s\n", path.c_str());
      continue;
    }
    FileList files;
    files.CollectFiles(inKept.c_str(), nullptr, false);
    for (uint32_t i = 0; i < files.GetFileCount(); ++i) std::printf("  %s\\%s\n", path.c_str(), files.GetFile(i));
    // Without this line an empty kept folder would not show up in the list at all.
    if (files.GetFileCount() == 0) std::printf("  %s\\ (an empty folder)\n", path.c_str());
  }
}

}  // namespace

int RestoreCommand(const CliOptions& options) {
  char folder[platform::kPathSize] = {};
  if (const int code = ChooseGameFolder(options, folder); code != kExitOk) return code;
  PutWrapped(std::string("Game folder: ") + folder + "\n\n", stderr, {folder});
  std::string question = std::string("Undo the patch in ") + folder + " and put the game back as it was before it?";
  if (!ConfirmOrYes(options, question.c_str(), folder)) {
    std::fprintf(stderr, "Nothing was restored.\n");
    return kExitDeclined;
  }
  // A stop signal must not cut an undo in half: it is only noted.
  InstallInterruptHandler();
  ProgressLine line;
  RestoreReport report;
  bool restored = RestoreGame(folder, &report, [&line](float fraction) { line.Draw(fraction); });
  line.End(restored);
  // A stop request noted during the undo is dropped here: the undo has returned, and the exit code
  // below depends on the report and on `restored` alone.
  ClearInterruptRequest();

  if (report.recovered) std::fprintf(stderr, "An unfinished install was found and undone first.\n");
  if (report.leftoversRemoved) PutWrapped(std::string("Note: ") + kLeftoversRemovedText + ".\n", stderr);
  // A failure text explains itself and ends the command. Without one, a false `restored` is
  // explained by the state of the folder in report.undo, along with the files kept so far.
  if (!report.failure.empty()) {
    PutWrapped("Not restored: " + report.failure + "\n", stderr, {folder});
    return kExitFailed;
  }
  if (!restored) {
    PutWrapped(FolderStateReport(report.undo), stderr);
    PrintKept(folder, report.undo);
    return kExitFailed;
  }
  // Reads "1 install undone" or "2 installs undone".
  PutWrapped("The game folder is as it was before the patch (" + std::to_string(report.restored) +
                 (report.restored == 1 ? " install" : " installs") + " undone).\n",
             stdout);
  for (const std::string& note : report.undo.notes) PutWrapped("Note: " + note + ".\n", stderr);
  PrintKept(folder, report.undo);
  return kExitOk;
}

int VerifyCommand(const CliOptions& options, const Payload& payload) {
  char folder[platform::kPathSize] = {};
  if (const int code = ChooseGameFolder(options, folder); code != kExitOk) return code;
  PutWrapped(std::string("Checking ") + folder + " against the payload...\n", stderr, {folder});
  ProgressLine line;
  VerifyReport report;
  bool good = VerifyGame(folder, payload, &report, [&line](float fraction) { line.Draw(fraction); });
  // The bar is full once the check has run through, even if it found problems; `good` plays no
  // part in it.
  line.End(report.failure.empty());
  if (!report.failure.empty()) {
    PutWrapped("Not checked: " + report.failure + "\n", stderr, {folder});
    return kExitFailed;
  }
  // A missing patch is an answer and goes to standard output, but the exit code is still a
  // failure, so that 0 means installed and matching.
  if (report.notInstalled) {
    PutWrapped(NotInstalledText(folder) + "\n", stdout, {folder});
    return kExitFailed;
  }
  if (report.unfinishedInstall)
    PutWrapped("Note: the game folder holds an install that did not finish; the next install undoes it first.\n",
               stderr);
  // Each problem keeps a line of its own, without wrapping; the summary follows them.
  for (const std::string& problem : report.problems) std::printf("%s\n", problem.c_str());
  PutWrapped(VerifySummary(report, good) + ".\n", stdout);
  return good ? kExitOk : kExitFailed;
}
