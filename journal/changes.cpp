#include "journal/changes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/delete_file.h"
#include "journal/backup_folder.h"
#include "platform/platform.h"

namespace {

std::string SystemReason() { return errno ? std::strerror(errno) : "unknown error"; }

// The first free name of `name` with the temporary suffix and, if that is
// taken, a digit after it (TempNameExtra counts the digit).
std::string FreeTempName(const JournalSetup& setup, const char* name) {
  std::string first = std::string(name) + setup.tempSuffix;
  if (!platform::PathExists(setup.At(first).c_str())) return first;
  for (char digit = '2'; digit <= '9'; ++digit) {
    std::string next = first + digit;
    if (!platform::PathExists(setup.At(next).c_str())) return next;
  }
  return "";
}

// The whole file, synced: its bytes are on the disk before it gets its name.
bool WriteWhole(const std::string& path, const unsigned char* data, uint32_t length) {
  std::FILE* out = platform::OpenFile(path.c_str(), "wb");
  if (!out) return false;
  bool written = (length == 0 || platform::WriteToFile(out, data, length) == length) && platform::SyncFile(out);
  int savedErrno = errno;
  bool closed = std::fclose(out) == 0;
  if (!written) errno = savedErrno;
  return written && closed;
}

// A file someone else wrote and closed, synced.
bool SyncWritten(const std::string& path) {
  std::FILE* file = platform::OpenFile(path.c_str(), "r+b");
  if (!file) return false;
  const bool synced = platform::SyncFile(file);
  const int savedErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!synced) errno = savedErrno;
  return synced && closed;
}

// The record of a file the install wrote, with its content's size and CRC.
JournalRecord WrittenFile(const char* name, const std::string& temp, uint64_t size, uint32_t crc) {
  JournalRecord record;
  record.op = JournalOp::kFile;
  record.path = name;
  record.other = temp;
  record.sizeKnown = true;
  record.size = size;
  record.crc = crc;
  return record;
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

bool ChangeJournal::Append(const JournalRecord& record, bool sync) {
  if (!file) return Fail("no install journal is open");
  std::string line = FormatJournalRecord(record);
  errno = 0;
  bool written = platform::WriteToFile(file, line.data(), line.size()) == line.size() && std::fflush(file) == 0;
  if (written && sync) written = platform::SyncFile(file);
  if (!written) return Fail("cannot write the install journal " + JournalPath(setup, attempt) + ": " + SystemReason());
  records.push_back(record);
  recordsUnsynced = !sync;
  return true;
}

bool ChangeJournal::SyncJournal() {
  errno = 0;
  if (recordsUnsynced && !platform::SyncFile(file))
    return Fail("cannot write the install journal " + JournalPath(setup, attempt) + ": " + SystemReason());
  recordsUnsynced = false;
  return true;
}

// The journal's own names, child first: the journal in its attempt folder,
// that in the backup folder, and a new backup folder at the top. Before any
// change can reach the disk, its record can be found there.
bool ChangeJournal::SyncBegun(bool madeBackup) {
  return platform::SyncFolder(setup.At(AttemptFolder(setup, attempt)).c_str()) &&
         platform::SyncFolder(setup.At(setup.backupFolder).c_str()) &&
         (!madeBackup || platform::SyncFolder(setup.root.c_str()));
}

// The attempt folder first: what was moved into it is there before it is
// gone from where it was. Then the others deepest first, so that a folder's
// entries are on the disk before the name that holds them.
bool ChangeJournal::SyncChangedFolders() {
  const std::string own = AttemptFolder(setup, attempt);
  const auto depth = [](const std::string& folder) {
    return folder.empty() ? 0 : 1 + std::count(folder.begin(), folder.end(), '\\');
  };
  std::vector<std::string> order = changedFolders.List();
  std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
    if ((a == own) != (b == own)) return a == own;
    return depth(a) > depth(b);
  });
  for (const std::string& folder : order) {
    errno = 0;
    if (!platform::SyncFolder(setup.At(folder).c_str()))
      return Fail("cannot put the names in " + (folder.empty() ? std::string("the game folder") : folder) +
                  " on the disk: " + SystemReason());
  }
  changedFolders.Clear();
  return true;
}

