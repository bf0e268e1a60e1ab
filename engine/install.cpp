#include "engine/install.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "engine/backup_size.h"
#include "engine/game_folder.h"
#include "engine/in_place.h"
#include "engine/install_checks.h"
#include "engine/markers.h"
#include "engine/migrate.h"
#include "engine/pack_threads.h"
#include "engine/uninstall_entry.h"
#include "files/file_list.h"
#include "journal/backup_folder.h"
#include "pack/names.h"
#include "payload/entry_names.h"
#include "payload/payload_plan.h"
#include "platform/platform.h"

const char kInstallingText[] = "Installing. Please wait.";

InstallSession::InstallSession(const char* given, const Payload& bytes)
    : payload(bytes), journal(GameJournalSetup(AbsoluteGameFolder(given, &folder, &folderFault) ? folder : "")) {}

namespace {

// The first cause found is the one the front ends name.
void NoteCause(InstallReport& r, FailureCause cause) {
  if (r.cause == FailureCause::kNone) r.cause = cause;
}

// What a failed write's error number says of the cause.
void NoteWriteError(InstallReport& r, int error) {
  FailureCause cause = FailureCause::kCannotWrite;
  if (error == ENOSPC) cause = FailureCause::kNoSpace;
#ifdef EDQUOT
  if (error == EDQUOT) cause = FailureCause::kNoSpace;
#endif
  if (error == ENAMETOOLONG) cause = FailureCause::kPathTooLong;
  NoteCause(r, cause);
}

void FailWrite(InstallReport& r) {
  r.InstallFailed = true;
  r.WriteFailed = true;
}

// A journaled step that failed: a stop signal is not a write error.
void FailStep(InstallSession& s) {
  if (s.report.reason.empty()) s.report.reason = s.journal.Failure();
  if (platform::StopRequested()) {
    s.report.InstallFailed = true;
    NoteCause(s.report, FailureCause::kInterrupted);
  } else {
    FailWrite(s.report);
    NoteWriteError(s.report, s.journal.FailureError());
  }
}

void Refuse(InstallReport& r, const std::string& reason, FailureCause cause) {
  r.reason = reason;
  r.InstallFailed = true;
  NoteCause(r, cause);
}

// The front end's yes to the first change; a no refuses with nothing changed.
bool MayChange(InstallSession& s) {
  if (!s.mayChange || s.mayChange()) return true;
  Refuse(s.report, "refused before the first change.", FailureCause::kOther);
  return false;
}

// An earlier attempt that was killed or lost power is undone before anything
// else happens.
bool RecoverEarlierAttempts(InstallSession& s, const FolderLock& lock) {
  std::string error;
  bool recovered = RecoverUnfinishedAttempts(lock, s.journal.Setup(), &s.report.recovered, &s.report.undo, &error);
  if (!recovered) Refuse(s.report, error + ".", FailureCause::kEarlierAttempt);
  return recovered;
}

// An existing pack must open for appending (which leaves it unchanged); a
// missing one is not created here, the journal shows soon enough whether
// the folder takes new files. A failure with no error number means the
// library ran out of streams, not that the file is unwritable. `error` is
// the system's reason for a refusal.
bool PackFileWritable(const InstallSession& s, int* error) {
  // A link at the name is moved aside as it is, never opened.
  const platform::FileName pack = s.journal.Setup().Name(kPackName);
  const platform::NameKind kind = platform::KindOf(pack);
  if (kind == platform::NameKind::kNone || kind == platform::NameKind::kLink) return true;
  errno = 0;
  std::FILE* file = platform::OpenFile(pack, "ab");
  *error = errno;
  if (file) {
    std::fclose(file);
    return true;
  }
  return errno == 0;
}

// Moves the loose meshes below data\bindata into the backup, but for one
// the payload puts there as it is; false when one stays.
bool KeepLooseMeshes(InstallSession& s, const InPlace& inPlace) {
  const std::string bindata = "data\\bindata\\";
  FileList files;
  files.CollectFiles(s.journal.Setup().At(bindata).c_str(), nullptr, false);
  for (uint32_t i = 0; i < files.GetFileCount(); ++i) {
    const std::string relative = bindata + files.GetFile(i);
    if (IsLooseMesh(relative.c_str()) && !inPlace.disk.count(relative) && !s.journal.KeepInBackup(relative.c_str()))
      return false;
  }
  return true;
}

// Why the pack could not be written, when a write to it failed (a full disk).
void NotePackWriteError(InstallSession& s) {
  const int error = s.pack.WriteError();
  if (error && s.report.reason.empty())
    s.report.reason = std::string("cannot write ") + kPackName + ": " + platform::ErrorText(error);
  if (error) NoteWriteError(s.report, error);
}

// Whether the extraction wrote the whole payload.
void JudgeExtraction(InstallSession& s) {
  const ExtractOutcome& e = s.report.extraction;
  if (e.writeFailed) NotePackWriteError(s);
  if (e.writeFailed) FailStep(s);
  if (e.errorCode != kAceOk || !e.archiveFound || e.fault) {
    s.report.InstallFailed = true;
    NoteCause(s.report, FailureCause::kDamagedPayload);
  }
}

void FinishPack(InstallSession& s) {
  try {
    s.pack.Finish();
  } catch (const PackFatalError&) {
    NotePackWriteError(s);
    FailWrite(s.report);
    s.pack.Finish();  // after a fatal error it only closes the file
  } catch (const std::exception&) {
    s.report.InstallFailed = true;
    NoteCause(s.report, FailureCause::kOther);
    s.pack.Finish();  // the writer is failed as after the fatal error
  }
}

// The payload is whole and what it needs fits, checked before the first
// change; `inPlace` is what the folder holds of it already.
bool PayloadFits(InstallSession& s, InPlace* inPlace) {
  InstallReport& r = s.report;
  if (!s.payload.data) {  // nothing embedded: no checksum to fail
    Refuse(r, "this program carries no payload.", FailureCause::kDamagedPayload);
    return false;
  }
  if (s.payload.size > kMaxPayloadSize) {
    // Not even worth its checksum: the archive reader could not walk it.
    r.extraction.fault = kPayloadTooLargeFault;
    r.InstallFailed = true;
    NoteCause(r, FailureCause::kDamagedPayload);
    return false;
  }
  if (!PayloadIntact(s.payload)) {
    r.ChecksumFailed = true;
    r.InstallFailed = true;
    NoteCause(r, FailureCause::kDamagedPayload);
    return false;
  }
  const JournalSetup& setup = s.journal.Setup();
  PayloadPlan plan;
  const auto reserved = [&setup](const char* name) { return setup.Reserved(name); };
  if (!PlanPayload(s.payload.data, s.payload.size, reserved, &plan, kPackName)) {
    r.extraction.fault = plan.fault;
    r.InstallFailed = true;
    NoteCause(r, FailureCause::kDamagedPayload);
    return false;
  }
  if (plan.unsafeName) {
    r.extraction.unsafeName = true;
    r.extraction.fault = plan.unsafeFault;
    std::strncpy(r.extraction.failedName, plan.firstUnsafeName.c_str(), sizeof r.extraction.failedName - 1);
    if (!plan.twinOf.empty()) r.reason = CaseTwinNote(plan.twinOf);
    r.InstallFailed = true;
    NoteCause(r, FailureCause::kRefusedName);
    return false;
  }
  std::string reason;
  if (!CheckPathLengths(s.folder.c_str(), plan, setup, &reason)) {
    Refuse(r, reason, FailureCause::kPathTooLong);
    return false;
  }
  FindInPlace(setup, plan, kPackName, inPlace);
  r.neededBytes = RequiredSpace(plan, *inPlace);
  if (!CheckFreeSpace(s.folder.c_str(), plan, *inPlace, &reason, &r.freeBytes)) {
    Refuse(r, reason, FailureCause::kNoSpace);
    r.spaceChecked = true;
    r.WriteFailed = true;
    return false;
  }
  return true;
}

// The window program's entry, before the payload's files: whatever fails
// after it undoes it too. No entry is no failure.
bool ListInProgramsAndFeatures(InstallSession& s) {
  if (s.entryProgram.empty()) return true;
  const EntryResult entry = WriteUninstallEntry(s.journal, s.entryProgram);
  s.report.listed = entry.listed;
  s.report.entryNote = entry.note;
  if (entry.journalFailed) FailStep(s);
  return !entry.journalFailed;
}

// With the folder's pack kept: each add-on entry is compared with it, and
// nothing of the pack is written.
bool ExtractBesideKeptPack(InstallSession& s, ExtractTarget target, KeptPack& pack) {
  target.keptPack = [&pack](const char* name, const unsigned char* data, uint32_t size) {
    return pack.Compare(name, data, size);
  };
  s.report.extraction.packKept = true;
  PayloadExtraction extraction(s.ace, target, &s.report.extraction);
  extraction.Run(s.payload.data, s.payload.size);
  extraction.ShowWrittenProgress();
  JudgeExtraction(s);
  return !s.report.InstallFailed;
}

// Writes the payload's entries: disk files through the journal unless they
// are in place, add-on entries into the pack, staged under its temporary
// name, unless the folder's pack holds them already.
bool ExtractIntoPack(InstallSession& s, InPlace& inPlace) {
  ExtractTarget target;
  target.saveFile = [&s](const char* name, const unsigned char* data, uint32_t size) {
    return s.journal.WriteFile(name, data, size);
  };
  target.inPlace = [&s, &inPlace](const char* name, const unsigned char* data, uint32_t size) {
    return inPlace.disk.count(name) && FileHolds(s.journal.Setup().At(name), data, size);
  };
  target.progress = [&s](float fraction) { SetProgress(s.progress, fraction); };
  // One thread means none of its own, for the decoder as for the pack.
  target.decodeAhead = InstallThreadCount(s.threads) > 1;
  if (inPlace.pack.Kept()) return ExtractBesideKeptPack(s, target, inPlace.pack);

  std::string packTemp;
  if (!s.journal.StageFile(kPackName, &packTemp)) {
    FailStep(s);
    return false;
  }
  target.pack = &s.pack;
  PayloadExtraction extraction(s.ace, target, &s.report.extraction);

  bool created = false;
  s.pack.SetThreads(InstallThreadCount(s.threads));
  s.pack.SetWaitHook([&extraction] { return extraction.KeepWaitingForPack(); });
  try {
    created = s.pack.Create(s.journal.Setup().At(packTemp).c_str(), kPackName);
  } catch (const PackFatalError&) {
  }
  if (!created) {
    s.pack.SetWaitHook(nullptr);
    NotePackWriteError(s);
    FailWrite(s.report);
    return false;
  }

  extraction.Run(s.payload.data, s.payload.size);
  FinishPack(s);
  extraction.ShowWrittenProgress();  // the last entries may have been written without a report
  s.pack.SetWaitHook(nullptr);       // the extraction ends here
  JudgeExtraction(s);
  if (s.report.InstallFailed) return false;
  if (!s.journal.CompleteFile(packTemp, kPackName)) {
    FailStep(s);
    return false;
  }
  return true;
}

// The markers, the registry value and the uninstall entry's size, then the
// journal's last record.
void FinishInstall(InstallSession& s) {
  DeferredWriteList deferred;
  if (!WriteVersionMarkers(deferred, s.journal) || !s.journal.RecordRegistryValue()) {
    FailStep(s);
    return;
  }
  // Recording the folder is a convenience for the next run; a failure here
  // leaves the install complete. It is recorded as the window program names
  // it, also when the Linux front end was given a Linux path.
  char recorded[276] = {};
  if (platform::RegistryFormOfPath(s.folder.c_str(), recorded, sizeof recorded))
    platform::RegistryWriteString(kGameRegistryKey, kFolderValue, recorded,
                                  static_cast<uint32_t>(std::strlen(recorded) + 1));
  if (s.report.listed && !WriteUninstallEntrySize(s.journal, &s.report.entryNote)) {
    FailStep(s);
    return;
  }
  // Measured before the journal's last record, so a stop meanwhile still
  // undoes the install rather than coming after it.
  s.report.backup = MeasureBackup(s.journal.Setup(), s.journal.Attempt());
  if (!s.journal.Finish()) {
    FailStep(s);
    return;
  }
  s.report.InstallFailed = false;
  s.report.InstallDone = true;
}

// Everything after the announcement; returns early on the first failure.
void InstallSteps(InstallSession& s, const FolderLock& lock) {
  SetProgressStage(s.progress, 0);
  InPlace inPlace;
  if (!PayloadFits(s, &inPlace)) return;
  if (!MayChange(s)) return;

  // The first change: from here on every failure is rolled back.
  if (!s.journal.Begin(lock)) {
    FailStep(s);
    return;
  }
  s.report.changed = true;
  if (!MigrateUserFolders(s.journal)) {
    s.report.InstallFailed = true;
    s.report.reason = s.journal.Failure();
    NoteWriteError(s.report, s.journal.FailureError());
    return;
  }
  SetProgressStage(s.progress, 1);

  if (!KeepLooseMeshes(s, inPlace)) {
    FailStep(s);
    return;
  }
  if (!ListInProgramsAndFeatures(s)) return;
  if (!ExtractIntoPack(s, inPlace)) return;
  FinishInstall(s);
}

// Undoes every change of this attempt, newest first.
void RollBack(InstallSession& s) {
  s.journal.Close();
  s.pack.Abandon();  // an open pack could not be removed on Windows
  // A second Ctrl-C during the undo must not cut its waits short.
  platform::ClearStopRequest();
  const JournalSetup& setup = s.journal.Setup();
  UndoAttempt(setup, s.journal.Attempt(), s.journal.Records(), &s.report.undo, nullptr);
  if (s.report.undo.complete) RemoveAttempt(setup, s.journal.Attempt(), &s.report.undo);
}

}  // namespace

