// The embedded readme, written to the temporary folder and opened by the shell.
#pragma once

#include <cstddef>

#include "platform/platform.h"

// The readme's path in `folder`: the folder, a backslash unless it ends in
// one, and the file name. False when that would not fit.
bool BuildReadmePath(const char* folder, char (&path)[platform::kPathSize]);

// Writes the readme resource to the folder named by TEMP, or directly below
// "c:" when TEMP is unset, too long or not writable. True with `path` naming
// the file written.
bool WriteReadmeFile(char (&path)[platform::kPathSize]);

// WriteReadmeFile, then the shell opens the file (Windows builds only).
void ShowReadme();
