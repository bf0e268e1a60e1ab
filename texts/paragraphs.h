// The pieces of text several of the installer's texts share, window and
// terminal alike, joined into them where they are defined.
#pragma once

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

// The status texts around what only one front end says (how to pick a
// folder, how to go on): HEAD, the front end's words, TAIL.
#define TH2_NOT_FOUND_HEAD                                                                                     \
  "Could not find previous installation of Tarnhold II.\n\n   You must have previously installed Tarnhold II " \
  "to use this patch."
#define TH2_NOT_FOUND_TAIL                                                                                      \
  "Pick the directory TH2 is installed to, not the addon directory or anything else\n\n   If you have not "     \
  "installed TH2, please do so before running this patch installer. Refer to the included file of tips if you " \
  "are having problems installing TH2 on Windows 2000/XP."

#define TH2_OLDER_VERSION_HEAD "Found installed copy of Tarnhold II v1.0-1.2\n\n   "
#define TH2_OLDER_VERSION_TAIL                                                                                   \
  "Before installation, your addon directory will be renamed, and a new addon directory will be created with "   \
  "the Patch 1.3 DoreduDari1 files. This is necessary to avoid bad assets errors. You must reinstall all MODs, " \
  "maps, etc after doing this.\n\n" TH2_BETA_PARAGRAPH                                                           \
  "\n\n   If you experience problems with unresponsive controls after installation, please go to Input "         \
  "options from the main menu and reload a default configuration. Also, please note that DirectX 8 is now "      \
  "required to be installed."

#define TH2_CURRENT_VERSION_HEAD                                                                                 \
  "Found installed copy of Tarnhold II Patch 1.3 DoreduDari1\n\n   Tarnhold II Patch 1.3 DoreduDari1 or higher " \
  "already installed."
#define TH2_CURRENT_VERSION_TAIL \
  "\n\n" TH2_BETA_PARAGRAPH "\n\n" TH2_COMMUNITY_PARAGRAPH "\n\n   Thank you for playing."

#define TH2_COMPLETION_TAIL                                                                                            \
  "\n\n   Note: never install a 1.1-1.2 patch after this Patch 1.3 DoreduDari1 without completely uninstalling "       \
  "TH2 and manually deleting the folder TH2 was installed into.\n\n" TH2_BETA_PARAGRAPH "\n\n" TH2_COMMUNITY_PARAGRAPH \
  "\n\n   Happy hunting!"

#define TH2_UNCHANGED "Nothing was changed: the game folder is as it was."

// What a damaged payload asks of the player.
#define TH2_BAD_DOWNLOAD                                                                                       \
  "This may be due to a bad download of this installer. It is recommended that you redownload this installer " \
  "and try again."

#define TH2_NO_WARRANTY_TERMS                                                                                \
  "This patch comes with no warranty of any kind. It changes the files of your game folder; keep a copy of " \
  "anything you cannot do without."

#define TH2_FOLDER_BUSY "The patch was not installed: another install is running on this folder."

// The write-error text around the folder's name, which the front ends give
// in their own words.
#define TH2_WRITE_ERROR_HEAD "ERROR:\n\n   Could not write to files. Check that (1) you have permissions to write to "
#define TH2_WRITE_ERROR_TAIL ", and/or (2) that you are not already running Tarnhold II.\n\n   "

// How each front end asks for a second try.
#define TH2_WINDOW_RERUN "Close this installer and re-run it"
#define TH2_TERMINAL_RERUN "Run th2patch13 again"
