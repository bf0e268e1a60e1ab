#include "ui/silent_install.h"

#include "engine/game_folder.h"
#include "engine/install.h"
#include "platform/exit_codes.h"
#include "texts/failure_report.h"
#include "texts/status_texts.h"
#include "ui/install_log.h"
#include "ui/installer_state.h"
#include "ui/record_install.h"
#include "ui/status.h"

bool SilentGameFolderFound() {
  if (IsGameFolder(Installer.InstallDir)) return true;
  LogText(kNotFoundText);
  LogLine("Looked in", Installer.InstallDir[0] ? Installer.InstallDir : "(no folder found)");
  return false;
}

int RunSilentInstall(uint32_t (*probeDirectX)(), const Payload& payload) {
  Installer.DirectXVersion = probeDirectX();
  Installer.DirectXProbed = true;
  if (Installer.DirectXVersion < kLowestDirectXVersion) {
    LogText(kDirectXText);
    return kExitFailed;
  }
  if (!SilentGameFolderFound()) return kExitNoGame;
  LogText(HasCurrentVersionMarker(Installer.InstallDir) ? kCurrentVersionText : kOlderVersionText);
  LogLine("Game folder", Installer.InstallDir);
  LogLine(kNoWarrantyTitle, "accepted by /S");

  InstallSession session(Installer.InstallDir, payload);
  session.announce = LogText;
  AddUninstallEntry(session);
  Installer.InstallRunning = true;
  const InstallReport& report = RunInstall(session);
  Installer.InstallRunning = false;
  RecordOutcome(session, Installer);

  const int code = InstallExitCode(report);
  if (code != kExitOk) {
    // The failure text the window would show, with why and in which state
    // the folder is left.
    LogText(FailureReport(report, Wording::kWindow).c_str());
    return code;
  }
  Installer.CautionShown = true;
  LogText(kCautionText);
  LogText(kCompletionText);
  LogInstallDone(report);
  return kExitOk;
}
