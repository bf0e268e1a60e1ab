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
  std::string note;            // why there is no entry, when there is none; empty otherwise
};

// Writes the entry for the install in the journal's folder: the copy of
// `program` (this program's own file), then the key and its values. Without
// the right to create the key (a standard user), or with a value there that
// could not be put back, it writes nothing of the entry and says so in the
// note; the install goes on.
EntryResult WriteUninstallEntry(ChangeJournal& journal, const std::string& program);
