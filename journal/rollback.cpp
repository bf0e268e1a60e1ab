#include "journal/rollback.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/delete_file.h"
#include "journal/backup_folder.h"
#include "journal/changed_folders.h"
#include "platform/platform.h"

namespace {

// The words for the errno a failed call left, taken at once after it.
std::string Reason(int error) { return platform::ErrorText(error); }

// Whether the file holds exactly `size` bytes with that CRC-32.
bool FileHolds(const platform::FileName& path, uint64_t size, uint32_t crc) {
  uint64_t found = 0;
  uint32_t content = 0;
  return FileContentCrc(path, &found, &content) && found == size && content == crc;
}

// Every path below is a record's, relative to the folder; `At` gives the
// system its place.
class Undo {
 public:
  Undo(const JournalSetup& setup, UndoOutcome* outcome) : setup(setup), out(outcome) {}

  void Record(const JournalRecord& record) {
    switch (record.op) {
      case JournalOp::kStage:
        RemoveTemp(record);
        break;
      case JournalOp::kFile:
        RemoveWritten(record);
        break;
      case JournalOp::kFolder:
        RemoveFolder(record.path);
        break;
      case JournalOp::kAside:
      case JournalOp::kRetire:
      case JournalOp::kKeep:
        PutBack(record.path, record.other);
        break;
      case JournalOp::kRegistry:
        RestoreRegistry(record);
        break;
      case JournalOp::kRegistryKey:
        RemoveCreatedKey(record);
        break;
      case JournalOp::kRegistryEntryValue:
        RestoreEntryValue(record);
        break;
      case JournalOp::kDone:
      case JournalOp::kUndone:
        break;
    }
  }

  // Whether the last step changed any name.
  bool Changed() const { return !touched.Empty(); }

  // Puts the names the last step changed on the disk, in the order it
  // changed them: where a file went before where it came from. A folder the
  // step removed goes with the folder that held it.
  void MakeDurable() {
    for (const std::string& folder : touched.List()) {
      const platform::FileName there = setup.Name(folder);
      if (!platform::IsDirectory(there)) continue;
      errno = 0;
      if (!platform::SyncFolder(there)) {
        const int error = errno;
        Left("the changes in " + (folder.empty() ? std::string("the game folder") : folder) +
             " could not be put on the disk (" + Reason(error) + ")");
      }
    }
    touched.Clear();
  }

 private:
  void Touch(const std::string& path) { touched.Note(path); }

  void Left(const std::string& what) {
    out->complete = false;
    out->left.push_back(what);
  }

  // Moves `path` into the kept folder under the same relative path.
  bool Keep(const std::string& path) {
    if (out->keptFolder.empty()) {
      std::string folder = FreeTimeSuffixedName(setup, setup.keptBase.c_str());
      if (folder.empty()) {
        Left(path + " is in the way and could not be moved aside: no free name for a folder to keep it in");
        return false;
      }
      if (!platform::MakeDirectory(setup.Name(folder))) {
        const int error = errno;
        Left(path + " is in the way and could not be moved aside: no folder for it (" + Reason(error) + ")");
        return false;
      }
      out->keptFolder = folder;
      Touch(folder);
    }
    std::string target = out->keptFolder + "\\" + path;
    for (std::size_t at = target.find('\\', out->keptFolder.size() + 1); at != std::string::npos;
         at = target.find('\\', at + 1)) {
      const std::string folder = target.substr(0, at);
      if (!platform::PathExists(setup.Name(folder)) && platform::MakeDirectory(setup.Name(folder))) Touch(folder);
    }
    if (!platform::RenameNoReplace(setup.Name(path), setup.Name(target))) {
      const int error = errno;
      Left(path + " is in the way and could not be moved to " + target + " (" + Reason(error) + ")");
      return false;
    }
    Touch(target);
    Touch(path);
    out->kept.push_back(path);
    return true;
  }

