// The game folder when no GAME_DIR is given: the search of the machine's
// launchers and prefixes, and the choice among what it finds.
#pragma once

#include <string>

#include "cli/options.h"
#include "launchers/found_games.h"

// --list-games: one line per game, "FOLDER<TAB>PREFIX<TAB>WHERE"; 3 and the
// places looked at when there is none.
int ListGamesCommand(const CliOptions& options);

// The one game found, or the one chosen on a terminal, into `game`; the exit
// code otherwise (3 none, 2 several without a terminal or with --yes, the
// list on standard error).
int FindGame(const CliOptions& options, launchers::FoundGame* game);

// The prefix a GAME_DIR runs from: --prefix, the prefix whose drive_c or
// dosdevices holds it, or the prefix a launcher gives that folder; "" when
// none of them applies. `how` says which, `run` how to run a program there.
std::string PrefixOfFolder(const CliOptions& options, const std::string& folder, std::string* how, std::string* run);

// The search as the options ask for it.
launchers::Search SearchAsAsked(const CliOptions& options);
