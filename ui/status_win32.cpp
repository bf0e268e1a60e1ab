// The status display on the Win32 window: labels, buttons, message boxes and
// the painted progress bar.
#include <windows.h>

#include <cstdlib>

#include "platform/platform.h"
#include "probes/directx_probe.h"
#include "probes/directx_probe_ahead.h"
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
    case StatusControl::kCloseButton:
      return Handle(Installer.CloseButton);
  }
  return nullptr;
}

// Logs the text before showing it, so the install log follows what the status label says.
void SetStatusText(const char* text) {
  LogText(text);
  SetWindowTextA(Handle(Installer.StatusLabel), text);
}
void SetVisible(StatusControl control, bool visible) {
  ShowWindow(ControlWindow(control), visible ? SW_SHOW : SW_HIDE);
}

// Keys typed before a box opened were meant for the window; left in the
// queue, the box's own loop would hand them to its buttons (a Space or an
// Enter would answer it unread).
void DropQueuedKeys() {
  MSG message;
  while (PeekMessageA(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
}

int AskNoWarranty() {
  DropQueuedKeys();
  int answer =
      MessageBoxA(Handle(Installer.MainWindow), kNoWarrantyText, kNoWarrantyTitle, MB_OKCANCEL | MB_SETFOREGROUND);
  LogLine(kNoWarrantyTitle, answer == IDCANCEL ? "cancelled" : "accepted");
  if (answer == IDCANCEL) CloseInstallLog();  // the program ends at once
  return answer;
}

void ShowCaution() {
  LogText(kCautionText);
  // The install has finished: there is nothing left to cancel.
  DropQueuedKeys();
  MessageBoxA(Handle(Installer.MainWindow), kCautionText, kCautionTitle, MB_OK | MB_SETFOREGROUND);
}

// Does not return: static objects are destroyed, but locals of the functions still on the call
// stack are not.
void Exit() { std::exit(0); }

void PumpWindow() { platform::PumpPendingEvents(Installer.MainWindow); }

DirectXProbeAhead* gDirectXProbe = nullptr;

uint32_t AwaitDirectXProbe() { return gDirectXProbe ? gDirectXProbe->Result() : ProbeDirectXVersion(); }

const StatusDisplay kWindowDisplay = {AwaitDirectXProbe, SetStatusText, SetVisible, AskNoWarranty,
                                      ShowCaution,       PumpWindow,    Exit};

}  // namespace

void UseDirectXProbe(DirectXProbeAhead* probe) { gDirectXProbe = probe; }

// Focus is handled last, because the update can show or hide controls through SetVisible.
void UpdateStatus() {
  UpdateStatusWith(kWindowDisplay);
  KeepKeyboardFocus();
}

bool AcceptNoWarranty() { return AcceptNoWarrantyWith(kWindowDisplay); }

namespace {

// The percentage centred in the bar, in `colour`, limited to `clip`.
void DrawPercent(HDC dc, const RECT& bar, const RECT& clip, const char* percent, COLORREF colour) {
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  SetTextColor(dc, colour);
  RECT text = bar;
  DrawTextA(dc, percent, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  RestoreDC(dc, saved);
}

}  // namespace

// Drawn as the system's own progress bar looks: a sunken frame, the done part
// in the selection colour, and the percentage readable on either part.
void PaintProgress(HWND window) {
  float fraction = RecordedProgress(Installer);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (Installer.InstallRunning) {
    const ProgressRectangle& bar = Installer.ProgressRect;
    const ProgressBarPaint layout = LayoutProgressBar(bar, fraction);
    RECT inside = {bar.left, bar.top, bar.right, bar.bottom};
    DrawEdge(dc, &inside, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    RECT done = inside;
    done.right = layout.filledRight < inside.right ? layout.filledRight : inside.right;
    if (done.right < done.left) done.right = done.left;
    RECT left = inside;
    left.left = done.right;
    FillRect(dc, &done, GetSysColorBrush(COLOR_HIGHLIGHT));
    FillRect(dc, &left, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    DrawPercent(dc, inside, done, layout.percent, GetSysColor(COLOR_HIGHLIGHTTEXT));
    DrawPercent(dc, inside, left, layout.percent, GetSysColor(COLOR_WINDOWTEXT));
    SelectObject(dc, oldFont);
  }
  EndPaint(window, &paint);
}
