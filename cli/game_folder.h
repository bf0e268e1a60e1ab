// The game folder a command of th2patch13 works on.
#pragma once

#include "cli/options.h"
#include "platform/platform.h"

// GAME_DIR, or the one game the search of the machine finds (or the one
// chosen of several), into `folder`; kExitOk when it holds the game, the
// exit code otherwise (said on standard error). The prefix the game runs
// from becomes $WINEPREFIX, so that the registry record goes there; the
// output names it and how to run the window program in it.
int ChooseGameFolder(const CliOptions& options, char (&folder)[platform::kPathSize]);

// Asks `question` about the game `folder` on standard error, unless --yes
// was given; true for an answer starting with y.
bool ConfirmOrYes(const CliOptions& options, const char* question, const char* folder);
