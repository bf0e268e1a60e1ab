// What the driver tests of the real TH2Patch13.exe share: finding and
// reading its windows, waiting, screenshots, the registry value it writes,
// one run of the program, and the game folders it is run on.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/game_folder.h"
#include "platform/resource_ids.h"
#include "test_support.h"
#include "texts/status_texts.h"

namespace driver {

using testing_support::FileExists;
using testing_support::MakeDir;
using testing_support::ScratchDir;
using testing_support::WriteFile;

constexpr char kMarker[] = "TH2_v13 DoreduDari1.txt";

std::string TextOf(HWND window);
// The first visible top-level window of the process with that class (and
// title, unless null).
HWND FindTopLevel(DWORD process, const char* className, const char* title);
bool WaitUntil(const std::function<bool()>& done, int timeoutMs, const std::function<void()>& meanwhile = nullptr);
bool Screenshot(const std::string& name, DWORD process, HWND window, const std::function<bool()>& stateHolds = nullptr);
bool ReadInstallDir(std::string* value);
void ForgetInstallDir();
// Removes the patch's entry in Programs and Features that an earlier test's
// install left (its folder is gone with that test's scratch folder).
void ForgetPatchEntry();
// A value of that entry: its type (0 when it is missing) and its text, or
// its number in decimal.
struct PatchEntryValue {
  DWORD type = 0;
  std::string text;
};
PatchEntryValue ReadPatchEntryValue(const char* name);
bool PatchEntryExists();

// ---- Runs without the main window ------------------------------------------

// How a run that should show no window (/S) or only a box (/?) went.
struct BoxlessRun {
  int exitCode = -1;          // -1: still running at the timeout (then ended)
  bool showedWindow = false;  // a visible top-level window of it appeared
  std::string errors;         // what it wrote on standard error
};
// Runs `exe` with `commandLine` until it ends, watching its windows and
// reading its standard error.
BoxlessRun RunWithoutWindows(const char* exe, const std::string& commandLine, int timeoutMs = 120000);

// Starts `exe`, waits for its message box titled `title`, hands the box's
// text to `text` (and the box to `look`, if given), presses OK and returns
// the exit code (-1 when no box came or the program did not end).
int AnswerBoxOfRun(const char* exe, const std::string& commandLine, const char* title, std::string* text,
                   const std::function<void(HWND box, DWORD process)>& look = nullptr);

// The lines of a message box's text that do not fit its text's width on one
// line, measured in the system's message-box font: the box breaks them.
std::vector<std::string> BrokenLines(HWND box);

// A control's rectangle in its parent's client pixels.
RECT PlaceOf(HWND control);
// The screen's dots per inch in this process (the programs it starts see the
// same unless the prefix's setting changed since).
int ScreenDpi();
// Whether a push button's text, in the system's GUI font, fits inside its
// raised edge with the room the focus rectangle takes.
bool TextFitsButton(HWND button, std::string* why);

// ---- One run of the installer -----------------------------------------------

class Installer13 {
 public:
  Installer13(const char* exe, const std::string& commandLine) {
    std::string command = std::string("\"") + exe + "\" " + commandLine;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    started_ = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_);
    if (!started_) return;
    WaitUntil(
        [&] {
          window_ = FindTopLevel(process_.dwProcessId, "TH2InstallWClass", nullptr);
          return window_ != nullptr;
        },
        20000);
    if (window_) status_ = GetDlgItem(window_, kStatusLabelId);
  }
  ~Installer13() {
    if (!started_) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }

  bool ready() const { return window_ && status_; }
  HWND window() const { return window_; }
  HWND control(int id) const { return GetDlgItem(window_, id); }
  bool visible(int id) const { return IsWindowVisible(control(id)) != FALSE; }
  std::string status() const { return TextOf(status_); }
  HWND box(const char* title) const { return FindTopLevel(process_.dwProcessId, "#32770", title); }
  bool Shot(const std::string& name, const std::function<bool()>& stateHolds = nullptr) const {
    return Screenshot(name, process_.dwProcessId, window_, stateHolds);
  }

