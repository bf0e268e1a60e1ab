// The embedded readme, written to a temporary folder for a viewer to open.
// Both front ends write it here: the window program and th2patch13 --readme.
// The file is always a new one: "TEMP_TH2_v13_Readme.rtf" while that name is
// free, else "TEMP_TH2_v13_Readme_2.rtf" and on, so that nothing another user
// or program put at the name (a file, a symbolic link) is written over.
#pragma once

#include <cstddef>

#include "platform/platform.h"

// How many names are tried in one folder before it counts as not writable.
constexpr int kReadmeNames = 99;

// The path of readme name `copy` (1 to kReadmeNames) in `folder`: the
// folder, `separator` unless it ends in one, and the file name. False when
// that would not fit `size` bytes.
bool BuildReadmePath(const char* folder, char separator, int copy, char* path, std::size_t size);
// The first name with a backslash, into a path buffer of the window program.
bool BuildReadmePath(const char* folder, char (&path)[platform::kPathSize]);

enum class ReadmeWrite {
  kWritten,
  kNoReadme,      // the program carries none
  kTooLong,       // the folder's name leaves no room for the file's
  kCannotCreate,  // no new file could be made; errno says why (EEXIST: every name is taken)
  kCannotWrite,   // writing or closing it failed; errno says why (0: a short write)
};

// Writes the readme resource in text mode into a new file in `folder`, under
// the first free name; `path` names the file written, or the last one tried.
// A file it could not finish is removed.
ReadmeWrite WriteNewReadme(const char* folder, char separator, char* path, std::size_t size);

// The window program's choice: the folder named by TEMP, or directly below
// "c:" when TEMP is unset, too long or not writable. True with `path` naming
// the file written.
bool WriteReadmeFile(char (&path)[platform::kPathSize]);
