#include "texts/readme.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/platform.h"
#include "platform/resource_ids.h"

namespace {
const char kReadmeName[] = "TEMP_TH2_v13_Readme.rtf";
const char kFallbackFolder[] = "c:";
}  // namespace

bool BuildReadmePath(const char* folder, char separator, char* path, std::size_t size) {
  std::size_t length = std::strlen(folder);
  bool needsSeparator = length == 0 || folder[length - 1] != separator;
  if (length + (needsSeparator ? 1 : 0) + sizeof kReadmeName > size) return false;
  std::memcpy(path, folder, length);
  if (needsSeparator) path[length++] = separator;
  std::memcpy(path + length, kReadmeName, sizeof kReadmeName);
  return true;
}

bool BuildReadmePath(const char* folder, char (&path)[platform::kPathSize]) {
  return BuildReadmePath(folder, '\\', path, sizeof path);
}

ReadmeWrite WriteReadmeAt(const char* path) {
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  if (!platform::FindResourceData(kReadmeResource, &data, &size)) return ReadmeWrite::kNoReadme;
  std::FILE* file = platform::OpenFile(path, "w");
  if (!file) return ReadmeWrite::kCannotCreate;
  errno = 0;
  bool written = std::fwrite(data, 1, size, file) == size;
  written = std::fflush(file) == 0 && written;
  int cause = errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    cause = errno;
  }
  errno = cause;
  return written ? ReadmeWrite::kWritten : ReadmeWrite::kCannotWrite;
}

bool WriteReadmeFile(char (&path)[platform::kPathSize]) {
  // An unset TEMP goes straight to the fallback folder.
  for (const char* folder : {platform::GetEnv("TEMP"), kFallbackFolder}) {
    if (!folder || !BuildReadmePath(folder, path)) continue;
    ReadmeWrite result = WriteReadmeAt(path);
    if (result != ReadmeWrite::kCannotCreate) return result == ReadmeWrite::kWritten;
  }
  return false;
}
