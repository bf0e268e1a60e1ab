#include "files/delete_file.h"

#include "platform/platform.h"

void ForceDeleteFile(const char* path) {
  if (!platform::PathExists(path)) return;
  platform::MakeWritable(path);
  platform::RemoveFile(path);
}

bool DeleteFileWithRetry(const char* path, int attempts) {
  for (int attempt = 1;; ++attempt) {
    ForceDeleteFile(path);
    if (!platform::PathExists(path)) return true;
    if (attempt >= attempts) return false;
    platform::SleepMs(1000);
  }
}
