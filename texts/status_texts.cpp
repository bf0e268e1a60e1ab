#include "texts/status_texts.h"

// Who stands behind the game is named neutrally: this patch speaks for nobody.
#define TH2_DEVELOPER "the studio that developed Tarnhold II"
#define TH2_COMMUNITY_SITE "one of the Tarnhold II fan sites"
#define TH2_COMMUNITY_SITES "the fan sites"

#define TH2_BETA_PARAGRAPH                                                                                      \
  "   Note: This is an unsupported *BETA* patch. It may not be as stable, or as featureful as the official "    \
  "patches for Tarnhold II. If you experience problems, be forewarned that neither Veldrane nor " TH2_DEVELOPER \
  " will support this patch. Use an official patch if you want to contact them for support."

#define TH2_COMMUNITY_PARAGRAPH                                                                           \
  "   For more information on the Tarnhold II community, or to discuss TH2, drop by " TH2_COMMUNITY_SITE  \
  ". [Disclaimer: " TH2_COMMUNITY_SITES " are not affiliated with Veldrane or " TH2_DEVELOPER             \
  "; this is just a recommendation of what we think the largest community site is, and where some of us " \
  "frequent.]"

const char kMainWindowTitle[] = "Tarnhold II Patch 1.3 DoreduDari1 Installer";

const char kDirectXText[] =
    "DirectX 8.0 (or higher) was not detected.\n\n   DirectX 8.0 is a minimum requirement for the Tarnhold II 1.3 "
    "patch, but was not detected. You can not install this patch until you have DirectX 8.0 or higher "
    "installed.\n\n   Please visit "
    "the DirectX download page of your operating system's maker"
    " to download and install the latest version of DirectX, then re-run this Tarnhold II 1.3 installer.";

const char kNotFoundText[] =
    "Could not find previous installation of Tarnhold II.\n\n   You must have previously installed Tarnhold II to "
    "use this patch. If you know which directory you previously installed TH2 into, you can hit 'Change Directory' "
    "below and select it manually. Pick the directory TH2 is installed to, not the addon directory or anything "
    "else\n\n   If you have not installed TH2, please do so before running this patch installer. Refer to the "
    "included file of tips if you are having problems installing TH2 on Windows 2000/XP.";

const char kOlderVersionText[] =
    "Found installed copy of Tarnhold II v1.0-1.2\n\n   Tarnhold II has been detected in the directory below with "
    "an older version. Before installation, your addon directory will be renamed, and a new addon directory will be "
    "created with the Patch 1.3 DoreduDari1 files. This is necessary to avoid bad assets errors. You must reinstall "
    "all MODs, maps, etc after doing this.\n\n" TH2_BETA_PARAGRAPH
    "\n\n   If you experience problems with unresponsive controls after installation, please go to Input options "
    "from the main menu and reload a default configuration. Also, please note that DirectX 8 is now required to be "
    "installed.";

const char kCurrentVersionText[] =
    "Found installed copy of Tarnhold II Patch 1.3 DoreduDari1\n\n   Tarnhold II Patch 1.3 DoreduDari1 or higher "
    "already installed. You may click 'Install' below to reinstall, or you may close this window and launch "
    "TH2.\n\n" TH2_BETA_PARAGRAPH "\n\n" TH2_COMMUNITY_PARAGRAPH "\n\n   Thank you for playing.";

const char kCompletionText[] =
    "   Thank you for installing TH2 Patch 1.3 DoreduDari1. You may close this window and launch TH2 now.\n\n   "
    "Note: never install a 1.1-1.2 patch after this Patch 1.3 DoreduDari1 without completely uninstalling TH2 and "
    "manually deleting the folder TH2 was installed into.\n\n" TH2_BETA_PARAGRAPH "\n\n" TH2_COMMUNITY_PARAGRAPH
    "\n\n   Happy hunting!";

const char kGenericFailureText[] =
    "   Uhoh. Install didn't go over that well. I'd suggest you uninstall TH2, remove all files from the directory "
    "you installed TH2 into, and try again.";

const char kChecksumText[] =
    "   Checksum failed for patch data. This may be due to a bad download of this installer. It is recommended that "
    "you redownload this installer and try again.";

const char kWriteErrorText[] =
    "\n\nERROR:\n\n   Could not write to files. Check that (1) you have permissions to write to the directory you "
    "selected, and/or (2) that you are not already running Tarnhold II.\n\n   Close this installer and re-run it "
    "when those conditions are satisfied.";

const char kFolderBusyStatusText[] =
    "   Another install is running on this folder. Nothing was changed.\n\n   Close this installer and re-run it once "
    "the other has finished.";

const char kNoWarrantyTitle[] = "No Warranty";
const char kNoWarrantyText[] =
    "This patch comes with no warranty of any kind. It changes the files of your game folder; keep a copy of "
    "anything you cannot do without.\n\nPress OK to go on, or Cancel to leave without changing anything.";

const char kCautionTitle[] = "Caution";
const char kCautionText[] =
    "Please note: some game modifications (aka MODs) to Tarnhold II may not be 100% compatible with v1.3, "
    "especially ones that replace part of the shell, as Hollow Frontier (HF) does. Although you may enjoy such "
    "MODs, please do not install them with 1.3 until you verified that the author(s) have updated them to work with "
    "1.3. Doing so will avoid needless problems.";

const char* FailureText(bool checksumFailed, bool writeFailed) {
  if (checksumFailed) return kChecksumText;
  if (writeFailed) return kWriteErrorText;
  return kGenericFailureText;
}
