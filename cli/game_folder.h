// The game folder a command of th2patch13 works on.
#pragma once

#include "cli/options.h"
#include "platform/platform.h"

// GAME_DIR, or the folder the Wine prefix records, into `folder`; true when
// it holds the game. Otherwise says so on standard error (with the folder it
// looked in).
bool ChooseGameFolder(const CliOptions& options, char (&folder)[platform::kPathSize]);

// Asks `question` about the game folder on standard error, unless --yes was
// given; true for an answer starting with y.
bool ConfirmOrYes(const CliOptions& options, const char* question);
