/*
 * Lays out an install's backup folder and answers questions about the attempts recorded in it.
 * Each attempt is a numbered subfolder with a journal, an undo log or a program copy inside; the
 * path builders give names that setup.Name converts before the disk is touched. The two queries at
 * the heart of it walk ListAttempts, load journals through ReadJournalFile and parse them, taking
 * one they cannot read as unfinished work. Nothing is cached, so each call sees the disk as it is
 * then.
 */
#include "journal/backup_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/read_file.h"
#include "journal/journal_format.h"
#include "platform/ascii.h"
#include "platform/platform.h"

const char kJournalFileName[] = "journal";
const char kUndoLogFileName[] = "undone";

// Counts the folder, a separator, a three-digit attempt, a separator and a seven-character file
// name: a folder name of 6 characters gives 6 + 1 + 3 + 1 + 7 = 19.
std::size_t BackupPathLength(const JournalSetup& setup) {
  constexpr std::size_t kAttemptDigits = 3, kFileDigits = 7;
  // sizeof counts the terminator, hence the - 1: "journal" is exactly 7 characters, "undone" 6.
  static_assert(sizeof kJournalFileName - 1 <= kFileDigits && sizeof kUndoLogFileName - 1 <= kFileDigits,
                "the journal's names are no longer than a file number");
  return setup.backupFolder.size() + 1 + kAttemptDigits + 1 + kFileDigits;
}

std::string AttemptFolder(const JournalSetup& setup, int attempt) {
  return setup.backupFolder + "\\" + std::to_string(attempt);
}

std::string JournalPath(const JournalSetup& setup, int attempt) {
  return AttemptFolder(setup, attempt) + "\\" + kJournalFileName;
}

std::string ProgramCopyPath(const JournalSetup& setup, int attempt) {
  return AttemptFolder(setup, attempt) + "\\" + setup.programCopy;
}

std::string UndoLogPath(const JournalSetup& setup, int attempt) {
  return AttemptFolder(setup, attempt) + "\\" + kUndoLogFileName;
}

namespace {
// An attempt folder's name: 1 to kMaxAttempts, written without leading zeros.
int AttemptNumber(const char* name) {
  std::size_t length = std::strlen(name);
  // Refusing "07" keeps one spelling per number, so AttemptFolder rebuilds the very name found on
  // disk. 0 means the name is no attempt's.
  if (length == 0 || length > 3 || name[0] == '0') return 0;
  int number = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}
}  // namespace

std::vector<int> ListAttempts(const JournalSetup& setup) {
  std::vector<int> attempts;
  platform::DirEntry entry;
  platform::DirSearch* search = platform::FindFirstEntry(setup.Name(setup.backupFolder), &entry);
  if (!search) return attempts;
  // FindFirstEntry has already filled the first entry, so it is judged before the search moves on.
  do {
    int number = entry.isDirectory ? AttemptNumber(entry.name) : 0;
    if (number > 0) attempts.push_back(number);
  } while (platform::FindNextEntry(search, &entry));
  platform::FindClose(search);
  // Sorted as numbers, so attempt 2 comes before attempt 10.
  std::sort(attempts.begin(), attempts.end());
  return attempts;
}

// Clears `bytes` first, so they stay empty on failure; `error` is written only then.
bool ReadJournalFile(const platform::FileName& path, std::string* bytes, std::string* error) {
  bytes->clear();
  std::FILE* file = platform::OpenFile(path, "rb");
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

bool HoldsUnfinishedInstall(const JournalSetup& setup) {
  for (int attempt : ListAttempts(setup)) {
    // An undo log alone settles it, even beside a finished journal. Without one, a journal that is
    // absent, unreadable or not finished counts as unfinished too.
    if (platform::PathExists(setup.Name(UndoLogPath(setup, attempt)))) return true;
    std::string bytes, error;
    ParsedJournal parsed;
    if (!ReadJournalFile(setup.Name(JournalPath(setup, attempt)), &bytes, &error) ||
        !ParseJournal(bytes.data(), bytes.size(), JournalKind::kJournal, setup, &parsed, &error) || !parsed.finished)
      return true;
  }
  return false;
}

bool SameNameAnyCase(const std::string& a, const char* b) {
  std::size_t length = std::strlen(b);
  if (a.size() != length) return false;
  for (std::size_t i = 0; i < length; ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

bool UnfinishedInstallNames(const JournalSetup& setup, const char* path) {
  for (int attempt : ListAttempts(setup)) {
    const platform::FileName journal = setup.Name(JournalPath(setup, attempt));
    // An attempt folder without a journal names no path and is skipped, whereas
    // HoldsUnfinishedInstall counts it as unfinished.
    if (!platform::PathExists(journal)) continue;
    std::string bytes, error;
    ParsedJournal parsed;
    // A journal that cannot be read or parsed might name any path, so the answer is the cautious
    // one.
    if (!ReadJournalFile(journal, &bytes, &error) ||
        !ParseJournal(bytes.data(), bytes.size(), JournalKind::kJournal, setup, &parsed, &error))
      return true;
    // A finished attempt is passed over only while it has no undo log.
    if (parsed.finished && !platform::PathExists(setup.Name(UndoLogPath(setup, attempt)))) continue;
    for (const JournalRecord& record : parsed.records)
      if (SameNameAnyCase(record.path, path)) return true;
  }
  return false;
}

void FormatTimeSuffix(char (&suffix)[255]) {
  std::memset(suffix, 0, sizeof suffix);
  // The suffix goes down to the minute, so two calls within the same minute give the same one.
  platform::FormatLocalTime(suffix, sizeof suffix, "_%Y-%m-%d_%H%M");
}

// Tries the plain suffixed name, then "_2" to "_99" after it. Callers must handle the empty
// string, returned when all 99 names are taken; a name returned was free when checked but is not
// reserved.
std::string FreeTimeSuffixedName(const JournalSetup& setup, const char* base) {
  char suffix[255];
  FormatTimeSuffix(suffix);
  std::string first = std::string(base) + suffix;
  if (!platform::PathExists(setup.Name(first))) return first;
  for (int counter = 2; counter <= 99; ++counter) {
    std::string name = first + "_" + std::to_string(counter);
    if (!platform::PathExists(setup.Name(name))) return name;
  }
  return "";
}