const InstallReport& RunInstall(InstallSession& s) {
  InstallReport& r = s.report;
  r = InstallReport{};
  InstallInterruptHandler();
  if (s.folder.empty()) {
    Refuse(r, s.folderFault, FailureCause::kPathTooLong);  // the one reason it has
    return r;
  }
  // Held to the end, the undo of a failure included: no other program reads
  // or changes the folder meanwhile.
  const FolderLock lock(s.journal.Setup());
  if (!lock.Held()) {
    r.folderBusy = lock.Busy();
    Refuse(r, lock.Failure() + ".", r.folderBusy ? FailureCause::kFolderBusy : FailureCause::kCannotWrite);
    return r;
  }
  if (!ListAttempts(s.journal.Setup()).empty() && !MayChange(s)) return r;
  if (!RecoverEarlierAttempts(s, lock)) return r;
  if (int error = 0; !PackFileWritable(s, &error)) {
    Refuse(r, std::string("cannot write ") + kPackName + " in the game folder: " + platform::ErrorText(error) + ".",
           FailureCause::kCannotWrite);
    FailWrite(r);
    return r;
  }
  if (s.announce) s.announce(kInstallingText);

  // The install is the only writer in the game folder while it runs.
  platform::FolderCacheScope listings;
  // Nothing may escape to the window procedure.
  try {
    InstallSteps(s, lock);
  } catch (const PackFatalError&) {
    NotePackWriteError(s);
    FailWrite(r);
  } catch (const std::exception&) {
    r.InstallFailed = true;
    NoteCause(r, FailureCause::kOther);
  }
  r.interrupted = platform::StopRequested() || r.extraction.errorCode == kAceInterrupted;
  // A stop signal fails the write it lands in: the signal is the cause.
  if (r.interrupted && r.InstallFailed) r.cause = FailureCause::kInterrupted;
  if (r.InstallFailed) NoteCause(r, FailureCause::kOther);
  if (r.InstallFailed && r.changed) RollBack(s);
  return r;
}

bool IsLooseMesh(const char* path) {
  std::size_t length = std::strlen(path);
  if (length < 4) return false;
  const char* ext = path + length - 4;
  const char* msh = ".msh";
  for (int i = 0; i < 4; ++i)
    if (LowerAscii(ext[i]) != msh[i]) return false;
  const char* kept = "data\\bindata\\null.msh";
  if (length != std::strlen(kept)) return true;
  for (std::size_t i = 0; i < length; ++i)
    if (LowerAscii(path[i]) != kept[i]) return true;
  return false;
}
