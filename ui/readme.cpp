/*
 * Writes the embedded readme to disk: WriteReadmeFile finds the resource before any file is
 * touched, then OpenIn builds the path and opens it, first for TEMP, then for the fallback folder.
 */
#include "ui/readme.h"

#include <cstdio>
#include <cstring>

#include "engine/install.h"
#include "engine/installer_state.h"
#include "platform/platform.h"

namespace {
const char kReadmeName[] = "TEMP_TH2_v13_Readme.rtf";
const char kFallbackFolder[] = "c:";

std::FILE* OpenIn(const char* folder, char (&path)[platform::kPathSize]) {
  if (!folder || !BuildReadmePath(folder, path)) return nullptr;
  return platform::OpenFile(path, "w");
}
}  // namespace

bool BuildReadmePath(const char* folder, char (&path)[platform::kPathSize]) {
  std::size_t length = std::strlen(folder);
  bool needsSeparator = length == 0 || folder[length - 1] != '\\';
  // sizeof counts the name's terminating zero, so "c:" needs 2 + 1 + 24 = 27 bytes.
  if (length + (needsSeparator ? 1 : 0) + sizeof kReadmeName > sizeof path) return false;
  std::memcpy(path, folder, length + 1);
  AppendSeparator(path, '\\');
  std::strcat(path, kReadmeName);
  return true;
}

bool WriteReadmeFile(char (&path)[platform::kPathSize]) {
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  if (!platform::FindResourceData(kReadmeResource, &data, &size)) return false;

  // An unset TEMP goes straight to the fallback folder.
  std::FILE* file = OpenIn(platform::GetEnv("TEMP"), path);
  if (!file) file = OpenIn(kFallbackFolder, path);
  if (!file) return false;
  bool written = std::fwrite(data, 1, size, file) == size;
  written = std::fflush(file) == 0 && written;
  // The call stands left of &&, so the file is closed even after a failed write, and an error on
  // closing still makes the result false.
  written = std::fclose(file) == 0 && written;
  return written;
}
