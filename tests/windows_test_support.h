// Helpers of the tests that run on Windows (or Wine) only: another program's
// output, and the access list of a registry key.
#pragma once

#include <string>

namespace testing_support {

// What a program started with `commandLine` (no window) wrote to its
// standard output and error, and its exit code (-1 when it did not start or
// end within a minute).
struct CapturedRun {
  int exitCode = -1;
  std::string output;
};
CapturedRun RunCapturingOutput(std::string commandLine);

// Gives the key of HKEY_LOCAL_MACHINE the access list `sddl`
// ("D:P(A;;KR;;;WD)": everyone may read it, no more).
bool SetRegistryKeyAccess(const char* key, const char* sddl);

}  // namespace testing_support
