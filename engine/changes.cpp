/*
 * Carries out the install's changes to the game folder, writing a journal record before each one.
 * Begin opens a numbered attempt and its journal, the change methods follow, and Finish or Close
 * ends it. A change method first checks for a stop request, then calls Append, and touches the
 * disk only if the record was written. Errors travel as a false return with the reason kept in
 * `failure`. SaveGameFile sends a stream through the same path while the journal is open.
 */
#include "engine/changes.h"

#include <cerrno>
#include <cstring>

#include "archive/stream.h"
#include "engine/backup_folder.h"
#include "files/delete_file.h"
#include "platform/platform.h"

ChangeJournal Journal;

namespace {

const char kTempSuffix[] = ".p13tmp";
// The suffix has 7 characters and the counter digit adds 1, which makes the 8 of kTempNameExtra. A
// longer suffix needs a larger constant.
static_assert(sizeof kTempSuffix - 1 + 1 <= kTempNameExtra, "a temporary name and its counter digit fit the extra");

// Callers set errno to 0 before the operation, so an old error is not reported as the reason for a
// new failure.
std::string SystemReason() { return errno ? std::strerror(errno) : "unknown error"; }

// The first free name of `name` with the temporary suffix and, if that is
// taken, a digit after it.
std::string FreeTempName(const char* name) {
  std::string first = std::string(name) + kTempSuffix;
  if (!platform::PathExists(first.c_str())) return first;
  // Digits 2 to 9 keep the addition to one character. With the plain suffix that makes nine
  // candidates, and an empty result means all are taken.
  for (char digit = '2'; digit <= '9'; ++digit) {
    std::string next = first + digit;
    if (!platform::PathExists(next.c_str())) return next;
  }
  return "";
}

bool WriteWhole(const std::string& path, const unsigned char* data, uint32_t length) {
  std::FILE* out = platform::OpenFile(path.c_str(), "wb");
  if (!out) return false;
  // A length of 0 skips the write and still leaves an empty file, which counts as written.
  bool written = length == 0 || platform::WriteToFile(out, data, length) == length;
  int savedErrno = errno;
  // Buffered bytes may reach the disk only at fclose, so its failure is a failed write as well. If
  // the write had failed already, its errno is put back because fclose may have changed it.
  bool closed = std::fclose(out) == 0;
  if (!written) errno = savedErrno;
  return written && closed;
}

}  // namespace

bool ChangeJournal::Fail(const std::string& why) {
  failure = why;
  return false;
}

bool ChangeJournal::Stopped() {
  if (!platform::StopRequested()) return false;
  failure = "stopped by a signal";
  return true;
}

// A record joins `records` only once it is written, so on false the caller must not make the
// change. The flush hands the line to the system, which is enough if the process is killed; `sync`
// also asks for it to reach the disk, for records that must outlast a power cut.
bool ChangeJournal::Append(const JournalRecord& record, bool sync) {
  if (!file) return Fail("no install journal is open");
  std::string line = FormatJournalRecord(record);
  errno = 0;
  bool written = platform::WriteToFile(file, line.data(), line.size()) == line.size() && std::fflush(file) == 0;
  if (written && sync) written = platform::SyncFile(file);
  if (!written) return Fail("cannot write the install journal " + JournalPath(attempt) + ": " + SystemReason());
  records.push_back(record);
  return true;
}

bool ChangeJournal::Begin() {
  Close();
  attempt = 0;
  records.clear();
  keptCount = 0;
  failure.clear();
  bool madeBackup = false;
  if (!platform::PathExists(kBackupFolder)) {
    if (!platform::MakeDirectory(kBackupFolder))
      return Fail(std::string("cannot create the backup folder ") + kBackupFolder + ": " + SystemReason());
    madeBackup = true;
  } else if (!platform::IsDirectory(kBackupFolder)) {
    return Fail(std::string("a file named ") + kBackupFolder + " stands where the backup folder goes");
  }
  std::vector<int> attempts = ListAttempts();
  // Continues after the highest number and does not fill gaps: with folders 1, 2 and 5 the new
  // attempt is 6.
  attempt = attempts.empty() ? 1 : attempts.back() + 1;
  std::string folder = AttemptFolder(attempt);
  std::string reason;
  if (attempt > kMaxAttempts) {
    reason = std::string("the backup folder ") + kBackupFolder + " holds too many attempts";
  } else if (!platform::MakeDirectory(folder.c_str())) {
    reason = "cannot create " + folder + ": " + SystemReason();
  } else {
    std::string path = JournalPath(attempt);
    file = platform::OpenFile(path.c_str(), "wb");
    std::string header = std::string(kJournalHeader) + "\n";
    // The lock tells another installer started on this folder that the
    // journal is in use, not left behind by a crash.
    if (file && platform::WriteToFile(file, header.data(), header.size()) == header.size() &&
        platform::SyncFile(file)) {
      platform::LockOpenFile(file);
      return true;
    }
    // The reason is put together before the cleanup, whose own calls could change errno.
    reason = "cannot write the install journal " + path + ": " + SystemReason();
    if (file) std::fclose(file);
    file = nullptr;
    platform::RemoveFile(path.c_str());
    platform::RemoveEmptyFolder(folder.c_str());
  }
  // Removes the backup folder only if this call made it; one that was there before may hold
  // earlier attempts.
  if (madeBackup) platform::RemoveEmptyFolder(kBackupFolder);
  attempt = 0;
  return Fail(reason);
}

void ChangeJournal::Close() {
  if (file) std::fclose(file);
  file = nullptr;
}

bool ChangeJournal::Finish() {
  JournalRecord done;
  done.op = JournalOp::kDone;
  // If this record cannot be written the journal stays open, and the caller still has to Close it.
  if (!Append(done, true)) return false;
  Close();
  return true;
}

