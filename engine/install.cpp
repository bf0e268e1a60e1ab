#include "engine/install.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "archive/stream.h"
#include "engine/changes.h"
#include "engine/extract.h"
#include "engine/game_folder_scope.h"
#include "engine/installer_state.h"
#include "engine/markers.h"
#include "engine/migrate.h"
#include "engine/payload_plan.h"
#include "engine/progress.h"
#include "files/file_list.h"
#include "pack/crc32_msb.h"
#include "pack/names.h"
#include "pack/pack_writer.h"
#include "platform/platform.h"

const char kInstallingText[] = "Installing. Please wait.";

InstallReport LastInstall;

namespace {

const char kPackName[] = "patch13.pak";
InstallAnnouncer gAnnouncer = nullptr;
const uint32_t* gExpectedChecksum = nullptr;

void FailWrite() {
  Installer.InstallFailed = true;
  Installer.WriteFailed = true;
}

// A journaled step that failed: a stop signal is not a write error.
void FailStep() {
  if (LastInstall.reason.empty()) LastInstall.reason = Journal.Failure();
  if (platform::StopRequested())
    Installer.InstallFailed = true;
  else
    FailWrite();
}

void Refuse(const std::string& reason) {
  LastInstall.reason = reason;
  Installer.InstallFailed = true;
}

// An earlier attempt that was killed or lost power is undone before anything
// else happens.
bool RecoverEarlierAttempts() {
  std::string error;
  bool recovered = RecoverUnfinishedAttempts(&LastInstall.recovered, &LastInstall.undo, &error);
  if (!recovered) Refuse(error + ".");
  return recovered;
}

// An existing pack must open for appending (which leaves it unchanged); a
// missing one is not created here, the journal shows soon enough whether
// the folder takes new files. A failure with no error number means the
// library ran out of streams, not that the file is unwritable.
bool PackFileWritable() {
  if (!platform::PathExists(kPackName)) return true;
  errno = 0;
  std::FILE* file = platform::OpenFile(kPackName, "ab");
  if (file) {
    std::fclose(file);
    return true;
  }
  return errno == 0;
}

// Moves the loose meshes below data\bindata into the backup; false when one stays.
bool KeepLooseMeshes() {
  FileList meshes;
  meshes.CollectFiles("data\\bindata\\", IsLooseMesh, true);
  uint32_t count = meshes.GetFileCount();
  for (uint32_t i = 0; i < count; ++i)
    if (!Journal.KeepInBackup(meshes.GetFile(i))) return false;
  return true;
}

// Whether the extraction wrote the whole payload.
void JudgeExtraction() {
  if (Extraction.writeFailed) FailStep();
  if (Ace.errorCode != kAceOk || !Extraction.archiveFound || Extraction.fault) Installer.InstallFailed = true;
}

void FinishPack() {
  try {
    Pack.Finish();
  } catch (const PackFatalError&) {
    FailWrite();
    Pack.Finish();  // after a fatal error it only closes the file
  }
}

// What the payload needs, checked before the first change.
bool PayloadFits(const unsigned char* payload, uint32_t size) {
  PayloadPlan plan;
  if (!PlanPayload(payload, size, &plan)) {
    Extraction.fault = plan.fault;
    Installer.InstallFailed = true;
    return false;
  }
  if (plan.unsafeName) {
    Extraction.unsafeName = true;
    Extraction.fault = plan.unsafeFault;
    std::strncpy(Extraction.failedName, plan.firstUnsafeName.c_str(), sizeof Extraction.failedName - 1);
    Installer.InstallFailed = true;
    return false;
  }
  std::string reason;
  if (!CheckPathLengths(Installer.InstallDir, plan, &reason)) {
    Refuse(reason);
    return false;
  }
  if (!CheckFreeSpace(Installer.InstallDir, plan, &reason)) {
    Refuse(reason);
    Installer.WriteFailed = true;
    return false;
  }
  return true;
}

// Everything after the announcement; returns early on the first failure.
void InstallSteps() {
  SetProgressStage(0);
  const unsigned char* payload = nullptr;
  uint32_t size = 0;
  if (!LoadPayload(&payload, &size)) {
    Installer.InstallFailed = true;
    return;
  }
  if (!PayloadFits(payload, size)) return;

  // The first change: from here on every failure is rolled back.
  if (!Journal.Begin()) {
    FailStep();
    return;
  }
  LastInstall.changed = true;
  MigrateUserFolders();
  if (Installer.InstallFailed) {
    LastInstall.reason = Journal.Failure();
    return;
  }
  SetProgressStage(1);

  if (!KeepLooseMeshes()) {
    FailStep();
    return;
  }

  std::string packTemp;
  if (!Journal.StageFile(kPackName, &packTemp)) {
    FailStep();
    return;
  }
  bool created = false;
  try {
    created = Pack.Create(packTemp.c_str(), kPackName);
  } catch (const PackFatalError&) {
  }
  if (!created) {
    FailWrite();
    return;
  }

  ExtractPayload(payload, size);
  FinishPack();
  JudgeExtraction();
  if (Installer.InstallFailed) return;
  if (!Journal.CompleteFile(packTemp, kPackName)) {
    FailStep();
    return;
  }

  DeferredWriteList deferred;
  if (!WriteVersionMarkers(deferred) || !Journal.RecordRegistryValue(kGameRegistryKey, kFolderValue)) {
    FailStep();
    return;
  }
  // Recording the folder is a convenience for the next run; a failure here
  // leaves the install complete. It is recorded as the window program names
  // it, also when the Linux front end was given a Linux path.
  char recorded[276] = {};
  if (platform::RegistryFormOfPath(Installer.InstallDir, recorded, sizeof recorded))
    platform::RegistryWriteString(kGameRegistryKey, kFolderValue, recorded,
                                  static_cast<uint32_t>(std::strlen(recorded) + 1));
  if (!Journal.Finish()) {
    FailStep();
    return;
  }
  Installer.InstallFailed = false;
  Installer.InstallDone = true;
}

// Undoes every change of this attempt, newest first.
void RollBack() {
  Journal.Close();
  Pack.Finish();  // an open pack could not be removed on Windows
  // A second Ctrl-C during the undo must not cut its waits short.
  platform::ClearStopRequest();
  UndoAttempt(Journal.Attempt(), Journal.Records(), &LastInstall.undo, nullptr);
  if (LastInstall.undo.complete) RemoveAttempt(Journal.Attempt());
}

}  // namespace

