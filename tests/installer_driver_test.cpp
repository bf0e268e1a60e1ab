// Drives the real TH2Patch13.exe under Wine (or Windows): starts it on a game
// folder, reads its window, answers its boxes, uses the chooser and checks
// what the install left on disk and in the registry. Screenshots of the main
// states go to the build's screenshots folder.
#include <windows.h>
// windows.h first: commctrl.h relies on its types.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "engine/installer_state.h"
#include "screen_capture.h"
#include "test_support.h"
#include "ui/status_texts.h"

using testing_support::CaptureScreen;
using testing_support::FileExists;
using testing_support::IsOneColour;
using testing_support::MakeDir;
using testing_support::SavePng;
using testing_support::ScratchDir;
using testing_support::ScreenPicture;
using testing_support::WriteFile;

namespace {

const char kMarker[] = "TH2_v13 DoreduDari1.txt";

// ---- Looking at the installer's windows -------------------------------------

std::string TextOf(HWND window) {
  char text[8192] = {};
  SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

struct Search {
  DWORD process;
  const char* className;
  const char* title;  // null: any
  HWND found;
};

BOOL CALLBACK MatchTopLevel(HWND window, LPARAM context) {
  Search* search = reinterpret_cast<Search*>(context);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  if (process != search->process || std::strcmp(className, search->className) || !IsWindowVisible(window)) return TRUE;
  if (search->title && TextOf(window) != search->title) return TRUE;
  search->found = window;
  return FALSE;
}

HWND FindTopLevel(DWORD process, const char* className, const char* title) {
  Search search = {process, className, title, nullptr};
  EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

BOOL CALLBACK MatchStatusLabel(HWND child, LPARAM context) {
  char className[64] = {};
  GetClassNameA(child, className, sizeof className);
  RECT rect;
  GetWindowRect(child, &rect);
  // The status label is the tall static control.
  if (!lstrcmpiA(className, "static") && rect.bottom - rect.top == 264) {
    *reinterpret_cast<HWND*>(context) = child;
    return FALSE;
  }
  return TRUE;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs, const std::function<void()>& meanwhile = nullptr) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < static_cast<DWORD>(timeoutMs);) {
    if (done()) return true;
    if (meanwhile) meanwhile();
    Sleep(20);
  }
  return done();
}

// Boxes that just appeared are drawn again: Wine hands their pixels to X
// only later.
BOOL CALLBACK RedrawBoxes(HWND window, LPARAM process) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  if (owner == static_cast<DWORD>(process) && IsWindowVisible(window) && !std::strcmp(className, "#32770"))
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  return TRUE;
}

BOOL CALLBACK ChildWaitsForPaint(HWND child, LPARAM pending) {
  if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) *reinterpret_cast<bool*>(pending) = true;
  return TRUE;
}

struct PaintSearch {
  DWORD process;
  bool pending;
};

BOOL CALLBACK WindowWaitsForPaint(HWND window, LPARAM context) {
  PaintSearch* search = reinterpret_cast<PaintSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->process || !IsWindowVisible(window)) return TRUE;
  if (GetUpdateRect(window, nullptr, FALSE)) search->pending = true;
  EnumChildWindows(window, ChildWaitsForPaint, reinterpret_cast<LPARAM>(&search->pending));
  return TRUE;
}

