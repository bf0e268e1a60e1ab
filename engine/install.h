// The whole installation as one synchronous call on a session.
#pragma once

#include <cstdint>

#include "engine/install_session.h"

// Runs the install into session.folder and returns its report (also kept in
// session.report). Every change goes through the session's journal
// (journal/journal.h); a failure after the first change undoes them all,
// and an unfinished earlier attempt found at the start is undone first.
const InstallReport& RunInstall(InstallSession& session);

// The exit code of a finished install attempt (platform/exit_codes.h).
int InstallExitCode(const InstallReport& report);

// The mesh-cleanup filter: a ".msh" file other than data\bindata\null.msh.
bool IsLooseMesh(const char* path);

// The text shown while the install runs.
extern const char kInstallingText[];

// kReadmeResource and kPayloadResource, the embedded readme and payload.
#include "platform/resource_ids.h"
