/*
 * Deletes or renames a file that may be held open, by trying, looking at the paths after a failure
 * and sleeping a second before the next try. A delete counts as done once the path is gone,
 * whatever the calls in between reported.
 */
#include "files/delete_file.h"

#include <cerrno>

#include "platform/platform.h"

void ForceDeleteFile(const platform::FileName& path) {
  if (!platform::PathExists(path)) return;
  platform::MakeWritable(path);
  platform::RemoveFile(path);
}

bool DeleteFileWithRetry(const platform::FileName& path, int attempts) {
  for (int attempt = 1;; ++attempt) {
    // ForceDeleteFile returns nothing, so errno is cleared first; a value left from earlier would
    // otherwise pass for this try's failure.
    errno = 0;
    ForceDeleteFile(path);
    const int error = errno;  // the checks below must not change the reason
    if (!platform::PathExists(path)) return true;
    if (platform::IsDirectory(path) || platform::StopRequested() || attempt >= attempts ||
        !platform::FailureMayPass(error)) {
      errno = error;
      return false;
    }
    platform::SleepMs(1000);
  }
}

bool MoveFileWithRetry(const platform::FileName& from, const platform::FileName& to, int attempts) {
  for (int attempt = 1;; ++attempt) {
    if (platform::RenameNoReplace(from, to)) return true;
    const int error = errno;
    // Only a file that is there, with its new name free, can be waited for.
    if (!platform::PathExists(from) || platform::IsDirectory(from) || platform::PathExists(to) ||
        platform::StopRequested() || attempt >= attempts || !platform::FailureMayPass(error)) {
      errno = error;
      return false;
    }
    platform::SleepMs(1000);
  }
}