bool ChangeJournal::Begin(const FolderLock& lock) {
  Close();
  attempt = 0;
  records.clear();
  recordsUnsynced = false;
  changedFolders.Clear();
  keptCount = 0;
  failure.clear();
  if (!lock.Guards(setup.root)) return Fail(lock.Held() ? "the lock held is another folder's" : lock.Failure());
  const std::string backup = setup.At(setup.backupFolder);
  bool madeBackup = false;
  if (!platform::PathExists(backup.c_str())) {
    if (!platform::MakeDirectory(backup.c_str()))
      return Fail("cannot create the backup folder " + setup.backupFolder + ": " + SystemReason());
    madeBackup = true;
  } else if (!platform::IsDirectory(backup.c_str())) {
    return Fail("a file named " + setup.backupFolder + " stands where the backup folder goes");
  }
  std::vector<int> attempts = ListAttempts(setup);
  attempt = attempts.empty() ? 1 : attempts.back() + 1;
  std::string folder = AttemptFolder(setup, attempt);
  std::string reason;
  if (attempt > kMaxAttempts) {
    reason = "the backup folder " + setup.backupFolder + " holds too many attempts";
  } else if (!platform::MakeDirectory(setup.At(folder).c_str())) {
    reason = "cannot create " + folder + ": " + SystemReason();
  } else {
    std::string path = JournalPath(setup, attempt);
    file = platform::OpenFile(setup.At(path).c_str(), "wb");
    std::string header = std::string(kJournalHeader) + "\n";
    if (file && platform::WriteToFile(file, header.data(), header.size()) == header.size() &&
        platform::SyncFile(file) && SyncBegun(madeBackup))
      return true;
    reason = "cannot write the install journal " + path + ": " + SystemReason();
    if (file) std::fclose(file);
    file = nullptr;
    platform::RemoveFile(setup.At(path).c_str());
    platform::RemoveEmptyFolder(setup.At(folder).c_str());
  }
  if (madeBackup) platform::RemoveEmptyFolder(backup.c_str());
  attempt = 0;
  return Fail(reason);
}

void ChangeJournal::Close() {
  if (file) std::fclose(file);
  file = nullptr;
}

bool ChangeJournal::Finish() {
  // Every record first, then the names they describe, and only then "done":
  // a journal that says so on the disk stands over files that are there.
  if (!SyncJournal() || !SyncChangedFolders() || Stopped()) return false;
  JournalRecord done;
  done.op = JournalOp::kDone;
  if (!Append(done, true)) return false;
  Close();
  return true;
}

bool ChangeJournal::MakeFolder(const std::string& folder) {
  if (Stopped()) return false;
  JournalRecord record;
  record.op = JournalOp::kFolder;
  record.path = folder;
  if (!Append(record, false)) return false;
  errno = 0;
  if (!platform::MakeDirectory(setup.At(folder).c_str()))
    return Fail("cannot create the folder " + folder + ": " + SystemReason());
  changedFolders.Note(folder);
  return true;
}

