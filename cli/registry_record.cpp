/*
 * Reports whether the game folder is recorded in the Wine registry, judged by reading the value
 * back. It writes nothing to the registry and returns nothing, so a missing record leads to a note
 * and not to a failed install.
 */
#include "cli/registry_record.h"

#include <cstdio>
#include <cstring>

#include "engine/game_folder.h"
#include "launchers/found_games.h"
#include "platform/platform.h"
#include "platform/posix_paths.h"
#include "platform/posix_registry.h"

void PrintRegistryRecord(const std::string& folder) {
  const std::string prefix = platform::WinePrefixFolder();
  // The read below is given one byte less than the buffer, so the zero in the last byte stays and
  // strcmp finds an end.
  char recorded[276] = {}, expected[276] = {};
  const bool named = platform::RegistryFormOfPath(folder.c_str(), expected, sizeof expected);
  const bool hasFile = !launchers::RealPath(prefix + "/system.reg").empty();
  // A running server holds the registry in memory: whatever the file says,
  // it is not what Wine programs see, and the server writes its copy back.
  if (hasFile && platform::WineServerRunning(prefix)) {
    std::fprintf(stderr,
                 "Note: the folder was not recorded in the Wine registry of %s: a wineserver is running for it, and "
                 "it would write its own copy of the registry back. To record it while Wine runs:\n"
                 "  %s reg add 'HKLM\\%s' /v %s /t REG_SZ /d %s /f\n",
                 prefix.c_str(), launchers::WineRunLine(prefix).c_str(), kGameRegistryKey, kFolderValue,
                 launchers::ShellQuote(expected).c_str());
    return;
  }
  // The texts must match exactly: a value left by an install in another folder does not count as
  // recorded.
  if (named && platform::RegistryReadString(kGameRegistryKey, kFolderValue, recorded, sizeof recorded - 1) &&
      std::strcmp(recorded, expected) == 0) {
    std::printf("Recorded in the Wine registry of %s as %s\n", prefix.c_str(), recorded);
    return;
  }
  // The first cause that applies is named, so the last text is reached only when the name fits and
  // system.reg exists.
  std::fprintf(stderr, "Note: the folder was not recorded in the Wine registry of %s (%s).\n", prefix.c_str(),
               !named     ? "its name does not fit the registry value"
               : !hasFile ? "it has no system.reg; a prefix is never created"
                          : "the registry file could not be written, or the name is not UTF-8");
}
