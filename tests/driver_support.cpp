#include "driver_support.h"

#include <cstdio>
#include <cstring>
#include <thread>

#include "engine/uninstall_entry.h"
#include "screen_capture.h"

namespace driver {

using testing_support::CaptureScreen;
using testing_support::IsOneColour;
using testing_support::SavePng;
using testing_support::ScreenPicture;

// ---- Looking at the installer's windows -------------------------------------

std::string TextOf(HWND window) {
  char text[8192] = {};
  SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

namespace {

struct WindowVisit {
  DWORD process;
  const std::function<void(HWND)>* visit;
};

BOOL CALLBACK VisitIfOwned(HWND window, LPARAM context) {
  const WindowVisit* search = reinterpret_cast<const WindowVisit*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->process && IsWindowVisible(window)) (*search->visit)(window);
  return TRUE;
}

// Calls `visit` for every visible top-level window of the process.
void ForEachWindowOf(DWORD process, const std::function<void(HWND)>& visit) {
  WindowVisit search = {process, &visit};
  EnumWindows(VisitIfOwned, reinterpret_cast<LPARAM>(&search));
}

std::string ClassOf(HWND window) {
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  return className;
}

}  // namespace

HWND FindTopLevel(DWORD process, const char* className, const char* title) {
  HWND found = nullptr;
  ForEachWindowOf(process, [&](HWND window) {
    if (!found && ClassOf(window) == className && (!title || TextOf(window) == title)) found = window;
  });
  return found;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs, const std::function<void()>& meanwhile) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < static_cast<DWORD>(timeoutMs);) {
    if (done()) return true;
    if (meanwhile) meanwhile();
    Sleep(20);
  }
  return done();
}

BOOL CALLBACK ChildWaitsForPaint(HWND child, LPARAM pending) {
  if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) *reinterpret_cast<bool*>(pending) = true;
  return TRUE;
}

// Whether a visible window of the process, or a control in one, still has
// a part to paint.
bool PaintPending(DWORD process) {
  bool pending = false;
  ForEachWindowOf(process, [&](HWND window) {
    if (GetUpdateRect(window, nullptr, FALSE)) pending = true;
    EnumChildWindows(window, ChildWaitsForPaint, reinterpret_cast<LPARAM>(&pending));
  });
  return pending;
}

// Saves the screen once the process's windows have painted and their pixels
// have stood still on screen for a moment. The picture is read back in this
// process, so it shows the state the test is in; a shot whose window area is
// one flat colour (black: nothing drawn yet) fails the test.
//
// A picture that moves (the progress bar) never stands still: for it,
// `stateHolds` says after each capture whether the state is still the one
// to show, and the first painted capture taken inside that state is saved.
// False when the state ended before such a capture.
bool Screenshot(const std::string& name, DWORD process, HWND window, const std::function<bool()>& stateHolds) {
  // Boxes that just appeared are drawn again: Wine hands their pixels to X
  // only later.
  ForEachWindowOf(process, [](HWND window) {
    if (ClassOf(window) == "#32770")
      RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  });
  ScreenPicture previous, current;
  RECT area = {};
  bool taken = false;
  for (DWORD start = GetTickCount(); !taken && GetTickCount() - start < 15000;) {
    if (stateHolds && !stateHolds()) break;
    Sleep(stateHolds ? 20 : 100);
    if (PaintPending(process)) continue;
    if (!CaptureScreen(&current)) break;
    GetWindowRect(window, &area);
    const bool painted = !IsOneColour(current, area);
    taken = painted && (stateHolds ? stateHolds() : current.pixels == previous.pixels);
    if (!taken) std::swap(previous, current);
  }
  if (stateHolds && !taken) {
    std::printf("screenshot %s: the state ended before a picture of it\n", name.c_str());
    return false;
  }
  EXPECT_FALSE(current.pixels.empty()) << name << ": the screen could not be read";
  EXPECT_FALSE(IsOneColour(current, area)) << name << ": the window is one flat colour on screen";
  EXPECT_TRUE(taken) << name << ": the picture did not settle";
  // Shots of a run at another dpi keep their own names.
  const std::string suffix = ScreenDpi() == 96 ? "" : "_" + std::to_string(ScreenDpi()) + "dpi";
  const std::string path = std::string(TH2_SCREENSHOT_DIR) + "/" + name + suffix + ".png";
  EXPECT_TRUE(SavePng(current, path)) << path;
  std::printf("screenshot %s%s.png\n", name.c_str(), suffix.c_str());
  return taken;
}

// ---- The registry value the install writes -----------------------------------

bool ReadInstallDir(std::string* value) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGameRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  char buffer[300] = {};
  DWORD size = sizeof buffer - 1;
  LONG result = RegQueryValueExA(key, kFolderValue, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return false;
  *value = std::string(buffer, size);
  return true;
}

