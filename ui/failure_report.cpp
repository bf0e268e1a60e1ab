/*
 * Turns the results left in LastInstall and Extraction into the text shown after a failed install.
 * FailureReport puts the cause first, then FailureText, and ends with FolderStateReport, which
 * tells from the undo outcome what state the game folder is in.
 */
#include "ui/failure_report.h"

#include "engine/extract.h"
#include "engine/install.h"
#include "ui/status_texts.h"

const char kUnchangedLine[] = "Nothing was changed: the game folder is as it was.";

std::string FolderStateReport(const UndoOutcome& undo) {
  std::string text;
  if (undo.complete) {
    text = std::string("\n") + kUnchangedLine + "\n";
  } else {
    text = "\nThe changes could not all be undone. What is left where:\n";
    for (const std::string& line : undo.left) text += "  " + line + "\n";
  }
  for (const std::string& note : undo.notes) text += "Note: " + note + ".\n";
  // Independent of `complete`: files can be kept aside even when the undo succeeded.
  if (!undo.kept.empty()) {
    text += "Files that were in the way are kept in " + undo.keptFolder + ":\n";
    for (const std::string& path : undo.kept) text += "  " + path + "\n";
  }
  return text;
}

std::string FailureReport() {
  std::string text;
  if (LastInstall.recovered) text += "\nAn unfinished earlier install was found and undone first.\n";
  if (LastInstall.interrupted) text += "\nInterrupted: the install was stopped.\n";
  // The most specific cause wins: a named entry, then a fault without a name, then the install's
  // own reason. With none of them, only the general text follows.
  if (Extraction.failedName[0] != '\0') {
    text += std::string("\nStopped at: ") + Extraction.failedName + ": " +
            (Extraction.fault ? Extraction.fault : "failed") + "\n";
    if (!LastInstall.reason.empty()) text += "(" + LastInstall.reason + ")\n";
  } else if (Extraction.fault) {
    text += std::string("\nThe payload cannot be installed: ") + Extraction.fault + ".\n";
  } else if (!LastInstall.reason.empty()) {
    text += "\nNot installed: " + LastInstall.reason + "\n";
  }
  text += std::string("\n") + FailureText() + "\n";
  text += FolderStateReport(LastInstall.undo);
  return text;
}
