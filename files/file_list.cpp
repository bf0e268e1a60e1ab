/*
 * Walks a folder tree depth first and gathers heap copies of paths in two growing pointer arrays,
 * one for accepted files and one for folders without content. CollectFiles trims the root and
 * starts Walk, which calls itself for subfolders and hands paths to Append. A second collection
 * adds to the same arrays; the destructor frees both.
 */
#include "files/file_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {
constexpr uint32_t kFolderReserve = 64;
constexpr std::size_t kPathBuffer = 264;

FileListEntry** Reserve(uint32_t capacity) {
  return static_cast<FileListEntry**>(std::malloc(sizeof(FileListEntry*) * capacity));
}

char* CopyText(const char* text) {
  std::size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  std::memcpy(copy, text, n);
  return copy;
}

void Free(FileListEntry** items, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    std::free(items[i]->path);
    delete items[i];
  }
  std::free(items);
}
}  // namespace

FileList::FileList(uint32_t fileReserve)
    : files(Reserve(fileReserve)),
      fileCount(0),
      fileCapacity(fileReserve),
      emptyFolders(Reserve(kFolderReserve)),
      emptyCount(0),
      emptyCapacity(kFolderReserve) {}

FileList::~FileList() {
  Free(files, fileCount);
  Free(emptyFolders, emptyCount);
}

void FileList::Append(FileListEntry**& items, uint32_t& count, uint32_t& capacity, const char* path) {
  // A full array doubles, 64 to 128; a capacity of 0 becomes 1, since doubling alone would leave
  // it at 0.
  if (count == capacity) {
    uint32_t grown = count + (count > 1 ? count : 1);
    FileListEntry** larger = Reserve(grown);
    // Only the pointers move, so a path already handed out by GetFile stays valid while the list
    // grows.
    std::memcpy(larger, items, sizeof(FileListEntry*) * count);
    std::free(items);
    items = larger;
    capacity = grown;
  }
  items[count++] = new FileListEntry{CopyText(path)};
}

const char* FileList::GetFile(uint32_t index) const { return index < fileCount ? files[index]->path : nullptr; }

const char* FileList::GetEmptyFolder(uint32_t index) const {
  return index < emptyCount ? emptyFolders[index]->path : nullptr;
}

void FileList::CollectFiles(const char* root, FileFilter filter, bool keepRootPrefix) {
  char normalised[platform::kPathSize] = {};
  const char* walkRoot = root;
  std::size_t length = std::strlen(root);
  if (length > 0 && root[length - 1] == '\\') {
    std::strncpy(normalised, root, sizeof normalised - 1);
    std::size_t copied = std::strlen(normalised);
    // Walk puts its own backslash after the folder, and rootLength must not count one: "data\" is
    // walked as "data".
    if (copied > 0 && normalised[copied - 1] == '\\') normalised[copied - 1] = '\0';
    walkRoot = normalised;
  }
  Walk(walkRoot, std::strlen(walkRoot), filter, keepRootPrefix);
}

void FileList::Walk(const char* folder, std::size_t rootLength, FileFilter filter, bool keepRootPrefix) {
  platform::DirEntry entry;
  platform::DirSearch* search = platform::FindFirstEntry(folder, &entry);
  bool hasContent = false;
  if (search) {
    do {
      char path[kPathBuffer] = {};
      int formed = std::snprintf(path, sizeof path, "%s\\%s", folder, entry.name);
      // A path beyond the buffer cannot be used whole; leave it out.
      if (formed < 0 || static_cast<std::size_t>(formed) >= sizeof path) {
        hasContent = true;
        continue;
      }
      // A link is never walked through: what it points to is not below the
      // root. It is offered as an entry of its own, as a file is.
      if (entry.isDirectory && !entry.isLink) {
        // These two are skipped before hasContent is set; otherwise they would make an empty
        // folder look filled, and walking "." would recurse into the same folder.
        if (std::strcmp(entry.name, ".") == 0 || std::strcmp(entry.name, "..") == 0) continue;
        hasContent = true;
        Walk(path, rootLength, filter, keepRootPrefix);
        continue;
      }
      hasContent = true;
      // A file the filter refuses has already counted as content, so its folder is not listed as
      // empty.
      if (filter && !filter(path)) continue;
      // Skips the root and its separator: with root "data", "data\a\b.txt" is stored as "a\b.txt".
      const char* stored = keepRootPrefix ? path : path + rootLength + 1;
      Append(files, fileCount, fileCapacity, stored);
    } while (platform::FindNextEntry(search, &entry));
    platform::FindClose(search);
  }
  // Also reached when the search could not start. The folder keeps its root prefix whatever
  // keepRootPrefix says.
  if (!hasContent) Append(emptyFolders, emptyCount, emptyCapacity, folder);
}
