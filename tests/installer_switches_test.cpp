// The real TH2Patch13.exe started the ways scripts and launchers start it:
// a quoted folder, the silent install with /D= and /LOG=, its exit codes,
// and the /? box.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "driver_support.h"
#include "engine/game_folder.h"
#include "journal/folder_lock.h"
#include "platform/exit_codes.h"
#include "ui/command_line.h"

namespace driver {
namespace {

// The texts must appear in the log in this order.
void ExpectInOrder(const std::string& log, std::initializer_list<std::string> texts) {
  std::size_t at = 0;
  for (const std::string& text : texts) {
    const std::size_t found = log.find(text, at);
    EXPECT_NE(found, std::string::npos) << "missing or out of order: " << text.substr(0, 60) << "\n--- log:\n" << log;
    if (found != std::string::npos) at = found + text.size();
  }
}

TEST_F(Driver, SilentInstallIntoAFolderWithSpacesLogsWhatItDid) {
  const std::string game = MakeOlderGame("Tarnhold II");
  const std::string log = scratch_.path() + "\\install log.txt";
  // The folder without quotes after /D=, the log path quoted: both as
  // NSIS and as launchers write them.
  const BoxlessRun run = RunWithoutWindows(TH2_INSTALLER_EXE, "/S \"/LOG=" + log + "\" /D=" + game);
  EXPECT_EQ(run.exitCode, kExitOk);
  EXPECT_FALSE(run.showedWindow) << "a silent install shows no window and no box";

  EXPECT_TRUE(FileExists(game + "\\addon\\" + kMarker));
  EXPECT_TRUE(FileExists(game + "\\patch13.pak"));
  EXPECT_EQ(SetAsideFolders(game, "addon"), 1);
  EXPECT_FALSE(FileExists(game + "\\data\\bindata\\box.msh"));
  std::string registered;
  ASSERT_TRUE(ReadInstallDir(&registered));
  EXPECT_EQ(registered, game + std::string(1, '\0'));

  const std::string text = testing_support::ReadTextFile(log);
  ExpectInOrder(text, {kOlderVersionText, "Game folder: " + game, "No Warranty: accepted by /S",
                       "Installing. Please wait.", kCautionText, kCompletionText, "Done: "});
  EXPECT_NE(text.find(" files written ("), std::string::npos) << text;
  EXPECT_NE(text.find(" entries packed into patch13.pak ("), std::string::npos) << text;
}

// The variable the programs share, holding no count: the log says it is
// ignored and the install goes on.
TEST_F(Driver, ARefusedThreadCountIsLoggedAndTheInstallGoesOn) {
  const std::string game = MakeOlderGame("Tarnhold II");
  const std::string log = scratch_.path() + "\\threads.log";
  _putenv_s("TH2_THREADS", "abc");
  const int code = RunLogged("/S", log, game);
  _putenv_s("TH2_THREADS", "");
  EXPECT_EQ(code, kExitOk);
  EXPECT_TRUE(FileExists(game + "\\patch13.pak"));
  const std::string text = testing_support::ReadTextFile(log);
  EXPECT_NE(text.find("Warning: TH2_THREADS takes a count from 1 to 64, not 'abc'; it is ignored\n"), std::string::npos)
      << text;
}

TEST_F(Driver, SilentExitCodesAreTheLinuxFrontEndsAndTheLogSaysWhy) {
  const std::string empty = scratch_.path() + "\\empty";
  MakeDir(empty);
  const std::string blocked = MakeOlderGame("blocked");
  MakeDir(blocked + "\\patch13.pak");  // a folder in the pack's place
  const std::string checked = MakeOlderGame("checked");
  const std::string log = scratch_.path() + "\\th2.log";
  struct Case {
    const char* what;
    const char* exe;
    std::string commandLine;
    int exitCode;
    const char* logged;  // null: no log is written
  };
  const Case cases[] = {
      {"no game", TH2_INSTALLER_EXE, "/S /LOG=" + log + " /D=" + empty, kExitNoGame, kNotFoundText},
      {"unwritable pack", TH2_INSTALLER_EXE, "/S /LOG=" + log + " /D=" + blocked, kExitFailed,
       "What failed: cannot write patch13.pak in the game folder: "},
      {"bad checksum", TH2_BAD_CHECKSUM_EXE, "/S /LOG=" + log + " /D=" + checked, kExitFailed, kChecksumText},
      {"unknown switch", TH2_INSTALLER_EXE, "/S /LOG=" + log + " /VERYSILENT", kExitUsage, nullptr},
      {"a folder without /D=", TH2_INSTALLER_EXE, "/S " + checked, kExitUsage, nullptr},
      {"no log file", TH2_INSTALLER_EXE, "/LOG= /S", kExitUsage, nullptr},
      {"unwritable log", TH2_INSTALLER_EXE, "/S /LOG=" + empty + " /D=" + checked, kExitFailed, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileA(log.c_str());
    const BoxlessRun run = RunWithoutWindows(c.exe, c.commandLine);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_FALSE(run.showedWindow);
    EXPECT_EQ(FileExists(log), c.logged != nullptr);
    if (c.logged && FileExists(log)) {
      const std::string text = testing_support::ReadTextFile(log);
      EXPECT_NE(text.find(c.logged), std::string::npos) << text;
      // A failed install also says in which state it left the folder, and
      // one it left as it was needs nobody to clear it by hand.
      if (c.exitCode == kExitFailed) {
        EXPECT_NE(text.find("Nothing was changed"), std::string::npos) << text;
        EXPECT_EQ(text.find(kGenericFailureText), std::string::npos) << text;
      }
    }
  }
  ExpectUntouched(blocked);
  EXPECT_TRUE(FileExists(checked + "\\data\\bindata\\box.msh")) << "a refused command line installs nothing";
}

TEST_F(Driver, VerifyAndRestoreRunWithoutAWindowAndLogTheirResults) {
  const std::string game = MakeOlderGame("Tarnhold II");
  const std::string log = scratch_.path() + "\\check.log";
  const auto run = [&](const std::string& switches) { return RunLogged(switches, log, game); };
  const std::string notInstalled = "Verified: Patch 1.3 is not installed in " + game +
                                   ": it holds no version marker, no patch13.pak and no install to undo.\n";
  // Never patched: one line, not a list of every file the patch brings.
  EXPECT_EQ(run("/VERIFY"), kExitFailed);
  std::string text = testing_support::ReadTextFile(log);
  EXPECT_NE(text.find(notInstalled), std::string::npos) << text;
  EXPECT_EQ(text.find("Problem:"), std::string::npos) << text;

  ASSERT_EQ(run("/S"), kExitOk);
  EXPECT_EQ(run("/VERIFY"), kExitOk);
  text = testing_support::ReadTextFile(log);
  EXPECT_NE(text.find("all as the payload has them"), std::string::npos) << text;

  // A file the patch wrote, changed since.
  WriteFile(game + "\\readme13.txt", "changed by the player");
  EXPECT_EQ(run("/VERIFY"), kExitFailed);
  text = testing_support::ReadTextFile(log);
  EXPECT_NE(text.find("Problem: differs: readme13.txt"), std::string::npos) << text;

  EXPECT_EQ(run("/RESTORE"), kExitOk);
  text = testing_support::ReadTextFile(log);
  EXPECT_NE(text.find("Restored: the game folder is as it was before the patch (1 install undone)"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Kept: readme13.txt"), std::string::npos) << "the player's change is kept:\n" << text;
  ExpectUntouched(game);
  EXPECT_EQ(run("/VERIFY"), kExitFailed);
  text = testing_support::ReadTextFile(log);
  EXPECT_NE(text.find(notInstalled), std::string::npos) << "after /RESTORE:\n" << text;

  const std::string empty = scratch_.path() + "\\empty";
  MakeDir(empty);
  for (const char* task : {"/VERIFY", "/RESTORE"}) {
    const BoxlessRun none = RunWithoutWindows(TH2_INSTALLER_EXE, std::string(task) + " /D=" + empty);
    EXPECT_EQ(none.exitCode, kExitNoGame) << task;
  }
}

// While another program holds the game folder (this test, as a second
// installer would), each run of the real program is refused, says why in its
// log and changes nothing; let go, the lock leaves no file behind.
TEST_F(Driver, ARunBesideAnotherOnTheSameFolderIsRefused) {
  const std::string game = MakeOlderGame("Tarnhold II");
  const std::string log = scratch_.path() + "\\busy.log";
  const auto run = [&](const std::string& switches) { return RunLogged(switches, log, game); };
  ASSERT_EQ(run("/S"), kExitOk);
  {
    const FolderLock other(GameJournalSetup(game));
    ASSERT_TRUE(other.Held()) << other.Failure();
    for (const char* switches : {"/S", "/VERIFY", "/RESTORE"}) {
      SCOPED_TRACE(switches);
      EXPECT_EQ(run(switches), kExitFailed);
      const std::string text = testing_support::ReadTextFile(log);
      EXPECT_NE(text.find("another install is running on this folder"), std::string::npos) << text;
    }
  }
  EXPECT_FALSE(FileExists(game + "\\patch13.lock"));
  EXPECT_FALSE(FileExists(game + "\\patch13.undo\\2")) << "a refused install began an attempt";
  EXPECT_EQ(run("/VERIFY"), kExitOk);
  EXPECT_EQ(run("/RESTORE"), kExitOk);
  ExpectUntouched(game);
}

TEST_F(Driver, AFolderWithSpacesIsFoundQuotedOrNot) {
  const std::string game = MakeOlderGame("Tarnhold II");
  for (const std::string& commandLine : {"\"" + game + "\"", game}) {
    SCOPED_TRACE(commandLine);
    Installer13 installer(TH2_INSTALLER_EXE, commandLine);
    ASSERT_TRUE(installer.ready());
    EXPECT_EQ(installer.status(), kOlderVersionText);
    EXPECT_EQ(TextOf(installer.control(kDirectoryEditId)), game) << "the quotes are not part of the folder";
    EXPECT_TRUE(installer.visible(kInstallId));
    EXPECT_EQ(installer.Close(), 0);
  }
}

TEST_F(Driver, TheWindowWithDAndLogShowsAndLogsTheFolder) {
  const std::string game = MakeOlderGame("Tarnhold II");
  const std::string log = scratch_.path() + "\\window.log";
  {
    Installer13 installer(TH2_INSTALLER_EXE, "/LOG=" + log + " /D=" + game);
    ASSERT_TRUE(installer.ready());
    EXPECT_EQ(installer.status(), kOlderVersionText);
    EXPECT_EQ(TextOf(installer.control(kDirectoryEditId)), game);
    EXPECT_EQ(installer.Close(), 0) << "with a window the exit code stays 0";
  }
  const std::string text = testing_support::ReadTextFile(log);
  EXPECT_NE(text.find(kOlderVersionText), std::string::npos) << text;
  EXPECT_EQ(text.find(kOlderVersionText), text.rfind(kOlderVersionText)) << "a repeated text is logged once";
}

TEST_F(Driver, QuestionMarkListsTheSwitchesAndBadSwitchesAreNamed) {
  std::string text;
  std::vector<std::string> broken;
  EXPECT_EQ(AnswerBoxOfRun(TH2_INSTALLER_EXE, "/?", kMainWindowTitle, &text,
                           [&](HWND box, DWORD process) {
                             broken = BrokenLines(box);
                             Screenshot("switches", process, box);
                           }),
            kExitOk);
  EXPECT_EQ(text, kWindowCommandHelp);
  for (const std::string& line : broken) ADD_FAILURE() << "the box breaks this line: " << line;
  // A first word that is no switch makes the whole text the folder, and
  // everything after /D= is the folder: the window opens on it.
  for (const char* commandLine : {"/X", "/D=C:\\TH2 x /S"}) {
    Installer13 installer(TH2_INSTALLER_EXE, commandLine);
    ASSERT_TRUE(installer.ready()) << commandLine;
    const std::string folder = commandLine[1] == 'D' ? commandLine + 3 : commandLine;
    EXPECT_EQ(TextOf(installer.control(kDirectoryEditId)), folder);
    EXPECT_EQ(installer.Close(), 0);
  }
  text.clear();
  EXPECT_EQ(AnswerBoxOfRun(TH2_INSTALLER_EXE, "/LOG=x.log /X", kMainWindowTitle, &text), kExitUsage);
  EXPECT_EQ(text.rfind("/X: not a switch of this installer", 0), 0u) << text;
  EXPECT_NE(text.find(kWindowCommandHelp), std::string::npos);
}

}  // namespace
}  // namespace driver