  // The No Warranty box may come at any evaluation; answered with `answer`.
  void AnswerNoWarranty(int answer, const char* screenshot = nullptr) {
    HWND found = box(kNoWarrantyTitle);
    if (!found) return;
    ++noWarrantyBoxes;
    EXPECT_EQ(TextOf(GetDlgItem(found, 0xFFFF)), kNoWarrantyText);
    if (screenshot) Shot(screenshot);
    PostMessageA(found, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(found, answer)));
    WaitUntil([&] { return !IsWindow(found); }, 5000);
  }

  bool WaitForStatus(const char* text, int timeoutMs = 20000) {
    return WaitUntil([&] { return status() == text; }, timeoutMs, [&] { AnswerNoWarranty(IDOK); });
  }

  // Sets the edit box's text as typing would; the box it may raise is
  // answered meanwhile, since the call returns only after the evaluation.
  void Type(const std::string& text, int answer = IDOK, const char* screenshot = nullptr) {
    std::atomic<bool> done{false};
    HWND edit = control(kDirectoryEditId);
    std::thread typist([&] {
      SetWindowTextA(edit, text.c_str());
      done = true;
    });
    WaitUntil([&] { return done.load(); }, 20000, [&] { AnswerNoWarranty(answer, screenshot); });
    typist.join();
  }

  void Click(int id) { PostMessageA(control(id), BM_CLICK, 0, 0); }

  // Holds the program's window thread, so that what is queued meanwhile is
  // all waiting when it goes on.
  void Pause() { SuspendThread(process_.hThread); }
  void Resume() { ResumeThread(process_.hThread); }

  // Exit code once the program ended, -1 while it runs.
  int ExitCode(int timeoutMs) {
    if (WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<int>(code);
  }

  int Close() {
    PostMessageA(window_, WM_CLOSE, 0, 0);
    return ExitCode(10000);
  }

  int noWarrantyBoxes = 0;

 private:
  bool started_ = false;
  PROCESS_INFORMATION process_ = {};
  HWND window_ = nullptr;
  HWND status_ = nullptr;
};

// ---- Game folders -------------------------------------------------------------

class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetInstallDir();
    ForgetPatchEntry();
  }

  // An installation older than this patch: the game's two files, user
  // folders with content, and a loose mesh the install removes.
  std::string MakeOlderGame(const char* name = "game") {
    std::string game = scratch_.path() + "\\" + name;
    MakeDir(game);
    WriteFile(game + "\\thold.exe", "game program");
    WriteFile(game + "\\data.pak", "game data");
    for (const char* folder : {"addon", "saved", "logs"}) {
      MakeDir(game + "\\" + folder);
      WriteFile(game + "\\" + folder + "\\mine.txt", std::string("user file in ") + folder);
    }
    MakeDir(game + "\\data");
    MakeDir(game + "\\data\\bindata");
    WriteFile(game + "\\data\\bindata\\box.msh", "loose mesh");
    return game;
  }

  // Folders of `game` whose names start with `prefix`, other than `prefix` itself.
  static int SetAsideFolders(const std::string& game, const char* prefix) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((game + "\\" + prefix + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && lstrcmpiA(found.cFileName, prefix)) ++count;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
  }

  // The real program with `switches`, a log and /D=game, without a window
  // (a window or box fails the test); its exit code.
  static int RunLogged(const std::string& switches, const std::string& log, const std::string& game) {
    DeleteFileA(log.c_str());
    const BoxlessRun result = RunWithoutWindows(TH2_INSTALLER_EXE, switches + " /LOG=" + log + " /D=" + game);
    EXPECT_FALSE(result.showedWindow) << switches;
    return result.exitCode;
  }

  static void ExpectUntouched(const std::string& game) {
    EXPECT_EQ(SetAsideFolders(game, "addon"), 0);
    EXPECT_TRUE(FileExists(game + "\\addon\\mine.txt"));
    EXPECT_TRUE(FileExists(game + "\\data\\bindata\\box.msh"));
    EXPECT_FALSE(FileExists(game + "\\addon\\" + kMarker));
    std::string value;
    EXPECT_FALSE(ReadInstallDir(&value)) << "registry holds " << value;
  }

  ScratchDir scratch_;
};

}  // namespace driver
