/*
 * Runs the install without a window, in a fixed order: DirectX version, game folder, engine, then
 * the exit code that decides between the failure report and the closing texts. A missing
 * requirement is logged and returned before the engine is started.
 */
#include "ui/silent_install.h"

#include "engine/exit_codes.h"
#include "engine/install.h"
#include "engine/install_summary.h"
#include "engine/installer_state.h"
#include "ui/failure_report.h"
#include "ui/install_log.h"
#include "ui/status.h"
#include "ui/status_texts.h"

bool SilentGameFolderFound() {
  if (IsGameFolder()) return true;
  LogText(kNotFoundText);
  LogLine("Looked in", Installer.InstallDir[0] ? Installer.InstallDir : "(no folder found)");
  return false;
}

int RunSilentInstall(uint32_t (*probeDirectX)()) {
  Installer.DirectXVersion = probeDirectX();
  Installer.DirectXProbed = true;
  if (Installer.DirectXVersion < kLowestDirectXVersion) {
    LogText(kDirectXText);
    return kExitFailed;
  }
  if (!SilentGameFolderFound()) return kExitNoGame;
  LogText(HasCurrentVersionMarker() ? kCurrentVersionText : kOlderVersionText);
  LogLine("Game folder", Installer.InstallDir);
  LogLine(kNoWarrantyTitle, "accepted by /S");

  // The announcer has LogText's signature, so the engine's announcement goes straight into the
  // log.
  SetInstallAnnouncer(LogText);
  Installer.InstallRunning = true;
  RunInstall();
  Installer.InstallRunning = false;

  // The code is taken after the run, since it reflects how the install ended; only kExitOk reaches
  // the closing texts.
  const int code = InstallExitCode();
  if (code != kExitOk) {
    // The failure text the window would show, with why and in which state
    // the folder is left.
    LogText(FailureReport().c_str());
    return code;
  }
  Installer.CautionShown = true;
  LogText(kCautionText);
  LogText(kCompletionText);
  char summary[512];
  FormatInstallSummary(summary, sizeof summary);
  LogLine("Done", summary);
  return kExitOk;
}
