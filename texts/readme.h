// The embedded readme, written to a temporary folder for a viewer to open.
// Both front ends write it here: the window program and th2patch13 --readme.
#pragma once

#include <cstddef>

#include "platform/platform.h"

// The readme's path in `folder`: the folder, `separator` unless it ends in
// one, and the file name. False when that would not fit `size` bytes.
bool BuildReadmePath(const char* folder, char separator, char* path, std::size_t size);
// The same with a backslash, into a path buffer of the window program.
bool BuildReadmePath(const char* folder, char (&path)[platform::kPathSize]);

enum class ReadmeWrite {
  kWritten,
  kNoReadme,      // the program carries none
  kCannotCreate,  // the file did not open; errno says why
  kCannotWrite,   // writing or closing it failed; errno says why (0: a short write)
};

// Writes the readme resource to `path` in text mode, replacing what is there.
ReadmeWrite WriteReadmeAt(const char* path);

// The window program's choice: the folder named by TEMP, or directly below
// "c:" when TEMP is unset, too long or not writable. True with `path` naming
// the file written.
bool WriteReadmeFile(char (&path)[platform::kPathSize]);