void ForgetInstallDir() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGameRegistryKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, kFolderValue);
  RegCloseKey(key);
}

void ForgetPatchEntry() { RegDeleteKeyA(HKEY_LOCAL_MACHINE, kPatchEntryKey); }

PatchEntryValue ReadPatchEntryValue(const char* name) {
  PatchEntryValue value;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPatchEntryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
  char buffer[1024] = {};
  DWORD size = sizeof buffer - 1;
  DWORD type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS) {
    value.type = type;
    if (type == REG_DWORD) {
      DWORD number = 0;
      std::memcpy(&number, buffer, sizeof number);
      value.text = std::to_string(number);
    } else {
      value.text = buffer;
    }
  }
  RegCloseKey(key);
  return value;
}

bool PatchEntryExists() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPatchEntryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

namespace {

// `errors`, when given, becomes the program's standard error.
bool StartProgram(const char* exe, const std::string& commandLine, PROCESS_INFORMATION* process,
                  HANDLE errors = nullptr) {
  std::string command = std::string("\"") + exe + "\" " + commandLine;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  if (errors) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = errors;
  }
  return CreateProcessA(nullptr, &command[0], nullptr, nullptr, errors != nullptr, 0, nullptr, nullptr, &startup,
                        process) != 0;
}

// The exit code once the program ended within the time, else -1 (and it is ended).
int FinishProgram(PROCESS_INFORMATION* process, int timeoutMs) {
  int code = -1;
  if (WaitForSingleObject(process->hProcess, timeoutMs) == WAIT_OBJECT_0) {
    DWORD exitCode = 0;
    GetExitCodeProcess(process->hProcess, &exitCode);
    code = static_cast<int>(exitCode);
  } else {
    TerminateProcess(process->hProcess, 1);
  }
  CloseHandle(process->hThread);
  CloseHandle(process->hProcess);
  return code;
}

}  // namespace

BoxlessRun RunWithoutWindows(const char* exe, const std::string& commandLine, int timeoutMs) {
  BoxlessRun run;
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0)) return run;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  PROCESS_INFORMATION process = {};
  const bool started = StartProgram(exe, commandLine, &process, writeEnd);
  CloseHandle(writeEnd);  // the pipe ends when the program's copy closes
  std::thread reader([&] {
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got) run.errors.append(buffer, got);
  });
  if (started) {
    const auto ended = [&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; };
    WaitUntil(ended, timeoutMs, [&] { ForEachWindowOf(process.dwProcessId, [&](HWND) { run.showedWindow = true; }); });
    run.exitCode = FinishProgram(&process, 0);
  }
  reader.join();
  CloseHandle(readEnd);
  return run;
}

int AnswerBoxOfRun(const char* exe, const std::string& commandLine, const char* title, std::string* text,
                   const std::function<void(HWND box, DWORD process)>& look) {
  PROCESS_INFORMATION process = {};
  if (!StartProgram(exe, commandLine, &process)) return -1;
  HWND box = nullptr;
  if (WaitUntil([&] { return (box = FindTopLevel(process.dwProcessId, "#32770", title)) != nullptr; }, 20000)) {
    *text = TextOf(GetDlgItem(box, 0xFFFF));
    if (look) look(box, process.dwProcessId);
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
  }
  return FinishProgram(&process, box ? 10000 : 0);
}

}  // namespace driver

namespace driver {

std::vector<std::string> BrokenLines(HWND box) {
  HWND label = GetDlgItem(box, 0xFFFF);
  RECT client = {};
  GetClientRect(label, &client);
  NONCLIENTMETRICSA metrics = {};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT font = CreateFontIndirectA(&metrics.lfMessageFont);
  HDC dc = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, font);
  std::vector<std::string> broken;
  const std::string text = TextOf(label);
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    RECT size = {0, 0, 0, 0};
    DrawTextA(dc, line.c_str(), -1, &size, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX);
    if (size.right > client.right) broken.push_back(line);
    start = end + 1;
  }
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return broken;
}

}  // namespace driver

namespace driver {

RECT PlaceOf(HWND control) {
  RECT place = {};
  GetWindowRect(control, &place);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
  return place;
}

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

bool TextFitsButton(HWND button, std::string* why) {
  const std::string text = TextOf(button);
  HDC dc = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SIZE size = {};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  RECT client = {};
  GetClientRect(button, &client);
  // A 2-pixel raised edge on each side, and inside it the focus rectangle
  // with a pixel's gap on either side of the text.
  const int roomX = 2 * (2 + 2), roomY = 2 * 2;
  const bool fits = size.cx + roomX <= client.right && size.cy + roomY <= client.bottom;
  *why = "\"" + text + "\" is " + std::to_string(size.cx) + " x " + std::to_string(size.cy) + " in a button of " +
         std::to_string(client.right) + " x " + std::to_string(client.bottom);
  return fits;
}

}  // namespace driver
