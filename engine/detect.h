// Where the game folder comes from at start: the registry, the uninstall
// record, the default paths (Program Files, then Program Files (x86)), then
// the command line.
#pragma once

#include "platform/platform.h"

// Each fills `folder` (a 260-byte buffer, as the window's InstallDir) and
// says whether it found one.
bool ReadRegisteredFolder(char (&folder)[platform::kPathSize]);
bool ReadUninstallFolder(char (&folder)[platform::kPathSize]);
// The folder named by an uninstall command: the text after its first double
// quote up to and including its last backslash, with a separator ensured.
bool FolderFromUninstallString(const char* value, char (&folder)[platform::kPathSize]);
// The first candidate that holds the game, or an empty folder.
void DetectGameFolder(char (&folder)[platform::kPathSize]);
// The folder given on the command line replaces the detected one: at most
// 259 characters of it, without one pair of surrounding double quotes. An
// empty text (or "") leaves the detected folder.
void ApplyCommandLine(const char* commandLine, char (&folder)[platform::kPathSize]);
