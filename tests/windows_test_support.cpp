/*
 * Runs another program with its output caught in a pipe, and replaces the access list of a
 * registry key.
 */
#include "windows_test_support.h"

#include <windows.h>
// windows.h first: sddl.h relies on its types.
#include <sddl.h>

namespace testing_support {

CapturedRun RunCapturingOutput(std::string commandLine) {
  CapturedRun run;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
  // The child should inherit only the write end.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process = {};
  const bool started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &startup, &process) != 0;
  // The parent's copy has to be closed before reading: while any write end is open, ReadFile waits
  // for more instead of reporting the end.
  CloseHandle(writeEnd);
  char chunk[4096];
  DWORD got = 0;
  while (started && ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0) run.output.append(chunk, got);
  CloseHandle(readEnd);
  if (!started) return run;
  DWORD code = 0;
  // The wait comes after the output is drained, as a child blocked on a full pipe would never end.
  // The minute therefore counts from the end of the output.
  if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0 && GetExitCodeProcess(process.hProcess, &code))
    run.exitCode = static_cast<int>(code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return run;
}

bool SetRegistryKeyAccess(const char* key, const char* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr)) return false;
  HKEY handle;
  bool done = false;
  // WRITE_DAC is the only right asked for, enough to replace the access list.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, WRITE_DAC, &handle) == ERROR_SUCCESS) {
    done = RegSetKeySecurity(handle, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
    RegCloseKey(handle);
  }
  // The conversion allocated the descriptor, so it is freed whether or not the key could be
  // opened.
  LocalFree(descriptor);
  return done;
}

}  // namespace testing_support