// Whether a visible window of the process, or a control in one, still has
// a part to paint.
bool PaintPending(DWORD process) {
  PaintSearch search = {process, false};
  EnumWindows(WindowWaitsForPaint, reinterpret_cast<LPARAM>(&search));
  return search.pending;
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
bool Screenshot(const std::string& name, DWORD process, HWND window,
                const std::function<bool()>& stateHolds = nullptr) {
  EnumWindows(RedrawBoxes, static_cast<LPARAM>(process));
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
  const std::string path = std::string(TH2_SCREENSHOT_DIR) + "/" + name + ".png";
  EXPECT_TRUE(SavePng(current, path)) << path;
  std::printf("screenshot %s.png\n", name.c_str());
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
    if (window_) EnumChildWindows(window_, MatchStatusLabel, reinterpret_cast<LPARAM>(&status_));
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
    HWND edit = control(101);
    std::thread typist([&] {
      SetWindowTextA(edit, text.c_str());
      done = true;
    });
    WaitUntil([&] { return done.load(); }, 20000, [&] { AnswerNoWarranty(answer, screenshot); });
    typist.join();
  }

  void Click(int id) { PostMessageA(control(id), BM_CLICK, 0, 0); }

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
  void SetUp() override { ForgetInstallDir(); }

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

TEST_F(Driver, NoGameFolder) {
  std::string empty = scratch_.path() + "\\empty";
  MakeDir(empty);
  Installer13 installer(TH2_INSTALLER_EXE, empty);
  ASSERT_TRUE(installer.ready());
  EXPECT_EQ(installer.status(), kNotFoundText);
  EXPECT_FALSE(installer.visible(103));
  EXPECT_TRUE(installer.visible(104));
  EXPECT_TRUE(installer.visible(102));
  EXPECT_FALSE(installer.visible(101)) << "the edit box stays hidden until a folder is found";
  installer.Shot("no_game_folder");
  EXPECT_EQ(installer.Close(), 0);
}

TEST_F(Driver, OlderInstallationIsPatchedWithOneCaution) {
  std::string game = MakeOlderGame();
  {
    Installer13 installer(TH2_INSTALLER_EXE, game);
    ASSERT_TRUE(installer.ready());
    EXPECT_EQ(installer.status(), kOlderVersionText);
    EXPECT_TRUE(installer.visible(101));
    EXPECT_EQ(TextOf(installer.control(101)), game);
    EXPECT_TRUE(installer.visible(103));
    installer.Shot("older_installation");

    installer.Click(103);
    bool progressShot = false;
    HWND caution = nullptr;
    const auto installing = [&] {
      return installer.status() == "Installing. Please wait." && installer.box(kCautionTitle) == nullptr;
    };
    ASSERT_TRUE(WaitUntil([&] { return (caution = installer.box(kCautionTitle)) != nullptr; }, 120000,
                          [&] {
                            if (!progressShot && installing()) {
                              progressShot = true;
                              EXPECT_FALSE(installer.visible(103));
                              EXPECT_FALSE(installer.visible(101));
                              installer.Shot("installing", installing);
                            }
                          }));
    EXPECT_EQ(TextOf(GetDlgItem(caution, 0xFFFF)), kCautionText);
    installer.Shot("caution");
    PostMessageA(caution, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);

    ASSERT_TRUE(installer.WaitForStatus(kCompletionText));
    EXPECT_FALSE(installer.visible(103));
    EXPECT_TRUE(installer.visible(104));
    EXPECT_FALSE(installer.visible(101));
    EXPECT_FALSE(installer.visible(102));
    installer.Shot("completed");

    // Another evaluation shows the completion text without a second box.
    SendMessageA(installer.window(), WM_COMMAND, MAKEWPARAM(101, EN_CHANGE),
                 reinterpret_cast<LPARAM>(installer.control(101)));
    Sleep(300);
    EXPECT_EQ(installer.box(kCautionTitle), nullptr);
    EXPECT_EQ(installer.status(), kCompletionText);
    EXPECT_EQ(installer.Close(), 0);
  }

  EXPECT_TRUE(FileExists(game + "\\addon\\" + kMarker));
  EXPECT_TRUE(FileExists(game + "\\saved\\" + kMarker));
  EXPECT_TRUE(FileExists(game + "\\logs\\" + kMarker));
  EXPECT_EQ(SetAsideFolders(game, "addon"), 1) << "the old addon folder is set aside";
  EXPECT_FALSE(FileExists(game + "\\addon\\mine.txt"));
  EXPECT_FALSE(FileExists(game + "\\data\\bindata\\box.msh"));
  WIN32_FILE_ATTRIBUTE_DATA pack;
  ASSERT_TRUE(GetFileAttributesExA((game + "\\patch13.pak").c_str(), GetFileExInfoStandard, &pack));
  EXPECT_GT(pack.nFileSizeLow, 0u);
  std::string registered;
  ASSERT_TRUE(ReadInstallDir(&registered));
  EXPECT_EQ(registered, game + std::string(1, '\0'));

  // The next run finds the patch in place.
  Installer13 again(TH2_INSTALLER_EXE, game);
  ASSERT_TRUE(again.ready());
  EXPECT_EQ(again.status(), kCurrentVersionText);
  EXPECT_TRUE(again.visible(103));
  again.Shot("already_patched");
  EXPECT_EQ(again.Close(), 0);
}

TEST_F(Driver, ClosingDuringTheInstallEndsTheProgramWhenItIsDone) {
  std::string game = MakeOlderGame();
  Installer13 installer(TH2_INSTALLER_EXE, game);
  ASSERT_TRUE(installer.ready());
  // Both land in the queue; the close request is handled inside the install's
  // own message pump.
  installer.Click(103);
  PostMessageA(installer.window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(installer.ExitCode(120000), 0);
  EXPECT_TRUE(FileExists(game + "\\addon\\" + kMarker)) << "the install ran to its end";
  std::string registered;
  EXPECT_TRUE(ReadInstallDir(&registered));
}

TEST_F(Driver, UnwritablePackShowsTheWriteError) {
  std::string game = MakeOlderGame();
  // A folder in the pack's place: the write test fails even for root.
  MakeDir(game + "\\patch13.pak");
  Installer13 installer(TH2_INSTALLER_EXE, game);
  ASSERT_TRUE(installer.ready());
  installer.Click(103);
  ASSERT_TRUE(installer.WaitForStatus(kWriteErrorText));
  EXPECT_FALSE(installer.visible(103));
  EXPECT_TRUE(installer.visible(104));
  EXPECT_FALSE(installer.visible(101));
  installer.Shot("write_error");
  EXPECT_EQ(installer.Close(), 0);
  ExpectUntouched(game);
}

TEST_F(Driver, WrongPayloadChecksumIsReported) {
  std::string game = MakeOlderGame();
  Installer13 installer(TH2_BAD_CHECKSUM_EXE, game);
  ASSERT_TRUE(installer.ready());
  installer.Click(103);
  ASSERT_TRUE(installer.WaitForStatus(kChecksumText, 60000));
  EXPECT_FALSE(installer.visible(103));
  EXPECT_TRUE(installer.visible(104));
  installer.Shot("checksum_failed");
  EXPECT_EQ(installer.Close(), 0);
  EXPECT_FALSE(FileExists(game + "\\addon\\" + kMarker));
  EXPECT_TRUE(FileExists(game + "\\data\\bindata\\box.msh")) << "nothing is extracted or cleaned";
  std::string value;
  EXPECT_FALSE(ReadInstallDir(&value));
}

TEST_F(Driver, TypingShowsInstallExactlyForTheGameFolder) {
  std::string game = MakeOlderGame();
  Installer13 installer(TH2_INSTALLER_EXE, game);
  ASSERT_TRUE(installer.ready());
  for (std::size_t length = 1; length <= game.size(); ++length) {
    std::string typed = game.substr(0, length);
    installer.Type(typed, IDOK, "no_warranty");
    EXPECT_EQ(installer.visible(103), typed == game) << typed;
  }
  EXPECT_EQ(installer.noWarrantyBoxes, 1);
  EXPECT_EQ(installer.status(), kOlderVersionText);
  EXPECT_EQ(installer.Close(), 0);
}

TEST_F(Driver, CancelAtNoWarrantyEndsWithoutChanges) {
  std::string game = MakeOlderGame();
  Installer13 installer(TH2_INSTALLER_EXE, game);
  ASSERT_TRUE(installer.ready());
  for (int i = 0; i < 4 && installer.noWarrantyBoxes == 0; ++i) installer.Type(game, IDCANCEL);
  EXPECT_EQ(installer.noWarrantyBoxes, 1);
  EXPECT_EQ(installer.ExitCode(10000), 0);
  ExpectUntouched(game);
  EXPECT_FALSE(FileExists(game + "\\patch13.pak"));
}

TEST_F(Driver, ChooserCancelledAndConfirmed) {
  std::string game = MakeOlderGame();
  std::string root = scratch_.path();
  Installer13 installer(TH2_INSTALLER_EXE, root);
  ASSERT_TRUE(installer.ready());
  EXPECT_EQ(installer.status(), kNotFoundText);

  auto openChooser = [&] {
    installer.Click(102);
    HWND dialog = nullptr;
    WaitUntil([&] { return (dialog = installer.box("Choose Directory")) != nullptr; }, 10000,
              [&] { installer.AnswerNoWarranty(IDOK); });
    return dialog;
  };
  auto press = [](HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  };

  HWND dialog = openChooser();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(TextOf(GetDlgItem(dialog, 1002)), root) << "the chooser starts on the folder given";
  installer.Shot("chooser_open");
  press(dialog, IDCANCEL);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 5000));
  EXPECT_TRUE(WaitUntil([&] { return TextOf(installer.control(101)) == root; }, 5000));
  EXPECT_TRUE(installer.WaitForStatus(kNotFoundText));

  dialog = openChooser();
  ASSERT_NE(dialog, nullptr);
  HWND tree = GetDlgItem(dialog, 1001);
  HWND edit = GetDlgItem(dialog, 1002);
  auto next = [&](HTREEITEM item, WPARAM relation) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
  };
  auto select = [&](HTREEITEM item) { SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)); };
  // The drives are the root items; selecting one puts its name in the box.
  HTREEITEM last = next(nullptr, TVGN_ROOT);
  for (; last; last = next(last, TVGN_NEXT)) {
    select(last);
    if (TextOf(edit) == root.substr(0, 2)) break;
  }
  ASSERT_NE(last, nullptr) << "no drive item for " << root.substr(0, 2);
  // Below the drive, the initial path is a chain of single items.
  for (HTREEITEM child; (child = next(last, TVGN_CHILD)) != nullptr;) last = child;
  select(last);
  EXPECT_EQ(TextOf(edit), root);
  // Expanded as the keyboard does, it lists its sub-folders: "game" shows as "Game".
  SendMessageA(tree, WM_KEYDOWN, VK_ADD, 0);
  std::string picked;
  for (HTREEITEM child = next(last, TVGN_CHILD); child && picked.empty(); child = next(child, TVGN_NEXT)) {
    select(child);
    if (TextOf(edit) == root + "\\Game") picked = TextOf(edit);
  }
  ASSERT_EQ(picked, root + "\\Game") << "the expanded folder lists its sub-folders";
  installer.Shot("chooser_picked");

  // A file is not a folder: OK leaves the dialog open.
  SetWindowTextA(edit, (game + "\\thold.exe").c_str());
  press(dialog, IDOK);
  Sleep(300);
  EXPECT_TRUE(IsWindow(dialog));
  SetWindowTextA(edit, picked.c_str());
  press(dialog, IDOK);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 5000, [&] { installer.AnswerNoWarranty(IDOK); }));
  EXPECT_TRUE(WaitUntil([&] { return TextOf(installer.control(101)) == picked; }, 5000));
  EXPECT_TRUE(installer.WaitForStatus(kOlderVersionText));
  EXPECT_TRUE(installer.visible(103));
  installer.Shot("chooser_confirmed");
  EXPECT_EQ(installer.Close(), 0);
}

}  // namespace
