// Deleting a file that may be read-only or briefly held open by another program.
#pragma once

// Makes the path writable and deletes it, if it exists.
void ForceDeleteFile(const char* path);

// How many times DeleteFileWithRetry tries, a second apart, before it gives up.
constexpr int kDeleteAttempts = 30;

// Deletes the file and waits, a second between attempts, until the path is
// gone. Returns false when it is still there after `attempts` tries, so the
// install can report a write error instead of hanging.
bool DeleteFileWithRetry(const char* path, int attempts = kDeleteAttempts);
