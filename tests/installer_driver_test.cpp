// Drives the real TH2Patch13.exe under Wine (or Windows): starts it on a game
// folder, reads its window, answers its boxes, uses the chooser and checks
// what the install left on disk and in the registry. Screenshots of the main
// states go to the build's screenshots folder.
#include <windows.h>
// windows.h first: commctrl.h relies on its types.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "driver_support.h"
#include "texts/failure_report.h"

namespace driver {
namespace {

// "left,top widthxheight" of a control, for comparing places.
std::string Where(HWND control) {
  RECT r = PlaceOf(control);
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

void ExpectTextsFit(const Installer13& installer, std::initializer_list<int> buttons) {
  for (int id : buttons) {
    std::string why;
    EXPECT_TRUE(installer.visible(id)) << id;
    EXPECT_TRUE(TextFitsButton(installer.control(id), &why)) << why;
  }
}

// The classic places at 96 dpi, where the texts fit them; Change Directory
// grew to fit its text and kept its right margin.
void ExpectClassicPlaces(const Installer13& installer) {
  if (ScreenDpi() != 96) return;
  RECT client = {};
  GetClientRect(installer.window(), &client);
  const int w = client.right;
  EXPECT_EQ(w, 514);
  EXPECT_EQ(Where(installer.control(kInstallId)), "287,290 100x20");
  EXPECT_EQ(Where(installer.control(kReadmeId)), "118,290 100x20");
  EXPECT_EQ(Where(installer.control(kDirectoryEditId)), "8,330 " + std::to_string(w - 16) + "x20");
  const RECT change = PlaceOf(installer.control(kChangeDirectoryId));
  EXPECT_EQ(change.right, w - 8);
  EXPECT_EQ(change.top, 310);
  EXPECT_EQ(change.bottom - change.top, 20);
  EXPECT_GE(change.right - change.left, 100);
}

// Waits for the text a failed install leaves in the label, beside Close,
// and gives it.
std::string WaitForFailure(Installer13& installer, int timeoutMs = 20000) {
  std::string status;
  WaitUntil(
      [&] {
        status = installer.status();
        return installer.visible(kCloseId) && status != "Installing. Please wait.";
      },
      timeoutMs, [&] { installer.AnswerNoWarranty(IDOK); });
  return status;
}

// A failure the install undid: the cause's words, the folder as it was, and
// never the advice to remove the game's files.
void ExpectUndoneFailure(const std::string& status, std::initializer_list<const char*> words) {
  for (const char* word : words) EXPECT_NE(status.find(word), std::string::npos) << word << "\nin:\n" << status;
  EXPECT_NE(status.find(kUnchangedLine), std::string::npos) << status;
  EXPECT_EQ(status.find(kGenericFailureText), std::string::npos) << status;
}

// The folder exists but is empty, so the not-found text comes from the missing game files and not
// from a bad path. View Readme and Change Directory stay usable, which leaves the user a way to
// point the window at the right folder.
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
  installer.Shot("no_game_folder");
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
    EXPECT_FALSE(installer.visible(kCloseId));
    ExpectTextsFit(installer, {kInstallId, kReadmeId, kChangeDirectoryId});
    ExpectClassicPlaces(installer);
    const std::string installPlace = Where(installer.control(kInstallId));
    installer.Shot("older_installation");

    // Pressed at once, before any evaluation asked it: No Warranty comes now.
    installer.Click(kInstallId);
    bool progressShot = false;
    HWND caution = nullptr;
    const auto installing = [&] {
      return installer.status() == "Installing. Please wait." && installer.box(kCautionTitle) == nullptr;
    };
    ASSERT_TRUE(WaitUntil([&] { return (caution = installer.box(kCautionTitle)) != nullptr; }, 120000,
                          [&] {
                            installer.AnswerNoWarranty(IDOK, "no_warranty_at_install");
                            if (!progressShot && installing()) {
                              progressShot = true;
                              EXPECT_FALSE(installer.visible(kInstallId));
                              EXPECT_FALSE(installer.visible(kDirectoryEditId));
                              installer.Shot("installing", installing);
                            }
                          }));
    EXPECT_EQ(installer.noWarrantyBoxes, 1) << "the install asks it first";
    EXPECT_EQ(TextOf(GetDlgItem(caution, 0xFFFF)), kCautionText);
    EXPECT_NE(GetDlgItem(caution, IDOK), nullptr);
    EXPECT_EQ(GetDlgItem(caution, IDCANCEL), nullptr) << "nothing is left to cancel";
    installer.Shot("caution");
    PostMessageA(caution, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);

    ASSERT_TRUE(installer.WaitForStatus(kCompletionText));
    EXPECT_FALSE(installer.visible(kInstallId));
    EXPECT_TRUE(installer.visible(kReadmeId));
    EXPECT_FALSE(installer.visible(kDirectoryEditId));
    EXPECT_FALSE(installer.visible(kChangeDirectoryId));
    // Close beside View Readme, in the place Install had.
    ExpectTextsFit(installer, {kReadmeId, kCloseId});
    EXPECT_EQ(Where(installer.control(kCloseId)), installPlace);
    installer.Shot("completed");

    // Another evaluation shows the completion text without a second box.
    SendMessageA(installer.window(), WM_COMMAND, MAKEWPARAM(kDirectoryEditId, EN_CHANGE),
                 reinterpret_cast<LPARAM>(installer.control(kDirectoryEditId)));
    Sleep(300);
    EXPECT_EQ(installer.box(kCautionTitle), nullptr);
    EXPECT_EQ(installer.noWarrantyBoxes, 1);
    EXPECT_EQ(installer.status(), kCompletionText);
    installer.Click(kCloseId);
    EXPECT_EQ(installer.ExitCode(10000), 0) << "Close ends the program";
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
  // The window's install lists the patch too.
  EXPECT_EQ(ReadPatchEntryValue("UninstallString").text,
            "\"" + game + "\\patch13.undo\\1\\TH2Patch13-uninstall.exe\" /RESTORE /D=" + game);

  // The next run finds the patch in place.
  Installer13 again(TH2_INSTALLER_EXE, game);
  ASSERT_TRUE(again.ready());
  EXPECT_EQ(again.status(), kCurrentVersionText);
  EXPECT_TRUE(again.visible(kInstallId));
  again.Shot("already_patched");
  EXPECT_EQ(again.Close(), 0);
}

TEST_F(Driver, ClosingDuringTheInstallEndsTheProgramWhenItIsDone) {
  std::string game = MakeOlderGame();
  Installer13 installer(TH2_INSTALLER_EXE, game);
  ASSERT_TRUE(installer.ready());
  // The close request is handled inside the install's own message pump.
  installer.Click(kInstallId);
  ASSERT_TRUE(installer.WaitForStatus("Installing. Please wait.", 20000));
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
  const std::string status = WaitForFailure(installer);
  // The write error's own text, which the label begins with.
  ExpectUndoneFailure(status, {kWriteErrorText + 2, "What failed: cannot write patch13.pak in the game folder: "});
  EXPECT_EQ(status.find("ERROR:"), 0u) << status;
  EXPECT_FALSE(installer.visible(kInstallId));
  EXPECT_TRUE(installer.visible(kReadmeId));
  EXPECT_TRUE(installer.visible(kCloseId));
  EXPECT_FALSE(installer.visible(kDirectoryEditId));
  installer.Shot("write_error");
  EXPECT_EQ(installer.Close(), 0);
  ExpectUntouched(game);
}

TEST_F(Driver, WrongPayloadChecksumIsReported) {
  std::string game = MakeOlderGame();
  Installer13 installer(TH2_BAD_CHECKSUM_EXE, game);
  ASSERT_TRUE(installer.ready());
  installer.Click(kInstallId);
  ExpectUndoneFailure(WaitForFailure(installer, 60000), {kChecksumText});
  EXPECT_FALSE(installer.visible(kInstallId));
  EXPECT_TRUE(installer.visible(kReadmeId));
  installer.Shot("checksum_failed");
  EXPECT_EQ(installer.Close(), 0);
  EXPECT_FALSE(FileExists(game + "\\addon\\" + kMarker));
  EXPECT_TRUE(FileExists(game + "\\data\\bindata\\box.msh")) << "nothing is extracted or cleaned";
  std::string value;
  EXPECT_FALSE(ReadInstallDir(&value));
}

// A second installer on the folder (the test holds its lock as the first
// would) is told so, not that it could not write.
TEST_F(Driver, AFolderAnotherInstallHoldsIsNamedAsSuch) {
  std::string game = MakeOlderGame();
  HANDLE lock = CreateFileA((game + "\\patch13.lock").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  Installer13 installer(TH2_INSTALLER_EXE, game);
  ASSERT_TRUE(installer.ready());
  installer.Click(kInstallId);
  const std::string status = WaitForFailure(installer);
  ExpectUndoneFailure(status, {"another install is running on this folder"});
  EXPECT_EQ(status.find("Could not write to files"), std::string::npos) << status;
  installer.Shot("folder_busy");
  EXPECT_EQ(installer.Close(), 0);
  CloseHandle(lock);
  ExpectUntouched(game);
}

// A folder whose path leaves too little room for the payload's names.
TEST_F(Driver, AGameFolderPathTooLongIsNamedAsSuch) {
  std::string name;
  while (scratch_.path().size() + 1 + name.size() < 200) {
    name += std::string(40, 'd');
    MakeDir(scratch_.path() + "\\" + name);
    name += "\\";
  }
  std::string game = MakeOlderGame((name + "game").c_str());
  ASSERT_LT(game.size(), 260u);
  Installer13 installer(TH2_INSTALLER_EXE, game);
  ASSERT_TRUE(installer.ready());
  installer.Click(kInstallId);
  const std::string status = WaitForFailure(installer);
  ExpectUndoneFailure(status, {"   The game folder's path is too long: ", "Move the game to a folder whose path has"});
  EXPECT_EQ(status.find("Could not write to files"), std::string::npos) << status;
  installer.Shot("path_too_long");
  EXPECT_EQ(installer.Close(), 0);
  ExpectUntouched(game);
}

// Types every prefix of the path, from the first letter to the whole. The parent folders on the
// way exist too, so Install must depend on the game files and not on the folder merely being
// there.
TEST_F(Driver, TypingShowsInstallExactlyForTheGameFolder) {
  std::string game = MakeOlderGame();
  Installer13 installer(TH2_INSTALLER_EXE, game);
  ASSERT_TRUE(installer.ready());
  for (std::size_t length = 1; length <= game.size(); ++length) {
    std::string typed = game.substr(0, length);
    // Each typing makes the window evaluate its folder again, and one of these evaluations brings
    // up the No Warranty box. IDOK is the answer for it.
    installer.Type(typed, IDOK, "no_warranty");
    EXPECT_EQ(installer.visible(kInstallId), typed == game) << typed;
  }
  // However many evaluations the typing caused, the box came once.
  EXPECT_EQ(installer.noWarrantyBoxes, 1);
  EXPECT_EQ(installer.status(), kOlderVersionText);
  EXPECT_EQ(installer.Close(), 0);
}

TEST_F(Driver, CancelAtNoWarrantyEndsWithoutChanges) {
  std::string game = MakeOlderGame();
  Installer13 installer(TH2_INSTALLER_EXE, game);
  ASSERT_TRUE(installer.ready());
  // The test does not rely on which typing brings up the box: it tries up to four times and stops
  // at the first box, because Cancel ends the program and there is no window left to type into.
  for (int i = 0; i < 4 && installer.noWarrantyBoxes == 0; ++i) installer.Type(game, IDCANCEL);
  EXPECT_EQ(installer.noWarrantyBoxes, 1);
  // No Close here: the process has to end on its own after Cancel.
  EXPECT_EQ(installer.ExitCode(10000), 0);
  ExpectUntouched(game);
  EXPECT_FALSE(FileExists(game + "\\patch13.pak"));
}

// Cancel, or closing the window instead of answering, when Install asks.
TEST_F(Driver, LeavingNoWarrantyAskedByInstallEndsWithoutChanges) {
  for (bool closeWindow : {false, true}) {
    SCOPED_TRACE(closeWindow ? "window closed" : "Cancel");
    std::string game = MakeOlderGame(closeWindow ? "closed" : "cancelled");
    Installer13 installer(TH2_INSTALLER_EXE, game);
    ASSERT_TRUE(installer.ready());
    installer.Click(kInstallId);
    ASSERT_TRUE(WaitUntil([&] { return installer.box(kNoWarrantyTitle) != nullptr; }, 10000));
    if (closeWindow)
      PostMessageA(installer.window(), WM_CLOSE, 0, 0);
    else
      installer.AnswerNoWarranty(IDCANCEL);
    EXPECT_EQ(installer.ExitCode(10000), 0);
    ExpectUntouched(game);
    EXPECT_FALSE(FileExists(game + "\\patch13.pak"));
  }
}

// Keys that were waiting in the queue when the box opened (a Space and an
// Enter, each of which would press its OK) leave it open.
TEST_F(Driver, KeysQueuedBeforeNoWarrantyDoNotAnswerIt) {
  std::string game = MakeOlderGame();
  Installer13 installer(TH2_INSTALLER_EXE, game);
  ASSERT_TRUE(installer.ready());
  SetForegroundWindow(installer.window());
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == installer.window(); }, 10000));
  installer.Pause();
  installer.Click(kInstallId);
  for (WORD key : {VK_SPACE, VK_RETURN}) {
    INPUT inputs[2] = {};
    for (INPUT& input : inputs) {
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = key;
    }
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
  }
  Sleep(200);  // the keys reach the program's queue
  installer.Resume();
  // Answered by the keys, the box may close before it is ever seen.
  HWND box = nullptr;
  WaitUntil(
      [&] {
        box = installer.box(kNoWarrantyTitle);
        return box || installer.status() != kOlderVersionText;
      },
      10000);
  Sleep(500);  // time for the keys, had they stayed, to reach the box
  EXPECT_TRUE(box && IsWindow(box)) << "a key typed before the box opened answered it";
  EXPECT_EQ(installer.status(), kOlderVersionText) << "the install must not have started";
  installer.AnswerNoWarranty(IDCANCEL);
  EXPECT_EQ(installer.ExitCode(10000), 0);
  ExpectUntouched(game);
}

