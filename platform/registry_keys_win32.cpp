// Win32 layer: whole registry keys of HKEY_LOCAL_MACHINE (an uninstall
// entry), and the running program's own file.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace platform {

RegistryFound RegistryReadValue(const char* key, const char* value, char* text, uint32_t size) {
  HKEY handle;
  if (size == 0 || RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
    return RegistryFound::kAbsent;
  DWORD type = 0;
  DWORD room = 0;
  LONG result = RegQueryValueExA(handle, value, nullptr, &type, nullptr, &room);
  RegistryFound found = RegistryFound::kAbsent;
  if (result == ERROR_SUCCESS && type == REG_SZ && room < size) {
    room = size - 1;
    result = RegQueryValueExA(handle, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &room);
    // The value need not hold its own terminator.
    text[result == ERROR_SUCCESS && room < size ? room : 0] = '\0';
    found = result == ERROR_SUCCESS && type == REG_SZ ? RegistryFound::kString : RegistryFound::kOther;
  } else if (result == ERROR_SUCCESS && type == REG_DWORD) {
    DWORD number = 0;
    room = sizeof number;
    result = RegQueryValueExA(handle, value, nullptr, &type, reinterpret_cast<BYTE*>(&number), &room);
    found = result == ERROR_SUCCESS && type == REG_DWORD ? RegistryFound::kNumber : RegistryFound::kOther;
    if (found == RegistryFound::kNumber) std::snprintf(text, size, "%lu", static_cast<unsigned long>(number));
  } else if (result != ERROR_FILE_NOT_FOUND) {
    found = RegistryFound::kOther;  // another type, a string too long, or unreadable
  }
  RegCloseKey(handle);
  return found;
}

bool RegistryWriteNumber(const char* key, const char* value, uint32_t number) {
  HKEY handle;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &handle,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const DWORD data = number;
  LONG result = RegSetValueExA(handle, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
  RegCloseKey(handle);
  return result == ERROR_SUCCESS;
}

bool RegistryKeyExists(const char* key) {
  HKEY handle;
  LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE, &handle);
  if (result == ERROR_SUCCESS) RegCloseKey(handle);
  return result != ERROR_FILE_NOT_FOUND;
}

bool RegistryCreateKey(const char* key) {
  HKEY handle;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &handle,
                      nullptr) != ERROR_SUCCESS)
    return false;
  RegCloseKey(handle);
  return true;
}

bool RegistryDeleteKey(const char* key) {
  LONG result = RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
  return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

bool OwnProgramPath(char* out, uint32_t size) {
  const DWORD length = GetModuleFileNameA(nullptr, out, size);
  return length > 0 && length < size;
}

namespace {

// Whether the two paths name one file, whatever form each path has (letter
// case, short names).
bool SameFile(const char* first, const char* second) {
  BY_HANDLE_FILE_INFORMATION info[2] = {};
  const char* paths[2] = {first, second};
  for (int i = 0; i < 2; ++i) {
    HANDLE file = CreateFileA(paths[i], 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const BOOL got = GetFileInformationByHandle(file, &info[i]);
    CloseHandle(file);
    if (!got) return false;
  }
  return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
         info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

}  // namespace

bool RemoveProgramFile(const char* path) {
  char own[MAX_PATH + 1] = {};
  if (!OwnProgramPath(own, sizeof own) || !SameFile(own, path)) return RemoveFile(path);
  char folder[MAX_PATH + 1] = {};
  char aside[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathA(sizeof folder, folder);
  errno = EACCES;  // what the system says of deleting a running program
  if (length == 0 || length >= sizeof folder || !GetTempFileNameA(folder, "th2", 0, aside)) return false;
  // GetTempFileNameA made the name as an empty file: the program takes its place.
  if (!MoveFileExA(path, aside, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(aside);
    return false;
  }
  // Refused without the right to: the file then waits in the temporary folder.
  MoveFileExA(aside, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return true;
}

}  // namespace platform
