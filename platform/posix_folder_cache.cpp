// Without remembered listings, each lookup of a name that does not exist yet
// reads its whole folder, and a file write makes up to three such lookups:
// writing N new files into one folder costs O(N^2). While a cache is on,
// each folder is read once and kept current with what this layer creates and
// removes there. A change made by anyone else shows in the folder's
// modification time, which each lookup compares, and the folder is read
// again; one made within the same clock tick as one of ours, or between a
// lookup and our change, can be missed, which is why the cache is kept to
// the length of an install and off otherwise.
#include "platform/posix_folder_cache.h"

#include <dirent.h>
#include <sys/stat.h>

#include <unordered_map>

#include "platform/cp1252.h"
#include "platform/platform.h"

namespace platform {

namespace {

struct Listing {
  std::unordered_map<std::string, std::string> byLowerName;  // LowerName -> name on disk
  timespec modified{};                                       // the folder's time when byLowerName was true
  bool read = false;
};

struct Cache {
  int depth = 0;  // Begin/End nesting
  std::unordered_map<std::string, Listing> folders;
  uint32_t scans = 0;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

// Names compare as Windows compares them: letter case aside, Windows-1252's
// letters (É and é) as well as ASCII's.
std::string LowerName(const std::string& text) { return LowerUtf8InCp1252(text); }

const char* FolderArgument(const std::string& folder) { return folder.empty() ? "." : folder.c_str(); }

bool ModifiedAt(const std::string& folder, timespec* modified) {
  struct stat info;
  if (stat(FolderArgument(folder), &info) != 0) return false;
  *modified = info.st_mtim;
  return true;
}

bool Same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Reads the folder; the first of several names equal but for case wins, as
// in a scan.
bool ReadListing(const std::string& folder, Listing* listing) {
  ++TheCache().scans;
  DIR* dir = opendir(FolderArgument(folder));
  if (!dir) return false;
  listing->byLowerName.clear();
  while (dirent* entry = readdir(dir)) listing->byLowerName.emplace(LowerName(entry->d_name), entry->d_name);
  closedir(dir);
  return true;
}

std::string ScanFolder(const std::string& folder, const std::string& name) {
  ++TheCache().scans;
  DIR* dir = opendir(FolderArgument(folder));
  if (!dir) return "";
  std::string match;
  const std::string key = LowerName(name);
  while (dirent* entry = readdir(dir)) {
    if (LowerName(entry->d_name) == key) {
      match = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return match;
}

// Splits a mapped path the way MapPath keys its folders.
void Split(const std::string& path, std::string* folder, std::string* leaf) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *folder = ".";
    *leaf = path;
  } else {
    *folder = slash == 0 ? "/" : path.substr(0, slash);
    *leaf = path.substr(slash + 1);
  }
}

// Applies one of our own changes to a remembered listing, and takes the
// folder's new time as the one that listing stands for.
void Note(const std::string& mappedPath, bool created) {
  Cache& cache = TheCache();
  if (cache.depth == 0) return;
  std::string folder, leaf;
  Split(mappedPath, &folder, &leaf);
  auto found = cache.folders.find(folder);
  if (found == cache.folders.end()) return;
  Listing& listing = found->second;
  timespec now;
  if (!ModifiedAt(folder, &now)) {
    cache.folders.erase(found);
    return;
  }
  if (created)
    listing.byLowerName.emplace(LowerName(leaf), leaf);
  else
    listing.byLowerName.erase(LowerName(leaf));
  listing.modified = now;
}

}  // namespace

std::string FindCaseless(const std::string& folder, const std::string& name) {
  Cache& cache = TheCache();
  if (cache.depth == 0) return ScanFolder(folder, name);
  timespec modified;
  if (!ModifiedAt(folder, &modified)) return "";
  Listing& listing = cache.folders[folder];
  if (!listing.read || !Same(listing.modified, modified)) {
    if (!ReadListing(folder, &listing)) {
      cache.folders.erase(folder);
      return "";
    }
    listing.modified = modified;
    listing.read = true;
  }
  auto found = listing.byLowerName.find(LowerName(name));
  return found == listing.byLowerName.end() ? "" : found->second;
}

void NoteCreated(const std::string& mappedPath) { Note(mappedPath, true); }
void NoteRemoved(const std::string& mappedPath) { Note(mappedPath, false); }

void BeginFolderCache() { ++TheCache().depth; }

void EndFolderCache() {
  Cache& cache = TheCache();
  if (cache.depth > 0 && --cache.depth == 0) cache.folders.clear();
}

uint32_t FolderScans() { return TheCache().scans; }

}  // namespace platform
