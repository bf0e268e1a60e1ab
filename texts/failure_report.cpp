/*
 * Turns the outcome of a failed install and of its undo into text for the player. FailureReport
 * joins the parts in a fixed order: a recovered earlier attempt, the cause, the details, the
 * generic advice if the undo was incomplete, and last the state of the folder. CauseText and
 * Details are a pair: the first picks the wording for the cause, and the second adds the install's
 * own reason only where that wording lacks it, so a new cause has to be weighed in both. Wording
 * changes only the phrases that differ between window and terminal.
 */
#include "texts/failure_report.h"

#include "engine/install_checks.h"
#include "texts/paragraphs.h"
#include "texts/status_texts.h"
#include "texts/terminal_texts.h"

// The extern declaration in the header gives this const array external linkage; without it the
// name would be private to this source file.
const char kUnchangedLine[] = TH2_UNCHANGED;
const char kLeftoversRemovedText[] =
    "an earlier undo had left its backup folder behind, empty; it is removed now, and nothing else was to be undone";

std::string FolderStateReport(const UndoOutcome& undo) {
  std::string text;
  // Leftovers are looked at only after a complete undo. An incomplete one lists what is left where
  // instead.
  if (undo.complete && undo.leftovers.empty()) {
    text = std::string("\n") + kUnchangedLine + "\n";
  } else if (undo.complete) {
    text = "\nEvery change is undone, but the undo could not remove its own folder (the next run removes it):\n";
    for (const std::string& line : undo.leftovers) text += "  " + line + "\n";
  } else {
    text = "\nThe changes could not all be undone. What is left where:\n";
    for (const std::string& line : undo.left) text += "  " + line + "\n";
  }
  // Notes and kept files follow in all three cases, so even a complete undo can still name files
  // it set aside.
  for (const std::string& note : undo.notes) text += "Note: " + note + ".\n";
  if (!undo.kept.empty()) {
    text += "Files that were in the way are kept in " + undo.keptFolder + ":\n";
    for (const std::string& path : undo.kept) text += "  " + path + "\n";
  }
  return text;
}

