// The Wine prefix's machine registry file ($WINEPREFIX/system.reg) standing
// in for HKEY_LOCAL_MACHINE on POSIX.
#pragma once

#include <string>

namespace platform {

// Whether a wineserver answers for that prefix (it owns the registry while
// it runs and would overwrite our change when it saves): upstream Wine's
// socket below /tmp/.wine-<uid>/, or Debian's below /tmp/<name>/ with the
// name from the prefix's file "wineserver".
bool WineServerRunning(const std::string& prefix);

// Whether the registry file is a 64-bit prefix's ("#arch=win64" in its
// first lines).
bool RegFileIsWin64(const std::string& file);

// Reads a string value of `key` from a registry file in Wine's text format,
// in the view a 32-bit program has: in a 64-bit prefix its "Software\..."
// keys live below "Software\Wow6432Node".
bool ReadRegFile(const std::string& file, const char* key, const char* value, std::string* out);

// Sets (or adds) a string value in the file, replacing it atomically.
bool WriteRegFile(const std::string& file, const char* key, const char* value, const std::string& data);

// Removes the value from the file (true when it is not there afterwards).
bool DeleteRegFileValue(const std::string& file, const char* key, const char* value);

}  // namespace platform
