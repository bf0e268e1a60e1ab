// Gathers the search's findings: every candidate folder passes the
// game-folder test and is kept once, by its real path.
#pragma once

#include <string>

#include "launchers/found_games.h"

namespace launchers {

class Collector {
 public:
  Collector(const SearchEnv& env, const std::string& onlyPrefix) : env_(env), onlyPrefix_(onlyPrefix) {}

  const SearchEnv& env() const { return env_; }
  // A game folder a launcher names; `prefix` may be "".
  void AddGame(const std::string& folder, const std::string& prefix, const std::string& where, const std::string& run);
  // Every game the prefix's registry (the 32-bit view) or its default folders
  // name. False when `prefix` is not a Wine prefix.
  bool AddPrefix(const std::string& prefix, const std::string& where, const std::string& run);
  void Looked(const std::string& place) { search_.looked.push_back(place); }
  void Note(const std::string& file, const std::string& why) { search_.notes.push_back(file + ": " + why); }
  Search Take() { return std::move(search_); }

 private:
  SearchEnv env_;
  std::string onlyPrefix_;
  Search search_;
};

// `path` with a leading "~/" taken from `home`.
std::string ExpandHome(const std::string& path, const std::string& home);
// The names in a folder (no "." or ".."), sorted; empty when it cannot be read.
std::vector<std::string> FolderNames(const std::string& folder);

// One per launcher.
void SearchPlainWine(Collector* collector);
void SearchSteam(Collector* collector);
void SearchLutris(Collector* collector);
void SearchBottles(Collector* collector);
void SearchHeroic(Collector* collector);

}  // namespace launchers