  // A link where the record expects a file or a folder, or on the way to
  // one, is moved aside as it is: never followed, never deleted. True when
  // there was one.
  bool KeepLink(const std::string& path) {
    std::string link;
    if (platform::KindOf(setup.Name(path), &link) != platform::NameKind::kLink) return false;
    Keep(link);
    return true;
  }

  // Moves a link on the way to `path` aside; with `remake`, the folders it
  // stood for are made again, empty, so that what was there before can come
  // back. False when the link stays.
  bool ClearWay(const std::string& path, bool remake) {
    std::string link;
    if (platform::KindOf(setup.Name(path), &link) != platform::NameKind::kLink || link == path) return true;
    if (!Keep(link)) return false;
    for (std::size_t at = path.find('\\', link.size()); remake && at != std::string::npos;
         at = path.find('\\', at + 1)) {
      const std::string folder = path.substr(0, at);
      if (platform::PathExists(setup.Name(folder))) continue;
      if (!platform::MakeDirectory(setup.Name(folder))) {
        const int error = errno;
        Left("the folder " + folder + " could not be made again (" + Reason(error) + ")");
        return false;
      }
      Touch(folder);
    }
    return true;
  }

  // The temporary name was free when the record was written: whatever is
  // there now came from the install. Its file is not looked at: a staged
  // file reaches its name only after its own "file" record.
  void RemoveTemp(const JournalRecord& record) {
    const platform::FileName temp = setup.Name(record.other);
    if (KeepLink(record.other) || !platform::PathExists(temp)) return;
    if (DeleteFileWithRetry(temp)) {
      Touch(record.other);
    } else {
      const int error = errno;
      Left("the temporary file " + record.other + " could not be deleted (" + Reason(error) + ")");
    }
  }

  void RemoveWritten(const JournalRecord& record) {
    RemoveTemp(record);
    // The file's name was free too; what is there now is the install's only
    // while it holds what the record says (an older journal's record without
    // a size is trusted, as it always was).
    const std::string& path = record.path;
    const platform::FileName there = setup.Name(path);
    if (KeepLink(path) || !platform::PathExists(there)) return;
    if (platform::IsDirectory(there) || (record.sizeKnown && !FileHolds(there, record.size, record.crc))) {
      Keep(path);
      return;
    }
    // The copy of the program may be the one running this undo.
    const bool removed = setup.IsProgramCopy(path.c_str()) ? platform::RemoveProgramFile(there.Whole().c_str())
                                                           : DeleteFileWithRetry(there);
    if (removed) {
      Touch(path);
    } else {
      const int error = errno;
      Left(path + " could not be deleted (" + Reason(error) + ")");
    }
  }

  void RemoveFolder(const std::string& folder) {
    const platform::FileName there = setup.Name(folder);
    if (KeepLink(folder) || !platform::PathExists(there)) return;
    if (!platform::IsDirectory(there)) {
      Keep(folder);
      return;
    }
    if (platform::RemoveEmptyFolder(there)) {
      Touch(folder);
      return;
    }
    // What is left inside was not written by the install: keep it.
    std::vector<std::string> inside;
    platform::DirEntry entry;
    if (platform::DirSearch* search = platform::FindFirstEntry(there, &entry)) {
      do {
        if (std::strcmp(entry.name, ".") != 0 && std::strcmp(entry.name, "..") != 0)
          inside.push_back(folder + "\\" + entry.name);
      } while (platform::FindNextEntry(search, &entry));
      platform::FindClose(search);
    }
    for (const std::string& item : inside) Keep(item);
    if (platform::RemoveEmptyFolder(there)) {
      Touch(folder);
    } else {
      const int error = errno;
      Left("the folder " + folder + " could not be removed (" + Reason(error) + ")");
    }
  }

