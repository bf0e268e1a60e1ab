/*
 * Holds the fixed wording of the installer's status messages and picks the one that explains a
 * failure. The macros are string literals that the compiler joins into the longer texts, so a
 * paragraph shared by several texts is worded once. FailureText chooses by the outcome flags of
 * Installer, so it has to be called after the install attempt that sets them.
 */
#include "cli/status_texts.h"

#include "engine/installer_state.h"

// These have to stay macros holding plain literals: adjacent literals are joined at compile time,
// and a const char array could not take part in that.
#define TH2_DEVELOPER "the game's original developers"
#define TH2_COMMUNITY_SITE "the Tarnhold II community forums"
#define TH2_COMMUNITY_SITES "The community forums and their mirrors"

// Begins with the three-space indent and ends without a line break, so each text that uses it
// supplies the blank lines around it.
#define TH2_BETA_PARAGRAPH                                                                                      \
  "   Note: This is an unsupported *BETA* patch. It may not be as stable, or as featureful as the official "    \
  "patches for Tarnhold II. If you experience problems, be forewarned that neither Veldrane nor " TH2_DEVELOPER \
  " will support this patch. Use an official patch if you want to contact them for support."

// Has the same shape as the beta paragraph. TH2_COMMUNITY_SITES is capitalized because it opens
// the sentence after "Disclaimer:", while TH2_COMMUNITY_SITE sits in the middle of one.
#define TH2_COMMUNITY_PARAGRAPH                                                                           \
  "   For more information on the Tarnhold II community, or to discuss TH2, drop by " TH2_COMMUNITY_SITE  \
  " . [Disclaimer: " TH2_COMMUNITY_SITES " are not affiliated with Veldrane or " TH2_DEVELOPER            \
  "; this is just a recommendation of what we think the largest community site is, and where some of us " \
  "frequent.]"

// A const array at namespace scope is private to its source file unless an earlier declaration
// says extern. The included header gives that declaration; without it other files could not link
// to these texts.
const char kNotFoundText[] =
    "Could not find previous installation of Tarnhold II.\n\n   You must have previously installed Tarnhold II to "
    "use this patch. If you know which directory you previously installed TH2 into, you can hit 'Change Directory' "
    "below and select it manually. Pick the directory TH2 is installed to, not the addon directory or anythign "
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

// Names no cause, since FailureText falls back to it when neither flag is set.
const char kGenericFailureText[] =
    "   Uhoh. Install didn't go over that well. I'd suggest you uninstall TH2, remove all files from the directory "
    "you installed TH2 into, and try again.";

const char kChecksumText[] =
    "   Checksum failed for patch data. This may be due to a bad download of this installer. It is recommended that "
    "you redownload this installer and try again.";

// Starts with two line breaks, unlike the other texts, which sets it apart from whatever was
// printed before it.
const char kWriteErrorText[] =
    "\n\nERROR:\n\n   Could not write to files. Check that (1) you have permissions to write to the directory you "
    "selected, and/or (2) that you are not already running Tarnhold II.\n\n   Close this installer and re-run it "
    "when those conditions are satisfied.";

const char kNoWarrantyText[] =
    "No Warranty\n\n   This patch is offered as it is, without warranty of any kind, express or implied. It changes "
    "the game folder: old user folders are renamed, obsolete files are set aside and the patch files are written. "
    "Back up anything you want to keep before you go on. You use this installer at your own risk.";

// The checksum flag is tested first, so with both flags set the player reads about the damaged
// download and not about permissions.
const char* FailureText() {
  if (Installer.ChecksumFailed) return kChecksumText;
  if (Installer.WriteFailed) return kWriteErrorText;
  return kGenericFailureText;
}
