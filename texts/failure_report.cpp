#include "texts/failure_report.h"

#include "texts/status_texts.h"

const char kUnchangedLine[] = "Nothing was changed: the game folder is as it was.";
const char kLeftoversRemovedText[] =
    "an earlier undo had left its backup folder behind, empty; it is removed now, and nothing else was to be undone";

std::string FolderStateReport(const UndoOutcome& undo) {
  std::string text;
  if (undo.complete && undo.leftovers.empty()) {
    text = std::string("\n") + kUnchangedLine + "\n";
  } else if (undo.complete) {
    text = "\nEvery change is undone, but the undo could not remove its own folder (the next run removes it):\n";
    for (const std::string& line : undo.leftovers) text += "  " + line + "\n";
  } else {
    text = "\nThe changes could not all be undone. What is left where:\n";
    for (const std::string& line : undo.left) text += "  " + line + "\n";
  }
  for (const std::string& note : undo.notes) text += "Note: " + note + ".\n";
  if (!undo.kept.empty()) {
    text += "Files that were in the way are kept in " + undo.keptFolder + ":\n";
    for (const std::string& path : undo.kept) text += "  " + path + "\n";
  }
  return text;
}

namespace {

// The entry that stopped the install, why, and the install's own reason.
std::string StoppedAt(const InstallReport& report) {
  const ExtractOutcome& extraction = report.extraction;
  std::string text = std::string("Stopped at: ") + extraction.failedName + ": " +
                     (extraction.fault ? extraction.fault : "failed") + "\n";
  if (!report.reason.empty()) text += "(" + report.reason + ")\n";
  return text;
}

}  // namespace

std::string RefusedNameText(const InstallReport& report) {
  return report.extraction.unsafeName && report.extraction.failedName[0] != '\0' ? StoppedAt(report) : "";
}

std::string FailureReport(const InstallReport& report) {
  const ExtractOutcome& extraction = report.extraction;
  std::string text;
  if (report.recovered) text += "\nAn unfinished earlier install was found and undone first.\n";
  if (report.interrupted) text += "\nInterrupted: the install was stopped.\n";
  if (extraction.failedName[0] != '\0') {
    text += "\n" + StoppedAt(report);
  } else if (extraction.fault) {
    text += std::string("\nThe payload cannot be installed: ") + extraction.fault + ".\n";
  } else if (!report.reason.empty()) {
    text += "\nNot installed: " + report.reason + "\n";
  }
  // Refused before anything was read: the reason says it all.
  if (!report.folderBusy) text += std::string("\n") + FailureText(report.ChecksumFailed, report.WriteFailed) + "\n";
  text += FolderStateReport(report.undo);
  return text;
}
