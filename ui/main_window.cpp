#include "ui/main_window.h"

#include <cstdint>
#include <initializer_list>

#include "engine/install.h"
#include "platform/platform.h"
#include "resources/embedded_payload.h"
#include "texts/install_summary.h"
#include "texts/readme.h"
#include "texts/status_texts.h"
#include "ui/dir_browse.h"
#include "ui/install_log.h"
#include "ui/installer_state.h"
#include "ui/layout.h"
#include "ui/record_install.h"
#include "ui/show_readme.h"
#include "ui/status.h"

const char kMainWindowClass[] = "TH2InstallWClass";

namespace {

HWND Handle(void* handle) { return static_cast<HWND>(handle); }

// The control that had the keyboard focus when the window was last
// deactivated (by a message box, the chooser or another program).
HWND gFocusBeforeDeactivation = nullptr;

bool IsShownChild(HWND control) {
  HWND main = Handle(Installer.MainWindow);
  return control && main && IsChild(main, control) && IsWindowVisible(control);
}

void FocusFirstVisibleButton() {
  for (void* button : {Installer.InstallButton, Installer.ReadmeButton, Installer.ChangeDirectoryButton}) {
    if (IsShownChild(Handle(button))) {
      SetFocus(Handle(button));
      return;
    }
  }
}

// Enter presses the focused button: the dialog manager asks for the default
// button, and in this window that is the one with the focus.
LRESULT DefaultButton() {
  HWND focus = GetFocus();
  for (void* button : {Installer.InstallButton, Installer.ReadmeButton, Installer.ChangeDirectoryButton})
    if (focus == Handle(button) && IsShownChild(focus)) return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
  return 0;
}

void OnActivate(HWND window, WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == WA_INACTIVE) {
    HWND focus = GetFocus();
    gFocusBeforeDeactivation = IsShownChild(focus) ? focus : nullptr;
    DefWindowProcA(window, WM_ACTIVATE, wParam, lParam);
    return;
  }
  DefWindowProcA(window, WM_ACTIVATE, wParam, lParam);  // focuses the window itself
  if (IsShownChild(gFocusBeforeDeactivation))
    SetFocus(gFocusBeforeDeactivation);
  else
    FocusFirstVisibleButton();
}

HWND MakeControl(HWND parent, const char* windowClass, const char* text, DWORD style, int x, int y, int width,
                 int height, int id, HGDIOBJ font) {
  HWND control = CreateWindowExA(0, windowClass, text, style, x, y, width, height, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 static_cast<HINSTANCE>(Installer.Instance), nullptr);
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  return control;
}

void CopyEditIntoInstallDir(HWND window) {
  GetDlgItemTextA(window, kDirectoryEditId, Installer.InstallDir, sizeof Installer.InstallDir);
}

// The engine announces the install once its pack file passed the write test.
void AnnounceInstall(const char* text) {
  LogText(text);
  SetWindowTextA(Handle(Installer.StatusLabel), text);
  ShowWindow(Handle(Installer.InstallButton), SW_HIDE);
  ShowWindow(Handle(Installer.ReadmeButton), SW_HIDE);
}

void ChooseDirectory(HWND window) {
  CopyEditIntoInstallDir(window);
  DialogBoxParamA(static_cast<HINSTANCE>(Installer.Instance), "DIRBROWSE", window, DirBrowseProc,
                  reinterpret_cast<LPARAM>(Installer.InstallDir));
  SetDlgItemTextA(window, kDirectoryEditId, Installer.InstallDir);
  UpdateStatus();
}

void Install() {
  // The install runs once per run of the program; a click that was still
  // queued when it started must not start it again from inside its own pump.
  if (Installer.InstallRunning || Installer.InstallDone || Installer.InstallFailed) return;
  Payload payload;
  FindEmbeddedPayload(&payload.data, &payload.size, &payload.checksum);
  InstallSession session(Installer.InstallDir, payload);
  session.announce = AnnounceInstall;
  // The bar is painted from the record; the pump lets the window repaint.
  session.progress.show = [&session](float) {
    RecordProgress(session.progress, Installer);
    platform::PumpPendingEvents(Installer.MainWindow);
  };
  BeginInstallDisplay();
  RunInstall(session);
  RecordOutcome(session, Installer);
  if (Installer.InstallDone) {
    char summary[512];
    FormatInstallSummary(session.report.extraction, summary, sizeof summary);
    LogLine("Done", summary);
  }
  EndInstallDisplay();
}

