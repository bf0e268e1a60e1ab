#include "ui/main_window.h"

#include <cstdint>

#include "engine/install.h"
#include "engine/installer_state.h"
#include "ui/dir_browse.h"
#include "ui/layout.h"
#include "ui/readme.h"
#include "ui/status.h"

const char kMainWindowClass[] = "TH2InstallWClass";
const char kMainWindowTitle[] = "Tarnhold II Patch 1.3 DoreduDari1 Installer";

namespace {

HWND Handle(void* handle) { return static_cast<HWND>(handle); }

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
  BeginInstallDisplay();
  RunInstall();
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
  SetInstallAnnouncer(AnnounceInstall);
  ShowWindow(window, showMode);
  UpdateWindow(window);
  UpdateStatus();
  return 1;
}

void CreateControls(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  const int w = client.right;
  HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
  const DWORD label = WS_CHILD | WS_VISIBLE;
  const DWORD button = WS_CHILD | WS_BORDER | BS_PUSHBUTTON;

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
  Installer.DirectoryEdit =
      MakeControl(window, "EDIT", Installer.InstallDir, WS_CHILD | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL | ES_WANTRETURN,
                  8, 330, w - 16, 20, kDirectoryEditId, font);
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
