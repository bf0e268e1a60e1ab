// Maps a Windows-style path onto the POSIX file system.
#pragma once

#include <string>

namespace platform {

// '\' becomes '/'; a leading drive letter resolves through the Wine prefix
// ($WINEPREFIX, default ~/.wine: dosdevices/x:, or drive_c for C:); every
// component that exists under another letter case is replaced by its name on
// disk. Components that do not exist keep the case given.
std::string MapPath(const char* path);

// The Wine prefix folder: $WINEPREFIX, default ~/.wine.
std::string WinePrefixFolder();

// The folder a drive letter stands for ("" when there is none).
std::string DriveRoot(char letter);

// The name the prefix's Windows programs know a POSIX path by: the drive of
// $WINEPREFIX/dosdevices (or drive_c) whose folder holds it, the deepest one
// when several do, and Z: (Wine's drive for "/") for the rest. A relative
// path is taken from the current folder; a path that starts with a drive
// letter is one already and comes back as it is.
std::string WindowsFormOfPath(const std::string& path);

// The same three in a given prefix instead of $WINEPREFIX.
std::string DriveRootIn(const std::string& prefix, char letter);
std::string MapPathIn(const std::string& prefix, const char* path);
std::string WindowsFormOfPathIn(const std::string& prefix, const std::string& path);

}  // namespace platform
