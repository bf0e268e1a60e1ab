/*
 * Writes the embedded readme into a new file and reports how that went. WriteReadmeFile goes
 * through the folders, WriteNewReadme through the numbered names within one folder, and
 * FillNewFile does the writing. Failures carry their cause in errno, so the clean-up steps on the
 * way save and restore it.
 */
#include "texts/readme.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/platform.h"
#include "platform/resource_ids.h"

namespace {
// This must stay an array: the name buffer is measured with sizeof, which for a pointer would give
// only the pointer's size.
const char kReadmeStem[] = "TEMP_TH2_v13_Readme";
const char kReadmeExtension[] = ".rtf";
const char kFallbackFolder[] = "c:";

// Writes `size` bytes into a file just made for them and closes it.
ReadmeWrite FillNewFile(std::FILE* file, const unsigned char* data, uint32_t size) {
  // Cleared so that a short write that sets no error reports 0 and not a stale value.
  errno = 0;
  bool written = std::fwrite(data, 1, size, file) == size;
  // The flush comes first in the expression so that it runs even after a failed write.
  written = std::fflush(file) == 0 && written;
  int cause = errno;
  // The file is closed in every case, but a close error counts only if nothing failed earlier,
  // which keeps the first cause.
  if (std::fclose(file) != 0 && written) {
    written = false;
    cause = errno;
  }
  errno = cause;
  return written ? ReadmeWrite::kWritten : ReadmeWrite::kCannotWrite;
}
}  // namespace

bool BuildReadmePath(const char* folder, char separator, int copy, char* path, std::size_t size) {
  char name[sizeof kReadmeStem + 16 + sizeof kReadmeExtension];
  if (copy <= 1)
    std::snprintf(name, sizeof name, "%s%s", kReadmeStem, kReadmeExtension);
  else
    std::snprintf(name, sizeof name, "%s_%d%s", kReadmeStem, copy, kReadmeExtension);
  const std::size_t nameLength = std::strlen(name);
  std::size_t length = std::strlen(folder);
  bool needsSeparator = length == 0 || folder[length - 1] != separator;
  // The last 1 is for the terminator: "c:" with a separator and the 23 characters of the first
  // name needs 27 bytes. On failure `path` is not touched.
  if (length + (needsSeparator ? 1 : 0) + nameLength + 1 > size) return false;
  std::memcpy(path, folder, length);
  if (needsSeparator) path[length++] = separator;
  std::memcpy(path + length, name, nameLength + 1);
  return true;
}

bool BuildReadmePath(const char* folder, char (&path)[platform::kPathSize]) {
  return BuildReadmePath(folder, '\\', 1, path, sizeof path);
}

ReadmeWrite WriteNewReadme(const char* folder, char separator, char* path, std::size_t size) {
  const unsigned char* data = nullptr;
  uint32_t bytes = 0;
  if (!platform::FindResourceData(kReadmeResource, &data, &bytes)) return ReadmeWrite::kNoReadme;
  for (int copy = 1; copy <= kReadmeNames; ++copy) {
    if (!BuildReadmePath(folder, separator, copy, path, size)) return ReadmeWrite::kTooLong;
    std::FILE* file = platform::CreateNewFile(path, "w");
    if (!file) {
      // Only a taken name leads to the next number; another error would likely meet every name in
      // this folder.
      if (errno == EEXIST) continue;
      return ReadmeWrite::kCannotCreate;
    }
    const ReadmeWrite result = FillNewFile(file, data, bytes);
    if (result != ReadmeWrite::kWritten) {
      // The file is ours: it was made just now under a name that was free.
      const int cause = errno;
      platform::RemoveFile(path);
      errno = cause;
    }
    return result;
  }
  errno = EEXIST;
  return ReadmeWrite::kCannotCreate;
}

bool WriteReadmeFile(char (&path)[platform::kPathSize]) {
  // An unset TEMP goes straight to the fallback folder.
  for (const char* folder : {platform::GetEnv("TEMP"), kFallbackFolder}) {
    if (!folder) continue;
    const ReadmeWrite result = WriteNewReadme(folder, '\\', path, sizeof path);
    // Only these two results move on to the next folder. A missing readme or a failed write ends
    // the search with false.
    if (result != ReadmeWrite::kCannotCreate && result != ReadmeWrite::kTooLong) return result == ReadmeWrite::kWritten;
  }
  return false;
}
