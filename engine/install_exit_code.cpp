/*
 * Maps an install's report to an exit code: InstallFailed overrides InstallDone, and an
 * interruption outranks plain failure.
 */
#include "archive/ace_reader.h"
#include "engine/install.h"
#include "platform/exit_codes.h"

int InstallExitCode(const InstallReport& report) {
  if (report.InstallDone && !report.InstallFailed) return kExitOk;
  if (report.interrupted || report.extraction.errorCode == kAceInterrupted) return kExitInterrupted;
  return kExitFailed;
}
