// Deleting and moving a file that may be read-only or briefly held open by
// another program.
#pragma once

#include "platform/platform.h"

// Makes the path writable and deletes it, if it exists.
void ForceDeleteFile(const platform::FileName& path);

// How many times DeleteFileWithRetry and MoveFileWithRetry try, a second
// apart, before they give up.
constexpr int kDeleteAttempts = 30;

// Deletes the file and waits, a second between attempts, until the path is
// gone. Returns false when it is still there after `attempts` tries, so the
// install can report a write error instead of hanging. A folder of that name
// fails at once (waiting cannot turn it into a file), and so do a pending
// stop request and a failure that cannot pass (platform::FailureMayPass).
// A false leaves errno saying why the last try failed.
bool DeleteFileWithRetry(const platform::FileName& path, int attempts = kDeleteAttempts);

// Renames the file `from` to `to`, which must not exist, trying again a
// second later while the file is held; the same bounds and errno as above.
// A missing source, an existing target or a folder fail at once.
bool MoveFileWithRetry(const platform::FileName& from, const platform::FileName& to, int attempts = kDeleteAttempts);
