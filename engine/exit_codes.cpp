/*
 * Success is tested first, so a stop signal noticed after a completed install still gives kExitOk.
 */
#include "engine/exit_codes.h"

#include "archive/ace_reader.h"
#include "engine/install.h"
#include "engine/installer_state.h"

int InstallExitCode() {
  if (Installer.InstallDone && !Installer.InstallFailed) return kExitOk;
  if (LastInstall.interrupted || Ace.errorCode == kAceInterrupted) return kExitInterrupted;
  return kExitFailed;
}