bool ChangeJournal::MakeFoldersFor(const char* path) {
  for (const char* slash = std::strchr(path, '\\'); slash; slash = std::strchr(slash + 1, '\\')) {
    std::string folder(path, static_cast<std::size_t>(slash - path));
    if (folder.empty()) continue;
    const std::string there = setup.At(folder);
    if (platform::IsDirectory(there.c_str())) continue;
    if (platform::PathExists(there.c_str())) return Fail("a file stands where the folder " + folder + " goes");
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
  const std::string source = setup.At(from), target = setup.At(to);
  bool moved = kind == JournalOp::kKeep ? MoveFileWithRetry(source.c_str(), target.c_str())
                                        : platform::RenameNoReplace(source.c_str(), target.c_str());
  if (!moved) return Fail(std::string("cannot rename ") + from + " to " + to + ": " + SystemReason());
  // On the disk at once, where it went first: a name the move freed is taken
  // next by a new file or folder, whose record would otherwise stand over
  // the player's own after a power cut.
  errno = 0;
  const std::string there = FolderOf(to), here = FolderOf(from);
  if (!platform::SyncFolder(setup.At(there).c_str()) ||
      (here != there && !platform::SyncFolder(setup.At(here).c_str())))
    return Fail(std::string("cannot put the move of ") + from + " on the disk: " + SystemReason());
  return true;
}

bool ChangeJournal::KeepInBackup(const char* path) {
  std::string to = AttemptFolder(setup, attempt) + "\\" + std::to_string(++keptCount);
  return Move(JournalOp::kKeep, path, to.c_str());
}

// Makes room for a new file at `name`: its folders, and an existing file
// moved into the backup.
bool ChangeJournal::ClearTarget(const char* name) {
  if (!MakeFoldersFor(name)) return false;
  const std::string there = setup.At(name);
  if (!platform::PathExists(there.c_str())) return true;
  if (platform::IsDirectory(there.c_str()))
    return Fail(std::string("a folder stands where the file ") + name + " goes");
  return KeepInBackup(name);
}

bool ChangeJournal::StageFile(const char* name, std::string* temp) {
  if (!ClearTarget(name)) return false;
  *temp = FreeTempName(setup, name);
  if (temp->empty()) return Fail(std::string("no free temporary name next to ") + name);
  if (Stopped()) return false;
  JournalRecord record;
  record.op = JournalOp::kStage;
  record.path = name;
  record.other = *temp;
  return Append(record, false);
}

bool ChangeJournal::CompleteFile(const std::string& temp, const char* name) {
  if (Stopped()) return false;
  uint64_t size = 0;
  uint32_t crc = 0;
  errno = 0;
  if (!SyncWritten(setup.At(temp))) return Fail("cannot write " + temp + ": " + SystemReason());
  if (!FileContentCrc(setup.At(temp), &size, &crc)) return Fail("cannot read back " + temp + ": " + SystemReason());
  // Once renamed the file is the install's only by this record: it must
  // survive a power cut that the rename survives.
  if (!Append(WrittenFile(name, temp, size, crc), true)) return false;
  return RenameIntoPlace(temp, name);
}

bool ChangeJournal::RenameIntoPlace(const std::string& temp, const char* name) {
  if (Stopped()) return false;
  errno = 0;
  if (!platform::RenameNoReplace(setup.At(temp).c_str(), setup.At(name).c_str()))
    return Fail("cannot rename " + temp + " to " + name + ": " + SystemReason());
  changedFolders.Note(name);
  return true;
}

bool ChangeJournal::WriteFile(const char* name, const unsigned char* data, uint32_t length) {
  if (!ClearTarget(name)) return false;
  std::string temp = FreeTempName(setup, name);
  if (temp.empty()) return Fail(std::string("no free temporary name next to ") + name);
  if (Stopped()) return false;
  if (!Append(WrittenFile(name, temp, length, ContentCrc(data, length)), false)) return false;
  errno = 0;
  if (!WriteWhole(setup.At(temp), data, length))
    return Fail(std::string("cannot write ") + name + ": " + SystemReason());
  return RenameIntoPlace(temp, name);
}

bool ChangeJournal::RecordRegistryValue() {
  if (Stopped()) return false;
  char old[kRegistryValueRoom] = {};
  JournalRecord record;
  record.op = JournalOp::kRegistry;
  record.path = setup.registryKey;
  record.other = setup.registryValue;
  record.hadValue = platform::RegistryReadString(record.path.c_str(), record.other.c_str(), old, sizeof old - 1);
  if (record.hadValue) record.value = old;
  return Append(record, true);
}

bool ChangeJournal::RecordRegistryKey(bool* existed) {
  if (Stopped()) return false;
  if (setup.entryKey.empty()) return Fail("no registry key to fill");
  JournalRecord record;
  record.op = JournalOp::kRegistryKey;
  record.path = setup.entryKey;
  record.hadValue = *existed = platform::RegistryKeyExists(record.path.c_str());
  return Append(record, true);
}

bool ChangeJournal::RecordRegistryEntryValue(const char* name) {
  if (Stopped()) return false;
  char old[kEntryValueRoom] = {};
  JournalRecord record;
  record.op = JournalOp::kRegistryEntryValue;
  record.path = setup.entryKey;
  record.other = name;
  const platform::RegistryFound found = platform::RegistryReadValue(record.path.c_str(), name, old, sizeof old);
  if (found == platform::RegistryFound::kOther)
    return Fail(std::string("the registry value ") + name + " holds what could not be put back");
  record.hadValue = found != platform::RegistryFound::kAbsent;
  record.isNumber = found == platform::RegistryFound::kNumber;
  if (record.hadValue) record.value = old;
  return Append(record, true);
}

bool ChangeJournal::WriteProgramCopy(const unsigned char* data, uint32_t length) {
  if (setup.programCopy.empty() || attempt == 0) return Fail("no copy of the program to keep");
  return WriteFile(ProgramCopyPath(setup, attempt).c_str(), data, length);
}
