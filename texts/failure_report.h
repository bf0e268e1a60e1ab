// What the user is told after a failed install, in words: the window shows
// it in its status label (and its /LOG writes it), the Linux front end
// prints it.
#pragma once

#include <string>

#include "engine/install_session.h"
#include "journal/rollback.h"

// "Nothing was changed: the game folder is as it was."
extern const char kUnchangedLine[];

// Whose words: the window's (its label, its log) or th2patch13's.
enum class Wording { kWindow, kTerminal };

// The lines said after a failed install: an earlier attempt undone first;
// the cause (an interruption, another install on the folder, too little
// space, a path too long, a damaged payload, a name refused, a file that
// could not be written, and what to do); the entry that stopped it and why;
// the generic failure text only when the folder was left changed; and the
// state of the folder.
std::string FailureReport(const InstallReport& report, Wording wording);

// The same for the window's status label: without the leading blank line.
std::string FailureStatusText(const InstallReport& report);

// For an install refused for an entry's name before its first change: the
// entry, why, and the earlier name of a case twin ("Stopped at: ..."), as
// the window shows it below its failure text; otherwise empty.
std::string RefusedNameText(const InstallReport& report);

// The folder's state after an undo: the line above, or what is left where
// (or of the undo's own folders); and what was kept aside.
std::string FolderStateReport(const UndoOutcome& undo);

// Said when a restore found only what an earlier undo left and removed it.
extern const char kLeftoversRemovedText[];