  void PutBack(const std::string& original, const std::string& moved) {
    const platform::FileName from = setup.Name(moved), to = setup.Name(original);
    if (!ClearWay(moved, false) || !ClearWay(original, true)) return;
    bool movedThere = platform::PathExists(from);
    bool originalThere = platform::PathExists(to);
    if (!movedThere) {
      // Already back, or never moved: the record precedes the rename.
      if (!originalThere) Left(original + " is missing, and so is " + moved + " where it was moved");
      return;
    }
    if (originalThere && !Keep(original)) {
      Left(original + " could not be put back: it is still at " + moved);
      return;
    }
    bool back = platform::IsDirectory(from) ? platform::RenameNoReplace(from, to) : MoveFileWithRetry(from, to);
    if (!back) {
      const int error = errno;
      Left(original + " could not be put back: it is still at " + moved + " (" + Reason(error) + ")");
      return;
    }
    Touch(original);
    Touch(moved);
  }

  void RestoreRegistry(const JournalRecord& record) {
    bool restored = record.hadValue
                        ? platform::RegistryWriteString(record.path.c_str(), record.other.c_str(), record.value.c_str(),
                                                        static_cast<uint32_t>(record.value.size() + 1))
                        : platform::RegistryDeleteValue(record.path.c_str(), record.other.c_str());
    if (restored) return;
    out->notes.push_back("the registry value " + record.other + " could not be put back" +
                         (record.hadValue ? " to \"" + record.value + "\"" : " (it was not set before)"));
  }

  // A key the install created goes with whatever values it holds; one that
  // existed has its values put back by their own records.
  void RemoveCreatedKey(const JournalRecord& record) {
    if (record.hadValue || platform::RegistryDeleteKey(record.path.c_str())) return;
    out->notes.push_back("the registry key " + record.path + " could not be removed");
  }

  void RestoreEntryValue(const JournalRecord& record) {
    const char* key = record.path.c_str();
    const char* name = record.other.c_str();
    bool restored = false;
    if (!record.hadValue)
      restored = platform::RegistryDeleteValue(key, name);
    else if (record.isNumber)
      restored = platform::RegistryWriteNumber(key, name, static_cast<uint32_t>(std::stoul(record.value)));
    else
      restored = platform::RegistryWriteString(key, name, record.value.c_str(),
                                               static_cast<uint32_t>(record.value.size() + 1));
    if (restored) return;
    out->notes.push_back("the registry value " + record.other + " of " + record.path + " could not be put back" +
                         (record.hadValue ? " to \"" + record.value + "\"" : " (it was not set before)"));
  }

  const JournalSetup& setup;
  UndoOutcome* out;
  ChangedFolders touched;  // by the current step
};

// The attempt's undo log: which records an earlier run of the undo finished.
class UndoLog {
 public:
  // False, with `error` set, when the log is damaged.
  bool Open(const JournalSetup& setup, int attempt, std::size_t recordCount, std::string* error) {
    path = UndoLogPath(setup, attempt);
    const platform::FileName there = setup.Name(path);
    done.assign(recordCount, false);
    ParsedJournal parsed;
    if (platform::PathExists(there)) {
      std::string bytes, why;
      if (!ReadJournalFile(there, &bytes, &why) ||
          !ParseJournal(bytes.data(), bytes.size(), JournalKind::kUndoLog, setup, &parsed, &why)) {
        *error = "the undo log " + path + " is damaged: " + why;
        return false;
      }
      for (const JournalRecord& record : parsed.records) {
        if (record.size >= recordCount) {
          *error = "the undo log " + path + " names a record the journal does not have";
          return false;
        }
        done[record.size] = true;
      }
    }
    // A torn last line is written anew with the rest; otherwise the log grows.
    const bool anew = parsed.torn || parsed.records.empty();
    file = platform::OpenFile(there, anew ? "wb" : "ab");
    if (file && anew) {
      std::string text = std::string(kUndoLogHeader) + "\n";
      for (const JournalRecord& record : parsed.records) text += FormatJournalRecord(record);
      Write(text);
      // The undo has begun, on the disk too, before any step of it is there.
      Sync();
      platform::SyncFolder(setup.Name(AttemptFolder(setup, attempt)));
    }
    return true;
  }

