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
#include "platform/resource_ids.h"
#include "test_support.h"
#include "ui/status_texts.h"

using testing_support::FileExists;
using testing_support::MakeDir;
using testing_support::ScratchDir;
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

bool WaitUntil(const std::function<bool()>& done, int timeoutMs, const std::function<void()>& meanwhile = nullptr) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < static_cast<DWORD>(timeoutMs);) {
    if (done()) return true;
    if (meanwhile) meanwhile();
    Sleep(20);
  }
  return done();
}

BOOL CALLBACK RedrawNow(HWND window, LPARAM) {
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  if (IsWindowVisible(window) && !std::strcmp(className, "#32770"))
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  return TRUE;
}

// Takes a picture of the whole X display the program runs on. Boxes and
// dialogs that just appeared are drawn first: Wine hands their pixels to X
// only later.
void Screenshot(const std::string& name, int settleMs = 500) {
  Sleep(settleMs);
  EnumWindows(RedrawNow, 0);
  Sleep(settleMs / 2);
  std::string command = std::string("cmd.exe /c start /wait /unix /usr/bin/import -window root \"") +
                        TH2_SCREENSHOT_DIR + "/" + name + ".png\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                      &process)) {
    std::printf("screenshot %s: could not start import\n", name.c_str());
    return;
  }
  WaitForSingleObject(process.hProcess, 20000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::printf("screenshot %s.png\n", name.c_str());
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

  // The No Warranty box may come at any evaluation; answered with `answer`.
  void AnswerNoWarranty(int answer, const char* screenshot = nullptr) {
    HWND found = box(kNoWarrantyTitle);
    if (!found) return;
    ++noWarrantyBoxes;
    EXPECT_EQ(TextOf(GetDlgItem(found, 0xFFFF)), kNoWarrantyText);
    if (screenshot) Screenshot(screenshot, 1500);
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
  EXPECT_FALSE(installer.visible(kInstallId));
  EXPECT_TRUE(installer.visible(kReadmeId));
  EXPECT_TRUE(installer.visible(kChangeDirectoryId));
  EXPECT_FALSE(installer.visible(kDirectoryEditId)) << "the edit box stays hidden until a folder is found";
  Screenshot("no_game_folder");
  EXPECT_EQ(installer.Close(), 0);
}

TEST_F(Driver, OlderInstallationIsPatchedWithOneCaution) {
  std::string game = MakeOlderGame();
  {
    Installer13 installer(TH2_INSTALLER_EXE, game);
    ASSERT_TRUE(installer.ready());
    EXPECT_EQ(installer.status(), kOlderVersionText);
    EXPECT_TRUE(installer.visible(kDirectoryEditId));
    EXPECT_EQ(TextOf(installer.control(kDirectoryEditId)), game);
    EXPECT_TRUE(installer.visible(kInstallId));
    Screenshot("older_installation");

    installer.Click(kInstallId);
    bool progressShot = false;
    HWND caution = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (caution = installer.box(kCautionTitle)) != nullptr; }, 120000,
                          [&] {
                            if (!progressShot && installer.status() == "Installing. Please wait.") {
                              progressShot = true;
                              EXPECT_FALSE(installer.visible(kInstallId));
                              EXPECT_FALSE(installer.visible(kDirectoryEditId));
                              Screenshot("installing", 0);
                            }
                          }));
    EXPECT_EQ(TextOf(GetDlgItem(caution, 0xFFFF)), kCautionText);
    Screenshot("caution");
    PostMessageA(caution, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);

    ASSERT_TRUE(installer.WaitForStatus(kCompletionText));
    EXPECT_FALSE(installer.visible(kInstallId));
    EXPECT_TRUE(installer.visible(kReadmeId));
    EXPECT_FALSE(installer.visible(kDirectoryEditId));
    EXPECT_FALSE(installer.visible(kChangeDirectoryId));
    Screenshot("completed");

    // Another evaluation shows the completion text without a second box.
    SendMessageA(installer.window(), WM_COMMAND, MAKEWPARAM(kDirectoryEditId, EN_CHANGE),
                 reinterpret_cast<LPARAM>(installer.control(kDirectoryEditId)));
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
  EXPECT_TRUE(again.visible(kInstallId));
  Screenshot("already_patched");
  EXPECT_EQ(again.Close(), 0);
}

TEST_F(Driver, ClosingDuringTheInstallEndsTheProgramWhenItIsDone) {
  std::string game = MakeOlderGame();
  Installer13 installer(TH2_INSTALLER_EXE, game);
  ASSERT_TRUE(installer.ready());
  // Both land in the queue; the close request is handled inside the install's
  // own message pump.
  installer.Click(kInstallId);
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
  installer.Click(kInstallId);
  ASSERT_TRUE(installer.WaitForStatus(kWriteErrorText));
  EXPECT_FALSE(installer.visible(kInstallId));
  EXPECT_TRUE(installer.visible(kReadmeId));
  EXPECT_FALSE(installer.visible(kDirectoryEditId));
  Screenshot("write_error");
  EXPECT_EQ(installer.Close(), 0);
  ExpectUntouched(game);
}

TEST_F(Driver, WrongPayloadChecksumIsReported) {
  std::string game = MakeOlderGame();
  Installer13 installer(TH2_BAD_CHECKSUM_EXE, game);
  ASSERT_TRUE(installer.ready());
  installer.Click(kInstallId);
  ASSERT_TRUE(installer.WaitForStatus(kChecksumText, 60000));
  EXPECT_FALSE(installer.visible(kInstallId));
  EXPECT_TRUE(installer.visible(kReadmeId));
  Screenshot("checksum_failed");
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
    EXPECT_EQ(installer.visible(kInstallId), typed == game) << typed;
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
    installer.Click(kChangeDirectoryId);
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
  EXPECT_EQ(TextOf(GetDlgItem(dialog, kDirPathEditId)), root) << "the chooser starts on the folder given";
  Screenshot("chooser_open");
  press(dialog, IDCANCEL);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 5000));
  EXPECT_TRUE(WaitUntil([&] { return TextOf(installer.control(kDirectoryEditId)) == root; }, 5000));
  EXPECT_TRUE(installer.WaitForStatus(kNotFoundText));

  dialog = openChooser();
  ASSERT_NE(dialog, nullptr);
  HWND tree = GetDlgItem(dialog, kDirTreeId);
  HWND edit = GetDlgItem(dialog, kDirPathEditId);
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
  Screenshot("chooser_picked");

  // A file is not a folder: OK leaves the dialog open.
  SetWindowTextA(edit, (game + "\\thold.exe").c_str());
  press(dialog, IDOK);
  Sleep(300);
  EXPECT_TRUE(IsWindow(dialog));
  SetWindowTextA(edit, picked.c_str());
  press(dialog, IDOK);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 5000, [&] { installer.AnswerNoWarranty(IDOK); }));
  EXPECT_TRUE(WaitUntil([&] { return TextOf(installer.control(kDirectoryEditId)) == picked; }, 5000));
  EXPECT_TRUE(installer.WaitForStatus(kOlderVersionText));
  EXPECT_TRUE(installer.visible(kInstallId));
  Screenshot("chooser_confirmed");
  EXPECT_EQ(installer.Close(), 0);
}

}  // namespace
