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

}  // namespace platform
