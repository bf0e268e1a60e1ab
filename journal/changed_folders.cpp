/*
 * Cuts paths at the last backslash and gathers the folders by linear search.
 */
#include "journal/changed_folders.h"

#include <algorithm>

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  // "a\b\c" gives "a\b"; "c" gives "".
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

void ChangedFolders::Note(const std::string& path) {
  const std::string folder = FolderOf(path);
  if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
}