bool ChangeJournal::MakeFolder(const std::string& folder) {
  if (Stopped()) return false;
  JournalRecord record;
  record.op = JournalOp::kFolder;
  record.path = folder;
  // The record comes before the folder, so a crash between the two leaves a record without a
  // folder, not a folder nobody knows of.
  if (!Append(record, false)) return false;
  errno = 0;
  if (!platform::MakeDirectory(folder.c_str()))
    return Fail("cannot create the folder " + folder + ": " + SystemReason());
  return true;
}

bool ChangeJournal::MakeFoldersFor(const char* path) {
  // Works from the outside in, since a folder needs its parent: for a\b\c.txt it handles "a" and
  // then "a\b". The file name has no backslash after it and is never reached. A leading backslash
  // gives an empty piece, which is skipped.
  for (const char* slash = std::strchr(path, '\\'); slash; slash = std::strchr(slash + 1, '\\')) {
    std::string folder(path, static_cast<std::size_t>(slash - path));
    if (folder.empty()) continue;
    if (platform::IsDirectory(folder.c_str())) continue;
    if (platform::PathExists(folder.c_str())) return Fail("a file stands where the folder " + folder + " goes");
    if (!MakeFolder(folder)) return false;
  }
  return true;
}

bool ChangeJournal::Move(JournalOp kind, const char* from, const char* to) {
  if (Stopped()) return false;
  JournalRecord record;
  record.op = kind;
  record.path = from;
  record.other = to;
  // A move takes the player's own data somewhere else: its record must
  // survive a power cut too.
  if (!Append(record, true)) return false;
  errno = 0;
  // Only a move into the backup retries, for files another program holds. The other kinds are
  // tried once and do not replace an existing target.
  bool moved = kind == JournalOp::kKeep ? MoveFileWithRetry(from, to) : platform::RenameNoReplace(from, to);
  if (!moved) return Fail(std::string("cannot rename ") + from + " to " + to + ": " + SystemReason());
  return true;
}

bool ChangeJournal::KeepInBackup(const char* path) {
  // Kept files are named by number, so the first one of attempt 3 becomes patch13.undo\3\1. The
  // original path survives only in the journal record. The counter rises even if the move then
  // fails, so a number is not used twice.
  std::string to = AttemptFolder(attempt) + "\\" + std::to_string(++keptCount);
  return Move(JournalOp::kKeep, path, to.c_str());
}

// Makes room for a new file at `name`: its folders, and an existing file
// moved into the backup.
bool ChangeJournal::ClearTarget(const char* name) {
  // After success nothing stands at `name`, which the no-replace rename in CompleteFile depends
  // on.
  if (!MakeFoldersFor(name)) return false;
  if (!platform::PathExists(name)) return true;
  if (platform::IsDirectory(name)) return Fail(std::string("a folder stands where the file ") + name + " goes");
  return KeepInBackup(name);
}

bool ChangeJournal::StageFile(const char* name, std::string* temp) {
  if (!ClearTarget(name)) return false;
  *temp = FreeTempName(name);
  if (temp->empty()) return Fail(std::string("no free temporary name next to ") + name);
  if (Stopped()) return false;
  // Size and checksum stay unset here, because the content is written by the caller after this
  // returns.
  JournalRecord record;
  record.op = JournalOp::kFile;
  record.path = name;
  record.other = *temp;
  return Append(record, false);
}

// Adds no record, since the one from StageFile or WriteFile already names both paths. The
// temporary file must be complete before this call.
bool ChangeJournal::CompleteFile(const std::string& temp, const char* name) {
  if (Stopped()) return false;
  errno = 0;
  if (!platform::RenameNoReplace(temp.c_str(), name))
    return Fail("cannot rename " + temp + " to " + name + ": " + SystemReason());
  return true;
}

bool ChangeJournal::WriteFile(const char* name, const unsigned char* data, uint32_t length) {
  if (!ClearTarget(name)) return false;
  std::string temp = FreeTempName(name);
  if (temp.empty()) return Fail(std::string("no free temporary name next to ") + name);
  if (Stopped()) return false;
  JournalRecord record;
  record.op = JournalOp::kFile;
  record.path = name;
  record.other = temp;
  // The bytes are at hand here, so the record also carries their size and checksum, unlike that of
  // StageFile.
  record.sizeKnown = true;
  record.size = length;
  record.crc = ContentCrc(data, length);
  if (!Append(record, false)) return false;
  errno = 0;
  if (!WriteWhole(temp, data, length)) return Fail(std::string("cannot write ") + name + ": " + SystemReason());
  return CompleteFile(temp, name);
}

// Only notes the old value; setting the new one is left to the caller, after this returns true.
// `hadValue` keeps a missing value apart from an empty one.
bool ChangeJournal::RecordRegistryValue(const char* key, const char* value) {
  if (Stopped()) return false;
  char old[276] = {};
  JournalRecord record;
  record.op = JournalOp::kRegistry;
  record.path = key;
  record.other = value;
  record.hadValue = platform::RegistryReadString(key, value, old, sizeof old - 1);
  if (record.hadValue) record.value = old;
  return Append(record, true);
}

bool SaveGameFile(MemoryStream& stream) {
  // Without an open journal there is no attempt to record into, so the stream saves itself and
  // must also confirm that it saved completely.
  if (!Journal.IsOpen()) return stream.SaveToFile("") && stream.SavedCompletely();
  unsigned char* data = nullptr;
  uint32_t length = 0;
  if (!stream.GetData(&data, &length)) return false;
  return Journal.WriteFile(stream.name, data, length);
}