// Opens the chooser twice, starting from the parent of the game folder. The first round is
// cancelled and must change nothing; the second walks the tree to the game, has a file refused and
// then confirms the folder.
TEST_F(Driver, ChooserCancelledAndConfirmed) {
  std::string game = MakeOlderGame();
  std::string root = scratch_.path();
  Installer13 installer(TH2_INSTALLER_EXE, root);
  ASSERT_TRUE(installer.ready());
  EXPECT_EQ(installer.status(), kNotFoundText);

  // Returns the chooser's handle, or null after ten seconds. The No Warranty box can come up in
  // between, so it is answered during the wait.
  auto openChooser = [&] {
    installer.Click(kChangeDirectoryId);
    HWND dialog = nullptr;
    WaitUntil([&] { return (dialog = installer.box("Choose Directory")) != nullptr; }, 10000,
              [&] { installer.AnswerNoWarranty(IDOK); });
    return dialog;
  };
  // Posted so that the test can go on and watch the dialog close. The button's handle goes along
  // as lParam, as in a real click.
  auto press = [](HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  };

  HWND dialog = openChooser();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(TextOf(GetDlgItem(dialog, kDirPathEditId)), root) << "the chooser starts on the folder given";
  installer.Shot("chooser_open");
  press(dialog, IDCANCEL);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 5000));
  EXPECT_TRUE(WaitUntil([&] { return TextOf(installer.control(kDirectoryEditId)) == root; }, 5000));
  EXPECT_TRUE(installer.WaitForStatus(kNotFoundText));

  dialog = openChooser();
  ASSERT_NE(dialog, nullptr);
  HWND tree = GetDlgItem(dialog, kDirTreeId);
  HWND edit = GetDlgItem(dialog, kDirPathEditId);
  // These tree messages carry only item handles, so they work across processes. Reading an item's
  // text would need a buffer in the other process, which is why the loops below select an item and
  // read its path from the edit box.
  auto next = [&](HTREEITEM item, WPARAM relation) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
  };
  auto select = [&](HTREEITEM item) { SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)); };
  // The drives are the root items; selecting one puts its name in the box.
  HTREEITEM last = next(nullptr, TVGN_ROOT);
  // For a root such as C:\tmp\x the loop stops at the item that shows "C:". If no drive matches,
  // last runs out to null and the assertion below reports it.
  for (; last; last = next(last, TVGN_NEXT)) {
    select(last);
    if (TextOf(edit) == root.substr(0, 2)) break;
  }
  ASSERT_NE(last, nullptr) << "no drive item for " << root.substr(0, 2);
  // Below the drive, the initial path is a chain of single items.
  for (HTREEITEM child; (child = next(last, TVGN_CHILD)) != nullptr;) last = child;
  // last is now the deepest item of the chain, so selecting it must give the full starting path.
  select(last);
  EXPECT_EQ(TextOf(edit), root);
  // Expanded as the keyboard does, it lists its sub-folders: "game" shows as "Game".
  SendMessageA(tree, WM_KEYDOWN, VK_ADD, 0);
  std::string picked;
  for (HTREEITEM child = next(last, TVGN_CHILD); child && picked.empty(); child = next(child, TVGN_NEXT)) {
    select(child);
    // The path is kept as the chooser shows it, with the capital G, because the main window is
    // later compared with this text and not with the name on disk.
    if (TextOf(edit) == root + "\\Game") picked = TextOf(edit);
  }
  ASSERT_EQ(picked, root + "\\Game") << "the expanded folder lists its sub-folders";
  installer.Shot("chooser_picked");

  // A file is not a folder: OK leaves the dialog open.
  SetWindowTextA(edit, (game + "\\thold.exe").c_str());
  press(dialog, IDOK);
  Sleep(300);
  EXPECT_TRUE(IsWindow(dialog));
  // The refusal left the same dialog usable, so the good path goes into the edit box that held the
  // file's path.
  SetWindowTextA(edit, picked.c_str());
  press(dialog, IDOK);
  // Confirming makes the main window evaluate the new folder, which can bring up the No Warranty
  // box, so it is answered while the dialog closes.
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 5000, [&] { installer.AnswerNoWarranty(IDOK); }));
  EXPECT_TRUE(WaitUntil([&] { return TextOf(installer.control(kDirectoryEditId)) == picked; }, 5000));
  EXPECT_TRUE(installer.WaitForStatus(kOlderVersionText));
  EXPECT_TRUE(installer.visible(kInstallId));
  installer.Shot("chooser_confirmed");
  EXPECT_EQ(installer.Close(), 0);
}

}  // namespace
}  // namespace driver
