// A model of the disk under a power cut, at the platform's seam
// (platform::SetDiskWatch). It sees every name created, renamed or removed
// below its roots and every sync, and works out what a cut right after any
// sync or rename leaves: each file's bytes as of its last sync (none for a
// file never synced), and a change of names only once every folder it
// changed has been synced since (a rename across folders whole or not at
// all, as journaling file systems commit it). Everything else is lost.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

class DiskModel {
 public:
  // Starts watching, standing for the disk (platform::SetDiskWatch): what is
  // below `roots` (native paths) now is on the disk.
  explicit DiskModel(const std::vector<std::string>& roots);
  ~DiskModel();
  DiskModel(const DiskModel&) = delete;
  DiskModel& operator=(const DiskModel&) = delete;

  // The power fails right after the `cut`th sync or rename (0: before the
  // first); what happens later is not seen. Negative: it never fails.
  void CutAfter(int cut);
  // Syncs and renames seen so far (up to the cut).
  int Points() const { return points; }
  // The power fails now: nothing later is seen. The model still stands for
  // the disk (no sync reaches the system) until it is destroyed.
  void Stop() { frozen = true; }
  // Makes each root hold what the power cut left, and nothing else.
  void Rebuild() const;

 private:
  struct Object {
    bool folder = false;
    std::string bytes;  // a file's, as the disk has them
    mode_t mode = 0;
  };
  struct Event {
    platform::DiskChange change;
    std::string path, to;
    int object = -1;
    std::vector<int> unsynced;  // the folders it changed, not synced since
  };
  using Tree = std::map<std::string, int>;  // path to object

  static void Watch(platform::DiskChange change, const char* path, const char* to, int fd);
  void Note(platform::DiskChange change, const std::string& path, const std::string& to, int fd);
  bool Inside(const std::string& path) const;
  int LiveObject(const std::string& path) const;
  int Capture(const std::string& path, bool withBytes);
  void Count();
  void Apply(Tree& tree, const Event& event) const;
  bool IsFolderIn(const Tree& tree, const std::string& path) const;

  std::vector<std::string> roots;
  std::vector<Object> objects;
  std::map<std::pair<dev_t, ino_t>, int> live;  // the object each inode holds now
  Tree initial;
  std::vector<Event> events;
  int points = 0;
  int cut = -1;
  bool frozen = false;
};
