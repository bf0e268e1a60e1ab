// One install: everything it works with and everything it finds out, in one
// object that the front end makes, fills and passes in. Nothing of an
// install lives anywhere else; two sessions on two folders share nothing
// but the process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "archive/ace_reader.h"
#include "engine/backup_size.h"
#include "engine/progress.h"
#include "journal/changes.h"
#include "journal/rollback.h"
#include "pack/pack_writer.h"
#include "payload/extract.h"
#include "payload/payload.h"

// Why an install failed, as the front ends name it; `reason` has the details.
enum class FailureCause {
  kNone,
  kInterrupted,     // a stop signal (Ctrl-C) ended it
  kFolderBusy,      // another install holds the folder's lock
  kNoSpace,         // the folder's drive lacks room (neededBytes, freeBytes)
  kPathTooLong,     // a path the install forms would not fit
  kDamagedPayload,  // the payload fails its checksum, or a header or an entry is damaged
  kRefusedName,     // an entry's name the game folder cannot hold (extraction.failedName)
  kCannotWrite,     // a file or folder could not be written: reason names it and why
  kEarlierAttempt,  // an unfinished earlier install could not be undone
  kOther,           // reason says it
};

// What an install did: the outcome flags under the window's names for them,
// and what the front ends say beyond them.
struct InstallReport {
  bool InstallDone = false;
  bool InstallFailed = false;
  bool ChecksumFailed = false;  // the payload did not match its checksum
  bool WriteFailed = false;     // the game folder did not take the files

  bool interrupted = false;  // a stop signal ended it
  bool folderBusy = false;   // refused: another program holds the folder's lock
  int recovered = 0;         // unfinished earlier attempts undone before it began
  bool changed = false;      // it had begun to change the game folder
  std::string reason;        // why it failed, in words (empty when the flags say all)
  FailureCause cause = FailureCause::kNone;
  uint64_t neededBytes = 0;   // what the payload needs on the folder's drive (0: not yet known)
  uint64_t freeBytes = 0;     // kNoSpace: what was free when that was checked
  bool spaceChecked = false;  // kNoSpace: refused by that check, before the first change
  bool listed = false;        // the patch is listed in Programs and Features (session.entryProgram)
  std::string entryNote;      // why it is not, or not in full (the install goes on)
  UndoOutcome undo;           // what undoing (its own changes, or an earlier attempt's) left
  ExtractOutcome extraction;  // what the payload's walk did
  BackupSize backup;          // what the backup holds once the install is done
};

struct InstallSession {
  // `folder` is the game folder as the front end has it; it is made
  // absolute here (as the install records it).
  InstallSession(const char* folder, const Payload& payload);
  InstallSession(const InstallSession&) = delete;
  InstallSession& operator=(const InstallSession&) = delete;

  // Given by the front end.
  std::string folder;       // absolute; empty when it could not be made so
  std::string folderFault;  // why not, in words
  Payload payload;          // borrowed bytes and their checksum
  unsigned threads = 0;     // the pack's compression threads; 0: TH2_THREADS or the processors
  // The window program's own file (a path of the system): the install lists the patch in Programs
  // and Features with a copy of it that undoes the patch (engine/
  // uninstall_entry.h). Empty: no entry (th2patch13).
  std::string entryProgram;
  // Called once the pack file has passed its write test, with
  // kInstallingText: the window sets its status label and hides Install and
  // View Readme; th2patch13 prints it.
  std::function<void(const char* text)> announce;
  ProgressModel progress;  // its `show` is the front end's
  // Asked right before the first change to the game folder (undoing an
  // earlier attempt is one), when the read-only checks are done; false
  // refuses the install with nothing changed. The window program waits here
  // for its DirectX probe. Empty: always yes.
  std::function<bool()> mayChange;

  // The install's own.
  ChangeJournal journal;
  AceReader ace;  // the decoder's state
  PackWriter pack;
  InstallReport report;
};
