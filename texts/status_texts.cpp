/*
 * Holds the fixed texts of the installer window and picks the failure text to show. Most are
 * joined at compile time from the shared pieces in paragraphs.h, with the window's own words, such
 * as its button names, set between a head and a tail. A change to a shared piece therefore reaches
 * every text built from it.
 */
#include "texts/status_texts.h"

#include "texts/paragraphs.h"

const char kMainWindowTitle[] = "Tarnhold II Patch 1.3 DoreduDari1 Installer";

const char kDirectXText[] =
    "DirectX 8.0 (or higher) was not detected.\n\n   DirectX 8.0 is a minimum requirement for the Tarnhold II 1.3 "
    "patch, but was not detected. You can not install this patch until you have DirectX 8.0 or higher "
    "installed.\n\n   Please visit "
    "the DirectX download page of your operating system's maker"
    " to download and install the latest version of DirectX, then re-run this Tarnhold II 1.3 installer.";

// Adjacent literals join with nothing between them, so the spaces at the edges of the window's
// words are needed to keep sentences apart.
const char kNotFoundText[] = TH2_NOT_FOUND_HEAD
    " If you know which directory you previously installed TH2 into, you can hit 'Change "
    "Directory' below and select it manually. " TH2_NOT_FOUND_TAIL;

const char kOlderVersionText[] = TH2_OLDER_VERSION_HEAD
    "Tarnhold II has been detected in the directory below with an older version. " TH2_OLDER_VERSION_TAIL;

const char kCurrentVersionText[] = TH2_CURRENT_VERSION_HEAD
    " You may click 'Install' below to reinstall, or you may close this window and launch "
    "TH2." TH2_CURRENT_VERSION_TAIL;

const char kCompletionText[] =
    "   Thank you for installing TH2 Patch 1.3 DoreduDari1. You may close this window and launch TH2 "
    "now." TH2_COMPLETION_TAIL;

// FailureReport adds this only after an incomplete undo, because it tells the player to remove
// everything.
const char kGenericFailureText[] =
    "   Uhoh. Install didn't go over that well. I'd suggest you uninstall TH2, remove all files from the directory "
    "you installed TH2 into, and try again.";

const char kChecksumText[] = "   Checksum failed for patch data. " TH2_BAD_DOWNLOAD;

// CauseText strips the two line breaks at the start when it uses this as a paragraph.
const char kWriteErrorText[] =
    "\n\n" TH2_WRITE_ERROR_HEAD "the directory you selected" TH2_WRITE_ERROR_TAIL TH2_WINDOW_RERUN
    " when those conditions are satisfied.";

const char kFolderBusyStatusText[] =
    "   " TH2_FOLDER_BUSY "\n\n   " TH2_UNCHANGED "\n\n   " TH2_WINDOW_RERUN " once the other has finished.";

const char kNoWarrantyTitle[] = "No Warranty";
const char kNoWarrantyText[] =
    TH2_NO_WARRANTY_TERMS "\n\nPress OK to go on, or Cancel to leave without changing anything.";

const char kCautionTitle[] = "Caution";
const char kCautionText[] =
    "Please note: some game modifications (aka MODs) to Tarnhold II may not be 100% compatible with v1.3, "
    "especially ones that replace part of the shell, as Hollow Frontier (HF) does. Although you may enjoy such "
    "MODs, please do not install them with 1.3 until you verified that the author(s) have updated them to work with "
    "1.3. Doing so will avoid needless problems.";

// A checksum failure wins when both flags are set, and the generic text is the answer when neither
// is.
const char* FailureText(bool checksumFailed, bool writeFailed) {
  if (checksumFailed) return kChecksumText;
  if (writeFailed) return kWriteErrorText;
  return kGenericFailureText;
}
