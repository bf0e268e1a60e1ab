// Where the game folder comes from at start: the registry, the uninstall
// record, the default path, then the command line.
#pragma once

bool ReadRegisteredFolder();
bool ReadUninstallFolder();
// The folder named by an uninstall command: the text after its first double
// quote up to and including its last backslash, with a separator ensured.
bool FolderFromUninstallString(const char* value, char (&folder)[260]);
void DetectGameFolder();
void ApplyCommandLine(const char* commandLine);
