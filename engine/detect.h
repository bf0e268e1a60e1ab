// Where the game folder comes from at start: the registry, the uninstall
// record, the default path, then the command line.
#pragma once

#include "platform/platform.h"

bool ReadRegisteredFolder();
bool ReadUninstallFolder();
// The folder named by an uninstall command: the text after its first double
// quote up to and including its last backslash, with a separator ensured.
bool FolderFromUninstallString(const char* value, char (&folder)[platform::kPathSize]);
void DetectGameFolder();
void ApplyCommandLine(const char* commandLine);
