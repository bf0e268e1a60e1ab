// The Wine prefix's machine registry file ($WINEPREFIX/system.reg) standing
// in for HKEY_LOCAL_MACHINE on POSIX.
#pragma once

#include <string>

namespace platform {

// Whether a wineserver answers for that prefix (it owns the registry while
// it runs and would overwrite our change when it saves).
bool WineServerRunning(const std::string& prefix);

// Reads a string value of `key` from a registry file in Wine's text format.
// A 32-bit program's "Software\..." keys of a 64-bit prefix live below
// "Software\Wow6432Node", which is looked at first.
bool ReadRegFile(const std::string& file, const char* key, const char* value, std::string* out);

// Sets (or adds) a string value in the file, replacing it atomically.
bool WriteRegFile(const std::string& file, const char* key, const char* value, const std::string& data);

// Removes the value from the file (true when it is not there afterwards).
bool DeleteRegFileValue(const std::string& file, const char* key, const char* value);

}  // namespace platform
