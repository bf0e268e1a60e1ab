// A recursive walk of a folder into an ordered, filtered list of file paths.
#pragma once

#include <cstddef>
#include <cstdint>

struct FileListEntry {
  char* path;  // owned heap copy
};

// Decides on one file, given its path as the walk formed it; true keeps it.
typedef bool (*FileFilter)(const char* path);

// The file entries a list has room for before it first grows.
constexpr uint32_t kFileListReserve = 4096;

class FileList {
 public:
  // fileReserve: room made at first (tests take little, to see it grow).
  explicit FileList(uint32_t fileReserve = kFileListReserve);
  virtual ~FileList();
  FileList(const FileList&) = delete;
  FileList& operator=(const FileList&) = delete;

  // Appends every accepted file below `root` (relative or absolute, with or
  // without a trailing backslash). With keepRootPrefix the stored paths start
  // with the root; otherwise they are relative to it. A symbolic link (a
  // reparse point on Windows) below the root is never walked through: it is
  // offered to the filter as a file is.
  void CollectFiles(const char* root, FileFilter filter, bool keepRootPrefix);
  uint32_t GetFileCount() const { return fileCount; }
  // The path of entry `index`, or null when the index is out of range.
  const char* GetFile(uint32_t index) const;

  // Folders that held nothing, or could not be listed.
  uint32_t GetEmptyFolderCount() const { return emptyCount; }
  const char* GetEmptyFolder(uint32_t index) const;

 private:
  void Walk(const char* folder, std::size_t rootLength, FileFilter filter, bool keepRootPrefix);
  static void Append(FileListEntry**& items, uint32_t& count, uint32_t& capacity, const char* path);

  FileListEntry** files;
  uint32_t fileCount;
  uint32_t fileCapacity;
  FileListEntry** emptyFolders;
  uint32_t emptyCount;
  uint32_t emptyCapacity;
};
