// One install: everything it works with and everything it finds out, in one
// object that the front end makes, fills and passes in. Nothing of an
// install lives anywhere else; two sessions on two folders share nothing
// but the process.
#pragma once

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

// What an install did: the outcome flags under the window's names for them,
// and what the front ends say beyond them.
struct InstallReport {
  bool InstallDone = false;
  bool InstallFailed = false;
  bool ChecksumFailed = false;  // the payload did not match its checksum
  bool WriteFailed = false;     // the game folder did not take the files

  bool interrupted = false;   // a stop signal ended it
  bool folderBusy = false;    // refused: another program holds the folder's lock
  int recovered = 0;          // unfinished earlier attempts undone before it began
  bool changed = false;       // it had begun to change the game folder
  std::string reason;         // why it failed, in words (empty when the flags say all)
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
  // Called once the pack file has passed its write test, with
  // kInstallingText: the window sets its status label and hides Install and
  // View Readme; th2patch13 prints it.
  std::function<void(const char* text)> announce;
  ProgressModel progress;  // its `show` is the front end's

  // The install's own.
  ChangeJournal journal;
  AceReader ace;  // the decoder's state
  PackWriter pack;
  InstallReport report;
};
