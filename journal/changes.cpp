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
  if (!platform::PathExists(setup.Name(first))) return first;
  for (char digit = '2'; digit <= '9'; ++digit) {
    std::string next = first + digit;
    if (!platform::PathExists(setup.Name(next))) return next;
  }
  return "";
}

// The whole file, synced: its bytes are on the disk before it gets its name.
bool WriteWhole(const platform::FileName& path, const unsigned char* data, uint32_t length) {
  std::FILE* out = platform::CreateNewFile(path, "wb");
  if (!out) return false;
  bool written = (length == 0 || platform::WriteToFile(out, data, length) == length) && platform::SyncFile(out);
  int savedErrno = errno;
  bool closed = std::fclose(out) == 0;
  if (!written) errno = savedErrno;
  return written && closed;
}

// A file someone else wrote and closed, synced.
bool SyncWritten(const platform::FileName& path) {
  std::FILE* file = platform::OpenFile(path, "r+b");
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

// Called right after the failed call, so errno is still its own.
bool ChangeJournal::Fail(const std::string& why) {
  failureError = errno;
  failure = why;
  return false;
}

bool ChangeJournal::Stopped() {
  if (!platform::StopRequested()) return false;
  failure = "stopped by a signal";
  failureError = 0;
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
  return platform::SyncFolder(setup.Name(AttemptFolder(setup, attempt))) &&
         platform::SyncFolder(setup.Name(setup.backupFolder)) &&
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
    if (!platform::SyncFolder(setup.Name(folder)))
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
  const platform::FileName backup = setup.Name(setup.backupFolder);
  bool madeBackup = false;
  if (!platform::PathExists(backup)) {
    if (!platform::MakeDirectory(backup))
      return Fail("cannot create the backup folder " + setup.backupFolder + ": " + SystemReason());
    madeBackup = true;
  } else if (!platform::IsDirectory(backup)) {
    return Fail("a file named " + setup.backupFolder + " stands where the backup folder goes");
  }
  std::vector<int> attempts = ListAttempts(setup);
  attempt = attempts.empty() ? 1 : attempts.back() + 1;
  std::string folder = AttemptFolder(setup, attempt);
  std::string reason;
  int cause = 0;  // the failed call's errno: the clean-up must not replace it
  if (attempt > kMaxAttempts) {
    reason = "the backup folder " + setup.backupFolder + " holds too many attempts";
  } else if (!platform::MakeDirectory(setup.Name(folder))) {
    cause = errno;
    reason = "cannot create " + folder + ": " + SystemReason();
  } else {
    std::string path = JournalPath(setup, attempt);
    file = platform::OpenFile(setup.Name(path), "wb");
    std::string header = std::string(kJournalHeader) + "\n";
    if (file && platform::WriteToFile(file, header.data(), header.size()) == header.size() &&
        platform::SyncFile(file) && SyncBegun(madeBackup))
      return true;
    cause = errno;
    reason = "cannot write the install journal " + path + ": " + SystemReason();
    if (file) std::fclose(file);
    file = nullptr;
    platform::RemoveFile(setup.Name(path));
    platform::RemoveEmptyFolder(setup.Name(folder));
  }
  if (madeBackup) platform::RemoveEmptyFolder(backup);
  attempt = 0;
  errno = cause;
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
  if (!platform::MakeDirectory(setup.Name(folder)))
    return Fail("cannot create the folder " + folder + ": " + SystemReason());
  changedFolders.Note(folder);
  return true;
}

bool ChangeJournal::MakeFoldersFor(const char* path) {
  for (const char* slash = std::strchr(path, '\\'); slash; slash = std::strchr(slash + 1, '\\')) {
    std::string folder(path, static_cast<std::size_t>(slash - path));
    if (folder.empty()) continue;
    switch (platform::KindOf(setup.Name(folder))) {
      case platform::NameKind::kFolder:
        continue;
      case platform::NameKind::kLink:
        return Fail("a symbolic link stands where the folder " + folder +
                    " goes, and the install does not follow links");
      case platform::NameKind::kFile:
        return Fail("a file stands where the folder " + folder + " goes");
      case platform::NameKind::kNone:
        if (!MakeFolder(folder)) return false;
    }
  }
  return true;
}

// A name the install moves may be a link (the link moves, its target stays
// where it is), but none may stand on the way to it.
bool ChangeJournal::WayClear(const char* path) {
  std::string link;
  if (platform::KindOf(setup.Name(path), &link) != platform::NameKind::kLink || link == path) return true;
  return Fail(std::string(path) + " lies behind the symbolic link " + link + ", and the install does not follow links");
}

bool ChangeJournal::Move(JournalOp kind, const char* from, const char* to) {
  if (Stopped() || !WayClear(from) || !WayClear(to)) return false;
  JournalRecord record;
  record.op = kind;
  record.path = from;
  record.other = to;
  // A move takes the player's own data somewhere else: its record must
  // survive a power cut too.
  if (!Append(record, true)) return false;
  errno = 0;
  const platform::FileName source = setup.Name(from), target = setup.Name(to);
  bool moved = kind == JournalOp::kKeep ? MoveFileWithRetry(source, target) : platform::RenameNoReplace(source, target);
  if (!moved) return Fail(std::string("cannot rename ") + from + " to " + to + ": " + SystemReason());
  // On the disk at once, where it went first: a name the move freed is taken
  // next by a new file or folder, whose record would otherwise stand over
  // the player's own after a power cut.
  errno = 0;
  const std::string there = FolderOf(to), here = FolderOf(from);
  if (!platform::SyncFolder(setup.Name(there)) || (here != there && !platform::SyncFolder(setup.Name(here))))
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
  // A link of the player's at the name goes into the backup as it is.
  const platform::NameKind kind = platform::KindOf(setup.Name(name));
  if (kind == platform::NameKind::kNone) return true;
  if (kind == platform::NameKind::kFolder) return Fail(std::string("a folder stands where the file ") + name + " goes");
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
  if (!SyncWritten(setup.Name(temp))) return Fail("cannot write " + temp + ": " + SystemReason());
  if (!FileContentCrc(setup.Name(temp), &size, &crc)) return Fail("cannot read back " + temp + ": " + SystemReason());
  // Once renamed the file is the install's only by this record: it must
  // survive a power cut that the rename survives.
  if (!Append(WrittenFile(name, temp, size, crc), true)) return false;
  return RenameIntoPlace(temp, name);
}

bool ChangeJournal::RenameIntoPlace(const std::string& temp, const char* name) {
  if (Stopped()) return false;
  errno = 0;
  if (!platform::RenameNoReplace(setup.Name(temp), setup.Name(name)))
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
  if (!WriteWhole(setup.Name(temp), data, length))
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
