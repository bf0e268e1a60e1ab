// The patch's entry in the system's list of installed programs ("Programs
// and Features"), listed as an update of the game: a key of several values
// under the uninstall keys of HKEY_LOCAL_MACHINE, and a copy of the program
// in the install's attempt folder that its command runs to undo the patch.
// Both are journaled changes, so an undo removes them.
#pragma once

#include <string>

#include "journal/changes.h"

extern const char kPatchEntryKey[];     // "Software\...\Uninstall\THII_Patch13"
extern const char kProgramCopyName[];   // "TH2Patch13-uninstall.exe", in patch13.undo\N (JournalSetup::programCopy)
extern const char kPatchDisplayName[];  // the name the list shows
extern const char kPatchVersion[];

// The command that undoes the patch in `folder` (as the registry names it)
// with the program copy at `program`; `quiet` for the one that asks nothing.
std::string PatchUninstallCommand(const std::string& program, const std::string& folder, bool quiet);

struct EntryResult {
  bool journalFailed = false;  // a journaled step failed: the install fails (journal.Failure() says why)
  bool listed = false;         // the entry is written
  std::string note;            // why there is no entry, when there is none
};

// Writes the entry for the install in the journal's folder, before the
// payload's files, so that any failure of the install undoes it too: the
// key, the copy of `program` (this program's own file), then the values.
// Without the right to create the key (a standard user), with a value there
// that the undo could not put back, or when the copy cannot be written, it
// leaves no entry and says why in the note; the install goes on.
EntryResult WriteUninstallEntry(ChangeJournal& journal, const std::string& program);

// Once every file is written: the size the list shows (what the install
// wrote, in KiB). False only when the journal failed; a value that cannot
// be written gives the note.
bool WriteUninstallEntrySize(ChangeJournal& journal, std::string* note);
