// What the user is told after a failed install, in words: the Linux front
// end prints it, the window program's /LOG writes it.
#pragma once

#include <string>

#include "engine/install_session.h"
#include "journal/rollback.h"

// "Nothing was changed: the game folder is as it was."
extern const char kUnchangedLine[];

// The lines printed after a failed install: an earlier attempt undone first,
// an interruption, the entry that stopped the extraction and why (or what is
// wrong with the payload as a whole, or why the install did not begin), the
// failure text the window program would show, and the state of the folder.
std::string FailureReport(const InstallReport& report);

// For an install refused for an entry's name before its first change: the
// entry, why, and the earlier name of a case twin ("Stopped at: ..."), as
// the window shows it below its failure text; otherwise empty.
std::string RefusedNameText(const InstallReport& report);

// The folder's state after an undo: the line above, or what is left where
// (or of the undo's own folders); and what was kept aside.
std::string FolderStateReport(const UndoOutcome& undo);

// Said when a restore found only what an earlier undo left and removed it.
extern const char kLeftoversRemovedText[];