void SetInstallAnnouncer(InstallAnnouncer announcer) { gAnnouncer = announcer; }
void SetExpectedPayloadChecksum(const uint32_t* checksum) { gExpectedChecksum = checksum; }

void RunInstall() {
  std::memset(&Extraction, 0, sizeof Extraction);
  LastInstall = InstallReport{};
  InstallInterruptHandler();
  GameFolderScope folder;
  if (!folder.Entered()) {
    Refuse(folder.Failure());
    return;
  }
  if (!RecoverEarlierAttempts()) return;
  if (!PackFileWritable()) {
    Refuse(std::string("cannot write ") + kPackName + " in the game folder.");
    FailWrite();
    return;
  }
  if (gAnnouncer) gAnnouncer(kInstallingText);

  // Nothing may escape to the window procedure.
  try {
    InstallSteps();
  } catch (const PackFatalError&) {
    FailWrite();
  } catch (const std::exception&) {
    Installer.InstallFailed = true;
  }
  LastInstall.interrupted = platform::StopRequested() || Ace.errorCode == kAceInterrupted;
  if (Installer.InstallFailed && LastInstall.changed) RollBack();
}

bool LoadPayload(const unsigned char** data, uint32_t* size) {
  if (!platform::FindResourceData(kPayloadResource, data, size)) return false;
  // Not even worth its checksum: the archive reader could not walk it.
  if (*size > kMaxPayloadSize) {
    Extraction.fault = kPayloadTooLargeFault;
    return false;
  }
  uint32_t expected = gExpectedChecksum ? *gExpectedChecksum : kPayloadChecksum;
  if (Crc32Msb(*data, *size, 0) == expected) return true;
  Installer.ChecksumFailed = true;
  return false;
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