LRESULT OnCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case kDirectoryEditId:
      // While the install runs the folder must not change under it.
      if (!Installer.InstallRunning) {
        CopyEditIntoInstallDir(window);
        UpdateStatus();
      }
      return DefWindowProcA(window, message, wParam, lParam);
    case kChangeDirectoryId:
      ChooseDirectory(window);
      return 0;
    case kInstallId:
      Install();
      return 0;
    case kReadmeId:
      ShowReadme();
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

ATOM RegisterMainClass(HINSTANCE instance) {
  WNDCLASSA windowClass = {};
  windowClass.style = CS_DBLCLKS | CS_CLASSDC;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kMainWindowClass;
  return RegisterClassA(&windowClass);
}

int CreateMainWindow(HINSTANCE instance, int showMode) {
  Installer.Instance = instance;
  HWND window = CreateWindowExA(0, kMainWindowClass, kMainWindowTitle, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                CW_USEDEFAULT, CW_USEDEFAULT, 520, 380, nullptr, nullptr, instance, nullptr);
  if (!window) return 0;
  HANDLE icon = LoadImageA(instance, MAKEINTRESOURCEA(kIconResource), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                           GetSystemMetrics(SM_CYSMICON), 0);
  SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  Installer.MainWindow = window;
  ShowWindow(window, showMode);
  UpdateWindow(window);
  UpdateStatus();
  // The first evaluation decided which buttons show; the first of them
  // starts with the focus.
  if (GetActiveWindow() == window) FocusFirstVisibleButton();
  return 1;
}

void CreateControls(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  const int w = client.right;
  HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
  const DWORD label = WS_CHILD | WS_VISIBLE;
  // Tab stops in creation order: Install, View Readme, Change Directory, the
  // edit box; the dialog manager skips the hidden ones.
  const DWORD button = WS_CHILD | WS_BORDER | WS_TABSTOP | BS_PUSHBUTTON;

  Installer.TitleLabel = MakeControl(window, "static", kMainWindowTitle, label | SS_CENTER, 8, 4, w - 16, 20, 0, font);
  Installer.StatusLabel = MakeControl(window, "static", "", label | SS_LEFT, 8, 24, w - 16, 264, kStatusLabelId, font);
  Installer.InstallButton = MakeControl(window, "button", "Install", button, MiddleButtonX(w, kInstallShare), 290,
                                        kMiddleButtonWidth, 20, kInstallId, font);
  Installer.ReadmeButton = MakeControl(window, "button", "View Readme", button, MiddleButtonX(w, kReadmeShare), 290,
                                       kMiddleButtonWidth, 20, kReadmeId, font);
  Installer.DirectoryLabel =
      MakeControl(window, "static", "Directory to install to:", label | SS_LEFT, 8, 310, 320, 20, 0, font);
  Installer.ChangeDirectoryButton = MakeControl(window, "button", "Change Directory", button | WS_VISIBLE, w - 108, 310,
                                                100, 20, kChangeDirectoryId, font);
  Installer.DirectoryEdit = MakeControl(window, "EDIT", Installer.InstallDir,
                                        WS_CHILD | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL | ES_WANTRETURN, 8,
                                        330, w - 16, 20, kDirectoryEditId, font);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      CreateControls(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_PAINT:
      PaintProgress(window);
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_COMMAND:
      return OnCommand(window, message, wParam, lParam);
    case WM_ACTIVATE:
      OnActivate(window, wParam, lParam);
      return 0;
    case DM_GETDEFID:
      return DefaultButton();
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

void BeginInstallDisplay() {
  Installer.InstallRunning = true;
  ShowWindow(Handle(Installer.DirectoryLabel), SW_HIDE);
  ShowWindow(Handle(Installer.DirectoryEdit), SW_HIDE);
  ShowWindow(Handle(Installer.ChangeDirectoryButton), SW_HIDE);
}

void EndInstallDisplay() {
  Installer.InstallRunning = false;
  // Closed during the install: the quit request is queued and the program
  // ends as soon as this command returns; nothing is left to show.
  if (!IsWindow(Handle(Installer.MainWindow))) return;
  UpdateStatus();
  InvalidateRect(Handle(Installer.MainWindow), nullptr, TRUE);
}

int RunMessageLoop() {
  MSG message;
  BOOL got;
  while ((got = GetMessageA(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) return 0;  // no message to return
    HWND main = Handle(Installer.MainWindow);
    if (main && IsWindow(main) && IsDialogMessageA(main, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}

void KeepKeyboardFocus() {
  HWND main = Handle(Installer.MainWindow);
  // While a box or the chooser is open, the focus is theirs.
  if (!main || GetActiveWindow() != main) return;
  if (!IsShownChild(GetFocus())) FocusFirstVisibleButton();
}
