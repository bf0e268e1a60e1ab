#include "engine/backup_size.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "journal/backup_folder.h"
#include "platform/platform.h"

namespace {

// The file's size; 0 when it cannot be opened.
uint64_t FileSize(const std::string& path) {
  std::FILE* file = platform::OpenFile(path.c_str(), "rb");
  if (!file) return 0;
  const long end = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : 0;
  std::fclose(file);
  return end > 0 ? static_cast<uint64_t>(end) : 0;
}

}  // namespace

BackupSize MeasureBackup(const JournalSetup& setup, int attempt) {
  BackupSize size;
  for (int number : ListAttempts(setup)) {
    const std::string folder = AttemptFolder(setup, number);
    platform::DirEntry entry;
    platform::DirSearch* search = platform::FindFirstEntry(setup.At(folder).c_str(), &entry);
    if (!search) continue;
    do {
      if (entry.isDirectory || std::strcmp(entry.name, kJournalFileName) == 0 ||
          std::strcmp(entry.name, kUndoLogFileName) == 0)
        continue;
      const uint64_t bytes = FileSize(setup.At(folder + "\\" + entry.name));
      ++size.files;
      size.bytes += bytes;
      if (number != attempt) continue;
      ++size.addedFiles;
      size.addedBytes += bytes;
    } while (platform::FindNextEntry(search, &entry));
    platform::FindClose(search);
  }
  return size;
}
