/*
 * Builds the paths inside the backup folder, finds the attempts stored there and tells whether one
 * of them was left unfinished. The paths are relative, and a prefix puts another game folder in
 * front of them. HoldsUnfinishedInstall walks the result of ListAttempts and judges each attempt
 * by its undo log first and then by its journal, which ReadJournalFile loads for parsing.
 */
#include "engine/backup_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/journal_format.h"
#include "engine/migrate.h"
#include "files/read_file.h"
#include "pack/names.h"
#include "platform/platform.h"

const char kBackupFolder[] = "patch13.undo";
const char kJournalFileName[] = "journal";
const char kUndoLogFileName[] = "undone";

static_assert(sizeof kBackupFolder - 1 == 12, "kBackupPathLength counts the folder's name");

// Only `name` is lowered, because kBackupFolder is lower case already. A shorter name fails at its
// terminator, so the loop does not read beyond it. The character after the match decides the rest:
// Patch13.Undo\1 is inside, patch13.undo2 is not.
bool InBackupFolder(const char* name) {
  std::size_t length = sizeof kBackupFolder - 1;
  for (std::size_t i = 0; i < length; ++i)
    if (LowerAscii(name[i]) != kBackupFolder[i]) return false;
  return name[length] == '\0' || name[length] == '\\' || name[length] == '/';
}

std::string AttemptFolder(int attempt) { return std::string(kBackupFolder) + "\\" + std::to_string(attempt); }

std::string JournalPath(int attempt) { return AttemptFolder(attempt) + "\\" + kJournalFileName; }

std::string UndoLogPath(int attempt) { return AttemptFolder(attempt) + "\\" + kUndoLogFileName; }

namespace {
// An attempt folder's name: 1 to kMaxAttempts, written without leading zeros.
int AttemptNumber(const char* name) {
  std::size_t length = std::strlen(name);
  // Three digits cap the number at 999, which is kMaxAttempts, and 0 means the name is not an
  // attempt's: "12" gives 12, while "012" and "1000" give 0.
  if (length == 0 || length > 3 || name[0] == '0') return 0;
  int number = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}
}  // namespace

std::vector<int> ListAttempts(const std::string& prefix) {
  std::vector<int> attempts;
  platform::DirEntry entry;
  platform::DirSearch* search = platform::FindFirstEntry((prefix + kBackupFolder).c_str(), &entry);
  if (!search) return attempts;
  do {
    int number = entry.isDirectory ? AttemptNumber(entry.name) : 0;
    if (number > 0) attempts.push_back(number);
  } while (platform::FindNextEntry(search, &entry));
  platform::FindClose(search);
  // The order is numeric, so 2 comes before 10, and ChangeJournal::Begin can take the last element
  // as the highest attempt.
  std::sort(attempts.begin(), attempts.end());
  return attempts;
}

bool ReadJournalFile(const std::string& path, std::string* bytes, std::string* error) {
  bytes->clear();
  std::FILE* file = platform::OpenFile(path.c_str(), "rb");
  if (!file) {
    *error = "cannot be read";
    return false;
  }
  std::vector<unsigned char> content;
  ReadStatus status = ReadRest(file, &content, kJournalMaxBytes);
  std::fclose(file);
  if (status == ReadStatus::kTooLarge) *error = "larger than any journal the installer writes";
  if (status == ReadStatus::kReadError) *error = "cannot be read";
  if (status != ReadStatus::kRead) return false;
  bytes->assign(content.begin(), content.end());
  return true;
}

bool HoldsUnfinishedInstall(const std::string& prefix) {
  for (int attempt : ListAttempts(prefix)) {
    // The undo log exists while an undo runs, so its presence settles the matter whatever the
    // journal says.
    if (platform::PathExists((prefix + UndoLogPath(attempt)).c_str())) return true;
    std::string bytes, error;
    ParsedJournal parsed;
    if (!ReadJournalFile(prefix + JournalPath(attempt), &bytes, &error) ||
        !ParseJournal(bytes.data(), bytes.size(), JournalKind::kJournal, &parsed, &error) || !parsed.finished)
      return true;
  }
  return false;
}

// The name is tested but not reserved, so the caller should use it soon. Counting starts at 2, and
// the longest addition, "_99", is the 3 in kTimeSuffixedExtra.
std::string FreeTimeSuffixedName(const char* base) {
  char suffix[255];
  FormatTimeSuffix(suffix);
  std::string first = std::string(base) + suffix;
  if (!platform::PathExists(first.c_str())) return first;
  for (int counter = 2; counter <= 99; ++counter) {
    std::string name = first + "_" + std::to_string(counter);
    if (!platform::PathExists(name.c_str())) return name;
  }
  return "";
}
