// The folders whose names a run changed, each once, in the order they first
// changed: the ones to sync before the change counts as on the disk.
#pragma once

#include <string>
#include <vector>

// The folder that holds `path` (relative, '\' separated; "" is the top).
std::string FolderOf(const std::string& path);

class ChangedFolders {
 public:
  // Notes the folder that holds `path`.
  void Note(const std::string& path);
  const std::vector<std::string>& List() const { return folders; }
  bool Empty() const { return folders.empty(); }
  void Clear() { folders.clear(); }

 private:
  std::vector<std::string> folders;
};
