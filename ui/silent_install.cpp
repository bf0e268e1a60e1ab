#include "ui/silent_install.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/game_folder.h"
#include "engine/install.h"
#include "platform/exit_codes.h"
#include "texts/failure_report.h"
#include "texts/status_texts.h"
#include "ui/install_log.h"
#include "ui/installer_state.h"
#include "ui/record_install.h"
#include "ui/status.h"

namespace {

// What the run finds before the DirectX answer is in, held back: a run that
// DirectX refuses logs nothing but the refusal, as one that asked first.
class HeldLog {
 public:
  void Text(const char* text) { Line(nullptr, text); }
  void Line(const char* label, const char* text) {
    if (open_) return Write(label, text);
    held_.emplace_back(label ? label : "", text);
  }
  void Release() {
    open_ = true;
    for (const auto& [label, text] : held_) Write(label.empty() ? nullptr : label.c_str(), text.c_str());
    held_.clear();
  }

 private:
  static void Write(const char* label, const char* text) { label ? LogLine(label, text) : LogText(text); }

  bool open_ = false;
  std::vector<std::pair<std::string, std::string>> held_;
};

// Waits for the probe the first time; false below DirectX 8.
bool DirectXFound(DirectXProbeAhead& directX) {
  if (!Installer.DirectXProbed) {
    Installer.DirectXVersion = directX.Result();
    Installer.DirectXProbed = true;
  }
  return Installer.DirectXVersion >= kLowestDirectXVersion;
}

int RefuseWithoutDirectX() {
  LogText(kDirectXText);
  return kExitFailed;
}

}  // namespace

bool SilentGameFolderFound() {
  if (IsGameFolder(Installer.InstallDir)) return true;
  LogText(kNotFoundText);
  LogLine("Looked in", Installer.InstallDir[0] ? Installer.InstallDir : "(no folder found)");
  return false;
}

int RunSilentInstall(DirectXProbeAhead& directX, const Payload& payload) {
  if (!IsGameFolder(Installer.InstallDir)) {
    if (!DirectXFound(directX)) return RefuseWithoutDirectX();
    SilentGameFolderFound();
    return kExitNoGame;
  }
  HeldLog held;
  held.Text(HasCurrentVersionMarker(Installer.InstallDir) ? kCurrentVersionText : kOlderVersionText);
  held.Line("Game folder", Installer.InstallDir);
  held.Line(kNoWarrantyTitle, "accepted by /S");

  InstallSession session(Installer.InstallDir, payload);
  session.announce = [&held](const char* text) { held.Text(text); };
  // The payload's checksum and plan need no answer; the first change does.
  bool refused = false;
  session.mayChange = [&] {
    refused = !DirectXFound(directX);
    if (!refused) held.Release();
    return !refused;
  };
  AddUninstallEntry(session);
  Installer.InstallRunning = true;
  const InstallReport& report = RunInstall(session);
  Installer.InstallRunning = false;
  // An install refused before its first change (a busy folder, a damaged
  // payload) answers to DirectX first all the same.
  if (refused || (!report.changed && !DirectXFound(directX))) return RefuseWithoutDirectX();
  held.Release();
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
