/*
 * Builds the text from what the failed install left in the shared `Ace` and `Extraction` state, so
 * it has to be called before anything resets either of them.
 */
#include "cli/failure_report.h"

#include "archive/ace_reader.h"
#include "engine/extract.h"
#include "ui/status_texts.h"

std::string FailureReport() {
  std::string text;
  if (Ace.errorCode == kAceInterrupted) text += "\nInterrupted: the install was stopped.\n";
  if (Extraction.failedName[0] != '\0')
    text += std::string("\nStopped at: ") + Extraction.failedName + ": " +
            (Extraction.fault ? Extraction.fault : "failed") + "\n";
  else if (Extraction.fault)
    text += std::string("\nThe payload cannot be installed: ") + Extraction.fault + ".\n";
  text += std::string("\n") + FailureText() + "\n";
  return text;
}
