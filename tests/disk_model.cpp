/*
 * Keeps a tree of paths as the disk would hold them and replays name changes onto it. The
 * constructor records what is below the roots and registers the watch. From then on Note logs
 * creates, renames and removes as events, copies a file's bytes at its sync, and strikes a synced
 * folder off the events waiting for it. Once frozen, the record stands still. Rebuild then applies
 * the events that wait for no folder to a copy of the initial tree and writes the result over the
 * roots.
 */
#include "disk_model.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The watch is a plain function with no context argument, so it finds the model through this
// pointer; one model can be watching at a time.
DiskModel* gModel = nullptr;

std::string Parent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// The character after the prefix must be a slash, so "/r/ab" is not below "/r/a"; a folder is not
// below itself either.
bool IsBelow(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::string ReadThrough(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("the disk model cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void MakeRemovable(const fs::path& path) {
  std::error_code ignored;
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
  // The mode is widened first, since a folder must be readable and searchable to be listed.
  // symlink_status keeps a link to a folder from being walked into.
  if (fs::is_directory(fs::symlink_status(path)))
    for (const auto& entry : fs::directory_iterator(path)) MakeRemovable(entry.path());
}

}  // namespace

DiskModel::DiskModel(const std::vector<std::string>& given) : roots(given) {
  for (const std::string& root : roots) {
    initial[root] = Capture(root, true);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string path = entry.path().string();
      initial[path] = Capture(path, true);
    }
  }
  gModel = this;
  platform::SetDiskWatch(&DiskModel::Watch);
}

DiskModel::~DiskModel() {
  platform::SetDiskWatch(nullptr);
  gModel = nullptr;
}

void DiskModel::CutAfter(int at) {
  cut = at;
  // With the count already at or past the cut the model freezes at once, so 0 freezes it before
  // any event.
  frozen = cut >= 0 && points >= cut;
}

void DiskModel::Watch(platform::DiskChange change, const char* path, const char* to, int fd) {
  if (gModel) gModel->Note(change, path ? path : "", to ? to : "", fd);
}

bool DiskModel::Inside(const std::string& path) const {
  for (const std::string& root : roots)
    if (path == root || IsBelow(path, root)) return true;
  return false;
}

// The object of what `path` names now; -1 for what the model never saw.
int DiskModel::LiveObject(const std::string& path) const {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return -1;
  const auto found = live.find({info.st_dev, info.st_ino});
  return found == live.end() ? -1 : found->second;
}

// A new object for what `path` names now: a file's bytes are those on the
// disk only for what was there before the watch began.
int DiskModel::Capture(const std::string& path, bool withBytes) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) throw std::runtime_error("the disk model cannot look at " + path);
  Object object;
  object.folder = S_ISDIR(info.st_mode);
  object.mode = info.st_mode & 07777;
  if (withBytes && !object.folder) object.bytes = ReadThrough(path);
  objects.push_back(object);
  const int id = static_cast<int>(objects.size() - 1);
  // A new file may get the inode number of a removed one. Overwriting the entry gives it an object
  // of its own, while older events keep the old id, an index that stays valid because objects are
  // only appended.
  live[{info.st_dev, info.st_ino}] = id;
  return id;
}

void DiskModel::Count() {
  ++points;
  if (cut >= 0 && points >= cut) frozen = true;
}

