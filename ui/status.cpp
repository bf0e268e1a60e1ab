#include "ui/status.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/game_folder.h"
#include "texts/status_texts.h"
#include "ui/installer_state.h"

namespace {

// The No Warranty box comes at the evaluation that finds this many passes.
constexpr uint32_t kNoWarrantyPass = 2;

void Show(const StatusDisplay& display, StatusControl control) { display.setVisible(control, true); }
void Hide(const StatusDisplay& display, StatusControl control) { display.setVisible(control, false); }

void ShowDirectXMissing(const StatusDisplay& display) {
  Hide(display, StatusControl::kDirectoryEdit);
  display.setStatusText(kDirectXText);
  Hide(display, StatusControl::kInstallButton);
  Show(display, StatusControl::kReadmeButton);
  Hide(display, StatusControl::kDirectoryLabel);
  Hide(display, StatusControl::kChangeDirectoryButton);
  display.pumpMessages();
}

// The failure with its cause, as the install reported it; a record filled
// from flags alone gets the flags' text and, below it, the entry whose name
// the install refused, if so.
void ShowInstallFailed(const StatusDisplay& display) {
  if (Installer.FailureStatus[0] != '\0') {
    display.setStatusText(Installer.FailureStatus);
  } else if (Installer.FolderBusy) {
    display.setStatusText(kFolderBusyStatusText);
  } else {
    std::string text = FailureText(Installer.ChecksumFailed, Installer.WriteFailed);
    if (Installer.RefusedName[0] != '\0') text += std::string("\n\n   ") + Installer.RefusedName;
    display.setStatusText(text.c_str());
  }
  Hide(display, StatusControl::kInstallButton);
  Show(display, StatusControl::kReadmeButton);
  Hide(display, StatusControl::kDirectoryLabel);
  Hide(display, StatusControl::kDirectoryEdit);
  Hide(display, StatusControl::kChangeDirectoryButton);
  Show(display, StatusControl::kCloseButton);
}

void ShowInstallDone(const StatusDisplay& display) {
  if (!Installer.CautionShown) {
    Installer.CautionShown = true;
    display.showCaution();
  }
  display.setStatusText(kCompletionText);
  Hide(display, StatusControl::kInstallButton);
  Hide(display, StatusControl::kDirectoryLabel);
  Hide(display, StatusControl::kDirectoryEdit);
  Show(display, StatusControl::kReadmeButton);
  Hide(display, StatusControl::kChangeDirectoryButton);
  Show(display, StatusControl::kCloseButton);
}

void ShowGameFolder(const StatusDisplay& display) {
  // The pass is counted before the box is shown: an evaluation nested in the
  // box's own message loop then finds the counter past the box's pass.
  uint32_t pass = Installer.StatusPasses++;
  if (pass == kNoWarrantyPass) AcceptNoWarrantyWith(display);

  if (!IsGameFolder(Installer.InstallDir)) {
    display.setStatusText(kNotFoundText);
    Hide(display, StatusControl::kInstallButton);
    Show(display, StatusControl::kReadmeButton);
    return;
  }
  display.setStatusText(HasCurrentVersionMarker(Installer.InstallDir) ? kCurrentVersionText : kOlderVersionText);
  Show(display, StatusControl::kDirectoryEdit);
  Show(display, StatusControl::kInstallButton);
  Show(display, StatusControl::kReadmeButton);
}

}  // namespace

bool AcceptNoWarrantyWith(const StatusDisplay& display) {
  if (Installer.NoWarrantyAsked) return Installer.NoWarrantyAccepted;
  // Marked before the box opens: its message loop may run an evaluation or
  // a queued Install, and neither may ask again nor go on meanwhile.
  Installer.NoWarrantyAsked = true;
  if (display.askNoWarranty() == kBoxCancel) display.exitProgram();
  Installer.NoWarrantyAccepted = true;
  return true;
}

void UpdateStatusWith(const StatusDisplay& display) {
  if (!Installer.DirectXProbed) {
    Installer.DirectXVersion = display.probeDirectX();
    Installer.DirectXProbed = true;
  }
  if (Installer.DirectXVersion < kLowestDirectXVersion) return ShowDirectXMissing(display);
  if (Installer.InstallFailed) return ShowInstallFailed(display);
  if (Installer.InstallDone) return ShowInstallDone(display);
  ShowGameFolder(display);
}

ProgressBarPaint LayoutProgressBar(const ProgressRectangle& bar, float fraction) {
  ProgressBarPaint paint = {};
  // volatile keeps every step in single precision, also on the x87 unit.
  volatile float width = static_cast<float>(bar.right - bar.left);
  volatile float filled = width * fraction;
  // The cast drops the fraction: a bar from 10 to 210 at 0.997 fills 199 pixels and ends at 209.
  paint.filledRight = bar.left + static_cast<int32_t>(filled);
  volatile float percent = fraction * 100.0f;
  // The text is rounded instead of cut, so the same 0.997 shows "100%"; a single digit is padded
  // to two places, as in " 5%".
  std::snprintf(paint.percent, sizeof paint.percent, "%2.0f%%", static_cast<double>(percent));
  return paint;
}