namespace {

std::string Megabytes(uint64_t bytes) { return std::to_string(MegabytesUp(bytes)) + " MB"; }

// A reason in words, with its full stop.
std::string Ended(std::string text) {
  // An empty text stays empty, and a stop already there is not doubled: "disk full" and "disk
  // full." both give "disk full."
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

// The same as a sentence of its own.
std::string Sentence(std::string text) {
  // Only a plain a to z is raised, so a reason that opens with a slash, a digit or a quote keeps
  // its first character: "name too long" becomes "Name too long."
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return Ended(text);
}

// Blank lines that would open a text (the window's write-error text has two).
std::string WithoutLeadingLines(const std::string& text) {
  // Only line breaks go; the three spaces that indent a paragraph stay. A text of nothing but line
  // breaks comes back as it is.
  const std::size_t start = text.find_first_not_of('\n');
  return start == std::string::npos ? text : text.substr(start);
}

const char* Rerun(Wording wording) { return wording == Wording::kWindow ? TH2_WINDOW_RERUN : TH2_TERMINAL_RERUN; }

// The entry that stopped the install, why, and the install's own reason.
std::string StoppedAt(const InstallReport& report) {
  const ExtractOutcome& extraction = report.extraction;
  std::string text = std::string("Stopped at: ") + extraction.failedName + ": " +
                     (extraction.fault ? extraction.fault : "failed") + "\n";
  if (!report.reason.empty()) text += "(" + report.reason + ")\n";
  return text;
}

std::string NoSpaceText(const InstallReport& report) {
  // With the space checked, both figures are given. Otherwise the drive ran full during the
  // writing, and free space is not quoted.
  if (report.spaceChecked)
    return "   Not enough free space: the patch needs " + Megabytes(report.neededBytes) +
           " on the game folder's drive, and " + Megabytes(report.freeBytes) +
           " are free there. Make room on the drive and try again.";
  std::string text = "   Not enough free space: the game folder's drive ran full while the patch was written";
  // Zero means the need is not known, so the clause is dropped rather than saying 0 MB.
  if (report.neededBytes) text += " (it needs about " + Megabytes(report.neededBytes) + " there)";
  return text + ". Make room on the drive and try again.";
}

std::string DamagedPayloadText(const InstallReport& report) {
  if (report.ChecksumFailed) return kChecksumText;
  const char* fault = report.extraction.fault;
  // Without a fault from the extraction, the install's reason is the only explanation, and Details
  // then leaves it out.
  if (!fault) return "   The patch data cannot be installed: " + Ended(report.reason);
  // An entry's fault is said below, with the entry.
  if (report.extraction.failedName[0] != '\0') return "   The patch data is damaged. " TH2_BAD_DOWNLOAD;
  return std::string("   The patch data is damaged: ") + fault + ". " TH2_BAD_DOWNLOAD;
}

// What failed and what to do, in paragraphs of the status texts' style.
std::string CauseText(const InstallReport& report, Wording wording) {
  // There is no default label, so a compiler can warn when a new cause is not handled here. The
  // last two causes break out to the general sentence below the switch.
  switch (report.cause) {
    case FailureCause::kInterrupted:
      return "   Interrupted: the install was stopped. A stop signal (Ctrl-C) came before it finished.";
    case FailureCause::kFolderBusy:
      return std::string("   " TH2_FOLDER_BUSY "\n\n   ") + Rerun(wording) + " once the other has finished.";
    case FailureCause::kNoSpace:
      return NoSpaceText(report);
    case FailureCause::kPathTooLong:
      // Once something was changed the reason gets an introduction; before that it stands alone as
      // a sentence, with its first letter raised.
      return "   " +
             (report.changed ? "A path is too long for the system: " + Ended(report.reason) : Sentence(report.reason));
    case FailureCause::kDamagedPayload:
      return DamagedPayloadText(report);
    case FailureCause::kRefusedName:
      return "   The patch cannot be installed into this folder: one of its files has a name the game folder cannot "
             "hold.";
    case FailureCause::kCannotWrite:
      return wording == Wording::kWindow ? WithoutLeadingLines(kWriteErrorText) : kTerminalWriteErrorText;
    case FailureCause::kEarlierAttempt:
      return "   An unfinished earlier install was found in this folder, and it could not be undone: " +
             Ended(report.reason);
    case FailureCause::kNone:
    case FailureCause::kOther:
      break;
  }
  return "   The patch was not installed: " + Ended(report.reason.empty() ? "an unexpected error" : report.reason);
}

// The details below the cause: the entry that stopped it, or the system's
// words for what could not be done, where the cause's text lacks them.
std::string Details(const InstallReport& report) {
  // A named entry takes precedence, because StoppedAt already carries the reason in brackets.
  // After an interruption the entry is left out, since it was merely the one at hand.
  if (report.extraction.failedName[0] != '\0' && report.cause != FailureCause::kInterrupted) return StoppedAt(report);
  // True where CauseText has already given the reason or figures that replace it. Running out of
  // space counts only if it was checked, since the other wording leaves the system's reason
  // unsaid.
  const bool said = report.cause == FailureCause::kPathTooLong || report.cause == FailureCause::kEarlierAttempt ||
                    report.cause == FailureCause::kFolderBusy || report.cause == FailureCause::kInterrupted ||
                    (report.cause == FailureCause::kNoSpace && report.spaceChecked) ||
                    (report.cause == FailureCause::kDamagedPayload && !report.extraction.fault) ||
                    report.cause == FailureCause::kOther || report.reason.empty();
  return said ? "" : "What failed: " + Ended(report.reason) + "\n";
}

}  // namespace

std::string RefusedNameText(const InstallReport& report) {
  return report.extraction.unsafeName && report.extraction.failedName[0] != '\0' ? StoppedAt(report) : "";
}

// Each part opens with its own line break, which makes the blank lines between paragraphs. A part
// left out therefore leaves no gap.
std::string FailureReport(const InstallReport& report, Wording wording) {
  std::string text;
  if (report.recovered) text += "\nAn unfinished earlier install was found and undone first.\n";
  text += "\n" + CauseText(report, wording) + "\n";
  if (const std::string details = Details(report); !details.empty()) text += "\n" + details;
  // Only a folder the undo could not give back may need the player's hand.
  if (!report.undo.complete) text += std::string("\n") + kGenericFailureText + "\n";
  text += FolderStateReport(report.undo);
  return text;
}

std::string FailureStatusText(const InstallReport& report) {
  return WithoutLeadingLines(FailureReport(report, Wording::kWindow));
}
