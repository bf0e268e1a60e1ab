// The status display on the Win32 window: labels, buttons, message boxes and
// the painted progress bar.
#include <windows.h>

#include <cstdlib>

#include "platform/platform.h"
#include "probes/directx_probe.h"
#include "texts/status_texts.h"
#include "ui/install_log.h"
#include "ui/installer_state.h"
#include "ui/main_window.h"
#include "ui/record_install.h"
#include "ui/status.h"

namespace {

HWND Handle(void* handle) { return static_cast<HWND>(handle); }

HWND ControlWindow(StatusControl control) {
  switch (control) {
    case StatusControl::kDirectoryEdit:
      return Handle(Installer.DirectoryEdit);
    case StatusControl::kDirectoryLabel:
      return Handle(Installer.DirectoryLabel);
    case StatusControl::kChangeDirectoryButton:
      return Handle(Installer.ChangeDirectoryButton);
    case StatusControl::kInstallButton:
      return Handle(Installer.InstallButton);
    case StatusControl::kReadmeButton:
      return Handle(Installer.ReadmeButton);
  }
  return nullptr;
}

void SetStatusText(const char* text) {
  LogText(text);
  SetWindowTextA(Handle(Installer.StatusLabel), text);
}
void SetVisible(StatusControl control, bool visible) {
  ShowWindow(ControlWindow(control), visible ? SW_SHOW : SW_HIDE);
}

int AskNoWarranty() {
  int answer =
      MessageBoxA(Handle(Installer.MainWindow), kNoWarrantyText, kNoWarrantyTitle, MB_OKCANCEL | MB_SETFOREGROUND);
  LogLine(kNoWarrantyTitle, answer == IDCANCEL ? "cancelled" : "accepted");
  if (answer == IDCANCEL) CloseInstallLog();  // the program ends at once
  return answer;
}

void ShowCaution() {
  LogText(kCautionText);
  MessageBoxA(Handle(Installer.MainWindow), kCautionText, kCautionTitle, MB_OKCANCEL | MB_SETFOREGROUND);
}

void Exit() { std::exit(0); }

void PumpWindow() { platform::PumpPendingEvents(Installer.MainWindow); }

const StatusDisplay kWindowDisplay = {ProbeDirectXVersion, SetStatusText, SetVisible, AskNoWarranty,
                                      ShowCaution,         PumpWindow,    Exit};

}  // namespace

void UpdateStatus() {
  UpdateStatusWith(kWindowDisplay);
  KeepKeyboardFocus();
}

void PaintProgress(HWND window) {
  float fraction = RecordedProgress(Installer);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (Installer.InstallRunning) {
    const ProgressRectangle& bar = Installer.ProgressRect;
    Rectangle(dc, bar.left, bar.top, bar.right, bar.bottom);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    ProgressBarPaint layout = LayoutProgressBar(bar, fraction);
    Rectangle(dc, bar.left, bar.top, layout.filledRight, bar.bottom);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    RECT textRect = {bar.left, bar.top + 1, bar.right, bar.bottom};
    DrawTextA(dc, layout.percent, -1, &textRect, DT_CENTER | DT_VCENTER | DT_NOCLIP | DT_INTERNAL);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
  }
  EndPaint(window, &paint);
}
