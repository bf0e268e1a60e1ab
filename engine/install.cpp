#include "engine/install.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "archive/stream.h"
#include "engine/extract.h"
#include "engine/installer_state.h"
#include "engine/markers.h"
#include "engine/migrate.h"
#include "engine/progress.h"
#include "files/delete_file.h"
#include "files/file_list.h"
#include "pack/crc32_msb.h"
#include "pack/names.h"
#include "pack/pack_writer.h"
#include "platform/platform.h"

const char kInstallingText[] = "Installing. Please wait.";

namespace {

const char kPackName[] = "patch13.pak";
InstallAnnouncer gAnnouncer = nullptr;
const uint32_t* gExpectedChecksum = nullptr;

void FailWrite() {
  Installer.InstallFailed = true;
  Installer.WriteFailed = true;
}

// Opening for appending creates a missing pack empty and leaves an existing
// one alone. A failure with no error number means the library ran out of
// streams, not that the file is unwritable, so the install goes on.
bool PackFileWritable() {
  errno = 0;
  std::FILE* file = platform::OpenFile(JoinGamePath(kPackName).text, "ab");
  if (file) {
    std::fclose(file);
    return true;
  }
  return errno == 0;
}

// Deletes the loose meshes below data\bindata; false when one stays.
bool DeleteLooseMeshes() {
  FileList meshes;
  meshes.CollectFiles("data\\bindata\\", IsLooseMesh, true);
  uint32_t count = meshes.GetFileCount();
  for (uint32_t i = 0; i < count; ++i)
    if (!DeleteFileWithRetry(meshes.GetFile(i))) return false;
  return true;
}

// Whether the extraction wrote the whole payload.
void JudgeExtraction() {
  if (Extraction.writeFailed) FailWrite();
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

// Everything after the announcement; returns early on the first failure.
void InstallSteps() {
  MigrateUserFolders();
  if (Installer.InstallFailed) return;

  SetProgressStage(0);
  const unsigned char* payload = nullptr;
  uint32_t size = 0;
  if (!LoadPayload(&payload, &size)) {
    Installer.InstallFailed = true;
    return;
  }
  SetProgressStage(1);

  DeferredWriteList deferred;
  MakeDirs(Installer.InstallDir);
  // Every relative path from here on must land in the game folder.
  if (!platform::ChangeDirectory(Installer.InstallDir)) {
    Installer.InstallFailed = true;
    return;
  }

  if (!DeleteLooseMeshes()) {
    FailWrite();
    return;
  }

  bool created = false;
  try {
    created = Pack.Create(kPackName);
  } catch (const PackFatalError&) {
  }
  if (!created) {
    FailWrite();
    return;
  }

  ExtractPayload(payload, size);
  FinishPack();
  JudgeExtraction();
  // A half-installed patch must not carry the markers: the next run would
  // take it for a finished one and keep its folders.
  if (Installer.InstallFailed) return;

  if (!WriteVersionMarkers(deferred)) {
    FailWrite();
    return;
  }

  // Recording the folder is a convenience for the next run; a failure here
  // leaves the install complete.
  platform::RegistryWriteString(kGameRegistryKey, kFolderValue, Installer.InstallDir,
                                static_cast<uint32_t>(std::strlen(Installer.InstallDir) + 1));
  Installer.InstallFailed = false;
  Installer.InstallDone = true;
}

}  // namespace

void SetInstallAnnouncer(InstallAnnouncer announcer) { gAnnouncer = announcer; }
void SetExpectedPayloadChecksum(const uint32_t* checksum) { gExpectedChecksum = checksum; }

void RunInstall() {
  std::memset(&Extraction, 0, sizeof Extraction);
  if (!PackFileWritable()) {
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
