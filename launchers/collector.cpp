/*
 * Turns the places that launchers and Wine prefixes name into one list of game folders. FindGames
 * runs the launcher searches in turn on a single Collector; they hand it prefixes through
 * AddPrefix, which reads the registry and default folders, or single folders through AddGame. Both
 * ways end in AddGame, which resolves links, tests the folder, applies the prefix filter and drops
 * repeats. The order of the searches therefore decides whose description a shared folder keeps.
 */
#include "launchers/collector.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "engine/detect.h"
#include "engine/game_folder.h"
#include "platform/posix_paths.h"
#include "platform/posix_registry.h"

namespace launchers {

namespace {

// A variable set to an empty string counts as unset and gets the fallback.
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : fallback;
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The POSIX folder a Windows path of the prefix names ("" when it has none).
std::string PosixFolderIn(const std::string& prefix, const std::string& windows) {
  if (windows.empty()) return "";
  return platform::MapPathIn(prefix, windows.c_str());
}

}  // namespace

SearchEnv SearchEnv::FromProcess() {
  SearchEnv env;
  // Read first, because the two defaults below are built from it.
  env.home = EnvOr("HOME", "");
  env.dataHome = EnvOr("XDG_DATA_HOME", env.home + "/.local/share");
  env.configHome = EnvOr("XDG_CONFIG_HOME", env.home + "/.config");
  env.winePrefix = EnvOr("WINEPREFIX", "");
  env.winePrefixes = EnvOr("WINE_PREFIXES", "");
  env.steamDir = EnvOr("STEAM_DIR", "");
  env.steamCompatData = EnvOr("STEAM_COMPAT_DATA_PATH", "");
  return env;
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return !path.empty() && realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool IsWinePrefix(const std::string& folder) {
  return Exists(folder + "/drive_c") && Exists(folder + "/system.reg") && Exists(folder + "/user.reg");
}

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so each one closes the text, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string WineRunLine(const std::string& prefix) { return "WINEPREFIX=" + ShellQuote(prefix) + " wine"; }

std::string ExpandHome(const std::string& path, const std::string& home) {
  if (path == "~") return home;
  // Only the user's own home is expanded: "~/Games" keeps its slash and becomes home + "/Games",
  // while "~other/Games" comes back unchanged.
  if (path.compare(0, 2, "~/") == 0) return home + path.substr(1);
  return path;
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  // readdir promises no order; sorting keeps the results, and which of two repeats comes first,
  // the same from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

void Collector::AddGame(const std::string& folder, const std::string& prefix, const std::string& where,
                        const std::string& run) {
  const std::string real = RealPath(folder);
  if (real.empty() || !IsGameFolder(real.c_str())) return;
  const std::string realPrefix = prefix.empty() ? "" : RealPath(prefix);
  // Compared as text with a resolved path, so `onlyPrefix_` must be a real path too. While it is
  // set, a game with no known prefix is dropped.
  if (!onlyPrefix_.empty() && realPrefix != onlyPrefix_) return;
  for (FoundGame& game : search_.games) {
    if (game.folder != real) continue;
    // A later source may know the prefix an earlier one did not.
    if (game.prefix.empty() && !realPrefix.empty()) game = {real, realPrefix, where, run};
    return;
  }
  search_.games.push_back({real, realPrefix, where, run});
}

bool Collector::AddPrefix(const std::string& prefix, const std::string& where, const std::string& run) {
  Looked(prefix);
  if (!IsWinePrefix(prefix)) return false;
  const std::string reg = prefix + "/system.reg";
  std::string value;
  if (platform::ReadRegFile(reg, kGameRegistryKey, kFolderValue, &value))
    AddGame(PosixFolderIn(prefix, value), prefix, where, run);
  // FolderFromUninstallString is not told the size of `folder`, so the value's length is checked
  // before the call.
  if (platform::ReadRegFile(reg, kUninstallKey, kUninstallValue, &value) && value.size() < platform::kPathSize) {
    char folder[platform::kPathSize] = {};
    if (FolderFromUninstallString(value.c_str(), folder)) AddGame(PosixFolderIn(prefix, folder), prefix, where, run);
  }
  // Tried even when the registry named a folder; AddGame drops the repeat.
  AddGame(PosixFolderIn(prefix, kDefaultFolder), prefix, where, run);
  AddGame(PosixFolderIn(prefix, kDefaultFolderX86), prefix, where, run);
  return true;
}

Search FindGames(const SearchEnv& env, const std::string& onlyPrefix) {
  Collector collector(env, onlyPrefix);
  // The launchers first: they know the prefix's name and how to run in it;
  // a prefix given by hand last, for what no launcher knows.
  SearchSteam(&collector);
  SearchLutris(&collector);
  SearchBottles(&collector);
  SearchHeroic(&collector);
  SearchPlainWine(&collector);
  if (!onlyPrefix.empty()) collector.AddPrefix(onlyPrefix, "prefix", WineRunLine(onlyPrefix));
  // Take moves the findings out, so it comes last.
  return collector.Take();
}

}  // namespace launchers
