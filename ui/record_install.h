// The window program's install: a session filled from the window's record,
// and the outcome written back into it.
#pragma once

#include "engine/install_session.h"
#include "ui/installer_state.h"

// Lets the install list the patch in Programs and Features, with a copy of
// this program's own file to undo it.
void AddUninstallEntry(InstallSession& session);

// Copies the session's outcome flags into the record, the entry whose name
// it refused, the failure's status text, and the folder as the install
// names it (made absolute).
void RecordOutcome(const InstallSession& session, InstallerState& state);

// After a finished install: what it wrote and kept, how much the backup
// holds, and a note when the patch is not listed, into the log.
void LogInstallDone(const InstallReport& report);

// The record's copy of the session's progress, which the window paints.
void RecordProgress(const ProgressModel& progress, InstallerState& state);

// The record's progress as the bar shows it.
float RecordedProgress(const InstallerState& state);
