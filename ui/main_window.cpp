#include "ui/main_window.h"

#include <cstdint>
#include <initializer_list>

#include "engine/install.h"
#include "platform/platform.h"
#include "resources/embedded_payload.h"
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

const char kInstallLabel[] = "Install";
const char kReadmeLabel[] = "View Readme";
const char kChangeDirectoryLabel[] = "Change Directory";
const char kCloseLabel[] = "Close";

HWND Handle(void* handle) { return static_cast<HWND>(handle); }

// The control that had the keyboard focus when the window was last
// deactivated (by a message box, the chooser or another program).
HWND gFocusBeforeDeactivation = nullptr;

bool IsShownChild(HWND control) {
  HWND main = Handle(Installer.MainWindow);
  return control && main && IsChild(main, control) && IsWindowVisible(control);
}

void FocusFirstVisibleButton() {
  for (void* button :
       {Installer.InstallButton, Installer.ReadmeButton, Installer.CloseButton, Installer.ChangeDirectoryButton}) {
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
  for (void* button :
       {Installer.InstallButton, Installer.ReadmeButton, Installer.CloseButton, Installer.ChangeDirectoryButton})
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

HWND MakeControl(HWND parent, const char* windowClass, const char* text, DWORD style, const ControlRect& at, int id,
                 HGDIOBJ font) {
  HWND control = CreateWindowExA(0, windowClass, text, style, at.left, at.top, at.width, at.height, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 static_cast<HINSTANCE>(Installer.Instance), nullptr);
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  return control;
}

// The screen's dots per inch, as the system font was made for.
int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : kBaseDpi;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kBaseDpi;
}

TextExtent MeasureText(HDC dc, const char* text) {
  SIZE size = {};
  GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
  return {static_cast<int32_t>(size.cx), static_cast<int32_t>(size.cy)};
}

ButtonTexts MeasureButtonTexts(HWND window, HGDIOBJ font) {
  ButtonTexts texts = {};
  HDC dc = GetDC(window);
  if (!dc) return texts;
  HGDIOBJ previous = SelectObject(dc, font);
  texts.install = MeasureText(dc, kInstallLabel);
  texts.readme = MeasureText(dc, kReadmeLabel);
  texts.changeDirectory = MeasureText(dc, kChangeDirectoryLabel);
  texts.close = MeasureText(dc, kCloseLabel);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  return texts;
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
  // Asked here unless a status evaluation asked it already; nothing has
  // changed yet, and Cancel ends the program.
  if (!AcceptNoWarranty()) return;
  // The window was closed instead of answering: the player left.
  if (!IsWindow(Handle(Installer.MainWindow))) return;
  Payload payload;
  FindEmbeddedPayload(&payload.data, &payload.size, &payload.checksum);
  InstallSession session(Installer.InstallDir, payload);
  session.announce = AnnounceInstall;
  AddUninstallEntry(session);
  // The bar is painted from the record; the pump lets the window repaint.
  session.progress.show = [&session](float) {
    RecordProgress(session.progress, Installer);
    platform::PumpPendingEvents(Installer.MainWindow);
  };
  BeginInstallDisplay();
  RunInstall(session);
  RecordOutcome(session, Installer);
  if (Installer.InstallDone) LogInstallDone(session.report);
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
    case kCloseId:
      PostMessageA(window, WM_CLOSE, 0, 0);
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
  const WindowSize size = MainWindowSize(ScreenDpi());
  HWND window =
      CreateWindowExA(0, kMainWindowClass, kMainWindowTitle, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT,
                      CW_USEDEFAULT, size.width, size.height, nullptr, nullptr, instance, nullptr);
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
  HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
  const MainWindowLayout at = LayOutMainWindow(ScreenDpi(), client.right, MeasureButtonTexts(window, font));
  const DWORD label = WS_CHILD | WS_VISIBLE;
  // Tab stops in creation order: Install, View Readme, Change Directory, the
  // edit box, Close; the dialog manager skips the hidden ones.
  const DWORD button = WS_CHILD | WS_BORDER | WS_TABSTOP | BS_PUSHBUTTON;

  Installer.TitleLabel = MakeControl(window, "static", kMainWindowTitle, label | SS_CENTER, at.title, 0, font);
  Installer.StatusLabel = MakeControl(window, "static", "", label | SS_LEFT, at.status, kStatusLabelId, font);
  Installer.InstallButton = MakeControl(window, "button", kInstallLabel, button, at.install, kInstallId, font);
  Installer.ReadmeButton = MakeControl(window, "button", kReadmeLabel, button, at.readme, kReadmeId, font);
  Installer.DirectoryLabel =
      MakeControl(window, "static", "Directory to install to:", label | SS_LEFT, at.directoryLabel, 0, font);
  Installer.ChangeDirectoryButton = MakeControl(window, "button", kChangeDirectoryLabel, button | WS_VISIBLE,
                                                at.changeDirectory, kChangeDirectoryId, font);
  Installer.DirectoryEdit = MakeControl(window, "EDIT", Installer.InstallDir,
                                        WS_CHILD | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL | ES_WANTRETURN,
                                        at.edit, kDirectoryEditId, font);
  Installer.CloseButton = MakeControl(window, "button", kCloseLabel, button, at.close, kCloseId, font);
  Installer.ProgressRect = {at.progress.left, at.progress.top, at.progress.left + at.progress.width,
                            at.progress.top + at.progress.height};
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