  bool Done(std::size_t index) const { return done[index]; }

  // Notes a record as undone. A log that cannot be written (a full disk)
  // only costs the next run the check of each step again.
  void Note(std::size_t index) {
    JournalRecord record;
    record.op = JournalOp::kUndone;
    record.size = index;
    Write(FormatJournalRecord(record));
  }

  // The notes so far on the disk: before the next step's changes are, so
  // that a step whose change a power cut keeps is never undone again.
  void Sync() {
    if (file && unsynced && !platform::SyncFile(file)) {
      std::fclose(file);
      file = nullptr;
    }
    unsynced = false;
  }

  ~UndoLog() {
    if (file) std::fclose(file);
  }

 private:
  void Write(const std::string& text) {
    if (file && (platform::WriteToFile(file, text.data(), text.size()) != text.size() || std::fflush(file) != 0)) {
      std::fclose(file);
      file = nullptr;
    }
    unsynced = true;
  }

  std::string path;
  std::vector<bool> done;
  std::FILE* file = nullptr;
  bool unsynced = false;
};

}  // namespace

void UndoAttempt(const JournalSetup& setup, int attempt, const std::vector<JournalRecord>& records,
                 UndoOutcome* outcome, const UndoProgress& progress) {
  UndoLog log;
  std::string error;
  if (!log.Open(setup, attempt, records.size(), &error)) {
    outcome->complete = false;
    outcome->left.push_back(error);
    return;
  }
  Undo undo(setup, outcome);
  std::size_t total = records.size();
  for (std::size_t i = total; i-- > 0;) {
    if (!log.Done(i)) {
      std::size_t problems = outcome->left.size();
      undo.Record(records[i]);
      if (undo.Changed()) {
        log.Sync();
        undo.MakeDurable();
      }
      if (outcome->left.size() == problems) log.Note(i);
    }
    if (progress) progress(static_cast<float>(total - i) / static_cast<float>(total));
  }
  log.Sync();
}

namespace {
void NoteLeftover(UndoOutcome* outcome, const std::string& path, int error) {
  outcome->leftovers.push_back(path + " (" + Reason(error) + ")");
}
}  // namespace

bool RemoveEmptyBackupFolder(const JournalSetup& setup, UndoOutcome* outcome) {
  const platform::FileName backup = setup.Name(setup.backupFolder);
  if (!platform::IsDirectory(backup) || !ListAttempts(setup).empty()) return true;
  if (platform::RemoveEmptyFolder(backup)) return true;
  NoteLeftover(outcome, setup.backupFolder, errno);
  return false;
}

// The journal goes before its undo log: a folder where only the log is left
// is an undo to finish, never an install to undo again. Each removal is put
// on the disk through the folder that held what was removed.
void RemoveAttempt(const JournalSetup& setup, int attempt, UndoOutcome* outcome) {
  const platform::FileName journal = setup.Name(JournalPath(setup, attempt));
  if (platform::PathExists(journal) && !platform::RemoveFile(journal)) {
    NoteLeftover(outcome, JournalPath(setup, attempt), errno);
    return;  // the undo log stays with it, so the next run does not undo it again
  }
  const platform::FileName log = setup.Name(UndoLogPath(setup, attempt));
  if (platform::PathExists(log)) platform::RemoveFile(log);
  const std::string folder = AttemptFolder(setup, attempt);
  if (!platform::RemoveEmptyFolder(setup.Name(folder))) {
    const int error = errno;
    platform::SyncFolder(setup.Name(folder));
    if (platform::PathExists(setup.Name(folder))) NoteLeftover(outcome, folder, error);
    return;
  }
  RemoveEmptyBackupFolder(setup, outcome);
  const platform::FileName backup = setup.Name(setup.backupFolder);
  platform::SyncFolder(platform::IsDirectory(backup) ? backup : setup.root.c_str());
}

