// What the search of the machine finds: each game folder once, with the
// Wine prefix it runs from and the launcher that knows it, and what was
// looked at and skipped on the way.
#pragma once

#include <string>
#include <vector>

namespace launchers {

// Where to look: the process's environment, or a test's.
struct SearchEnv {
  std::string home;             // $HOME
  std::string dataHome;         // $XDG_DATA_HOME, default ~/.local/share
  std::string configHome;       // $XDG_CONFIG_HOME, default ~/.config
  std::string winePrefix;       // $WINEPREFIX, may be empty
  std::string winePrefixes;     // $WINE_PREFIXES (winetricks), may be empty
  std::string steamDir;         // $STEAM_DIR, may be empty
  std::string steamCompatData;  // $STEAM_COMPAT_DATA_PATH, may be empty

  static SearchEnv FromProcess();
};

struct FoundGame {
  std::string folder;  // its real path
  std::string prefix;  // the real path of its prefix, "" when none is known
  std::string where;   // the launcher and its id: "steam 999990", "lutris tarnhold-ii", "wine"
  std::string run;     // how to run a Windows program in that prefix ("" when none)
};

struct Search {
  std::vector<FoundGame> games;
  std::vector<std::string> looked;  // the places looked at, in order
  std::vector<std::string> notes;   // launcher files skipped, and why
};

// Every game folder on the machine, from the launchers' own files. With
// `onlyPrefix` (a real path), only that prefix and the launcher entries that
// use it.
Search FindGames(const SearchEnv& env, const std::string& onlyPrefix = "");

// The real path of an existing path, "" otherwise.
std::string RealPath(const std::string& path);

// How to run a Windows program in a plain prefix: WINEPREFIX='...' wine.
std::string WineRunLine(const std::string& prefix);
// The text in single quotes for a POSIX shell.
std::string ShellQuote(const std::string& text);

// A folder that holds drive_c, system.reg and user.reg.
bool IsWinePrefix(const std::string& folder);

}  // namespace launchers