void DiskModel::Note(platform::DiskChange change, const std::string& path, const std::string& to, int fd) {
  using platform::DiskChange;
  if (frozen) return;
  switch (change) {
    case DiskChange::kCreate: {
      if (!Inside(path)) return;
      const int object = Capture(path, false);
      events.push_back({change, path, "", object, {LiveObject(Parent(path))}});
      return;
    }
    case DiskChange::kRename: {
      if (!Inside(path) || !Inside(to)) return;
      Event event{change, path, to, LiveObject(to), {LiveObject(Parent(path))}};
      const int target = LiveObject(Parent(to));
      // A rename within one folder waits for one sync, one across folders for two: with folders 1
      // and 2 the list is {1, 2}, and syncing 1 leaves {2}, so the rename would still be lost.
      if (target != event.unsynced.front()) event.unsynced.push_back(target);
      events.push_back(event);
      Count();
      return;
    }
    case DiskChange::kRemove:
      if (!Inside(path)) return;
      events.push_back({change, path, "", -1, {LiveObject(Parent(path))}});
      return;
    case DiskChange::kSyncFile: {
      struct stat info;
      if (fstat(fd, &info) != 0) return;
      const auto found = live.find({info.st_dev, info.st_ino});
      if (found == live.end()) return;  // not below the roots
      // Reading through the descriptor's /proc entry works whatever the file is called by now, and
      // leaves the descriptor's own offset alone. It comes before Count, so a cut at this very
      // sync still keeps the bytes.
      objects[static_cast<std::size_t>(found->second)].bytes = ReadThrough("/proc/self/fd/" + std::to_string(fd));
      Count();
      return;
    }
    case DiskChange::kSyncFolder: {
      if (!Inside(path)) return;
      // Folders are matched by object, not path, so a folder renamed since the change still
      // settles it when synced under its new name.
      const int folder = LiveObject(path);
      for (Event& event : events) {
        std::vector<int>& left = event.unsynced;
        left.erase(std::remove(left.begin(), left.end(), folder), left.end());
      }
      Count();
      return;
    }
  }
}

bool DiskModel::IsFolderIn(const Tree& tree, const std::string& path) const {
  const auto found = tree.find(path);
  return found != tree.end() && objects[static_cast<std::size_t>(found->second)].folder;
}

// A change whose parent folder the cut lost is lost with it, as a name in a
// folder that has no name itself.
void DiskModel::Apply(Tree& tree, const Event& event) const {
  const auto eraseBelow = [&tree](const std::string& path) {
    // The whole map is walked because a folder's contents need not follow it directly: "/r/a.txt"
    // sorts between "/r/a" and "/r/a/f".
    for (auto at = tree.begin(); at != tree.end();)
      at = at->first == path || IsBelow(at->first, path) ? tree.erase(at) : std::next(at);
  };
  switch (event.change) {
    case platform::DiskChange::kCreate:
      if (!IsFolderIn(tree, Parent(event.path))) return;
      tree.emplace(event.path, event.object);
      return;
    case platform::DiskChange::kRename: {
      if (!tree.count(event.path) || !IsFolderIn(tree, Parent(event.to))) return;
      Tree moved;
      for (const auto& [path, object] : tree)
        if (path == event.path || IsBelow(path, event.path)) moved[event.to + path.substr(event.path.size())] = object;
      eraseBelow(event.path);
      // The target's old entries must go first, since insert keeps an entry that already exists.
      eraseBelow(event.to);
      tree.insert(moved.begin(), moved.end());
      return;
    }
    case platform::DiskChange::kRemove:
      eraseBelow(event.path);
      return;
    default:
      return;
  }
}

void DiskModel::Rebuild() const {
  Tree tree = initial;
  // Events keep their recorded order, and those still waiting for a folder are skipped.
  for (const Event& event : events)
    if (event.unsynced.empty()) Apply(tree, event);

  for (const std::string& root : roots) {
    MakeRemovable(root);
    for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
  }
  // A folder sorts before everything below it.
  for (const auto& [path, id] : tree) {
    // The roots were emptied but not removed, so they need no creating.
    if (std::find(roots.begin(), roots.end(), path) != roots.end()) continue;
    const Object& object = objects[static_cast<std::size_t>(id)];
    if (object.folder) {
      fs::create_directory(path);
    } else {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(object.bytes.data(), static_cast<std::streamsize>(object.bytes.size()));
      if (!out) throw std::runtime_error("the disk model cannot write " + path);
    }
  }
  // Read-only folders last, once all they hold is in them.
  for (auto at = tree.rbegin(); at != tree.rend(); ++at)
    fs::permissions(at->first, static_cast<fs::perms>(objects[static_cast<std::size_t>(at->second)].mode));
}