bool LoadJournal(const JournalSetup& setup, int attempt, StoredJournal* journal, std::string* error) {
  *journal = StoredJournal{};
  journal->attempt = attempt;
  std::string path = JournalPath(setup, attempt);
  journal->undoStarted = platform::PathExists(setup.Name(UndoLogPath(setup, attempt)));
  if (!platform::PathExists(setup.Name(path))) return true;
  journal->present = true;
  std::string bytes;
  std::string why;
  if (!ReadJournalFile(setup.Name(path), &bytes, &why) ||
      !ParseJournal(bytes.data(), bytes.size(), JournalKind::kJournal, setup, &journal->parsed, &why)) {
    *error = "the install journal " + path + " is damaged: " + why;
    return false;
  }
  return true;
}

namespace {

// The names in a folder below the root that are links.
std::vector<std::string> LinksIn(const JournalSetup& setup, const std::string& folder) {
  std::vector<std::string> links;
  platform::DirEntry entry;
  platform::DirSearch* search = platform::FindFirstEntry(setup.Name(folder), &entry);
  if (!search) return links;
  do {
    if (entry.isLink) links.push_back(folder + "\\" + entry.name);
  } while (platform::FindNextEntry(search, &entry));
  platform::FindClose(search);
  return links;
}

bool BackupDamaged(const std::string& link, std::string* error) {
  *error = "the backup folder is damaged: " + link + " is a symbolic link, and no install puts one there";
  return false;
}

}  // namespace

bool BackupFolderSound(const JournalSetup& setup, std::string* error) {
  if (platform::KindOf(setup.Name(setup.backupFolder)) == platform::NameKind::kLink)
    return BackupDamaged(setup.backupFolder, error);
  const std::vector<std::string> top = LinksIn(setup, setup.backupFolder);
  if (!top.empty()) return BackupDamaged(top.front(), error);
  for (int attempt : ListAttempts(setup)) {
    const std::vector<std::string> links = LinksIn(setup, AttemptFolder(setup, attempt));
    if (links.empty()) continue;
    StoredJournal journal;
    if (!LoadJournal(setup, attempt, &journal, error)) return false;
    for (const std::string& link : links) {
      bool moved = false;
      for (const JournalRecord& record : journal.parsed.records)
        moved = moved || (record.op == JournalOp::kKeep && SameNameAnyCase(record.other, link.c_str()));
      if (!moved) return BackupDamaged(link, error);
    }
  }
  return true;
}

bool RecoverUnfinishedAttempts(const FolderLock& lock, const JournalSetup& setup, int* undone, UndoOutcome* outcome,
                               std::string* error) {
  *undone = 0;
  if (!lock.Guards(setup.root)) {
    *error = lock.Held() ? "the lock held is another folder's" : lock.Failure();
    return false;
  }
  if (!BackupFolderSound(setup, error)) return false;
  std::vector<int> attempts = ListAttempts(setup);
  for (std::size_t i = attempts.size(); i-- > 0;) {
    StoredJournal journal;
    if (!LoadJournal(setup, attempts[i], &journal, error)) return false;
    if (journal.parsed.finished && !journal.undoStarted) continue;
    const std::string folder = AttemptFolder(setup, attempts[i]);
    // Without a journal (made before it, or removed at the end of an undo)
    // there is nothing to undo.
    if (journal.present) UndoAttempt(setup, attempts[i], journal.parsed.records, outcome, nullptr);
    if (!outcome->complete) {
      *error = "an earlier install (" + folder + ") could not be undone completely";
      return false;
    }
    RemoveAttempt(setup, attempts[i], outcome);
    // A folder that still holds something has no journal to say what.
    if (!journal.present && platform::PathExists(setup.Name(folder))) {
      *error = folder + " holds files but no journal";
      return false;
    }
    if (journal.present) ++*undone;
  }
  return true;
}
