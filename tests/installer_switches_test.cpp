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
#include "ui/install_log.h"

namespace driver {
namespace {

// The texts must appear in the log in this order.
void ExpectInOrder(const std::string& log, std::initializer_list<std::string> texts) {
  // Each search starts behind the previous hit. A missing text leaves the position where it was,
  // so the texts after it are still checked and one gap does not fail them all.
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
  ExpectInOrder(
      text, {std::string(kLogProgram) + ", ", kOlderVersionText, "Game folder: " + game, "No Warranty: accepted by /S",
             "Installing. Please wait.", kCautionText, kCompletionText, "Done: ", "Backup: patch13.undo holds "});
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

// Every failure of a run with a log is in the log, after its first line,
// the bad command line too; a log whose folder is missing gets it made.
TEST_F(Driver, SilentExitCodesAreTheLinuxFrontEndsAndTheLogSaysWhy) {
  const std::string empty = scratch_.path() + "\\empty";
  MakeDir(empty);
  const std::string blocked = MakeOlderGame("blocked");
  MakeDir(blocked + "\\patch13.pak");  // a folder in the pack's place
  const std::string checked = MakeOlderGame("checked");
  const std::string log = scratch_.path() + "\\th2.log";
  const std::string deepLog = scratch_.path() + "\\no such folder\\nor this\\th2.log";
  struct Case {
    const char* what;
    const char* exe;
    std::string commandLine;
    int exitCode;
    const char* logged;  // null: no log can be written
    std::string logAt;
  };
  const Case cases[] = {
      {"no game", TH2_INSTALLER_EXE, "/S /LOG=" + log + " /D=" + empty, kExitNoGame, kNotFoundText, log},
      {"unwritable pack", TH2_INSTALLER_EXE, "/S /LOG=" + log + " /D=" + blocked, kExitFailed,
       "What failed: cannot write patch13.pak in the game folder: ", log},
      {"bad checksum", TH2_BAD_CHECKSUM_EXE, "/S /LOG=" + log + " /D=" + checked, kExitFailed, kChecksumText, log},
      {"a log in folders that do not exist yet", TH2_INSTALLER_EXE, "/S \"/LOG=" + deepLog + "\" /D=" + empty,
       kExitNoGame, kNotFoundText, deepLog},
      // Names come in the ANSI code page (Windows-1252 here) and go into
      // the log in UTF-8.
      {"a name outside ASCII", TH2_INSTALLER_EXE, "/S /LOG=" + log + " /D=" + scratch_.path() + "\\K\xe4se",
       kExitNoGame, GetACP() == 1252 ? "\\K\xc3\xa4se\n" : kNotFoundText, log},
      {"unknown switch", TH2_INSTALLER_EXE, "/S /LOG=" + log + " /VERYSILENTLY", kExitUsage,
       "Bad command line: /VERYSILENTLY: not a switch of this installer", log},
      {"unknown switch before the log", TH2_INSTALLER_EXE, "/S /X /LOG=" + log, kExitUsage,
       "Bad command line: /X: not a switch", log},
      {"a folder without /D=", TH2_INSTALLER_EXE, "/S /LOG=" + log + " " + checked, kExitUsage,
       "not a switch of this installer (a folder goes after /D=)", log},
      {"/VERIFY and /RESTORE", TH2_INSTALLER_EXE, "/VERIFY /RESTORE /LOG=" + log + " /D=" + checked, kExitUsage,
       "Bad command line: /RESTORE: /VERIFY and /RESTORE exclude each other", log},
      {"/D= before /LOG=", TH2_INSTALLER_EXE, "/S /D=" + checked + " /LOG=" + log, kExitUsage,
       "Bad command line: /LOG=", log},
      {"no log file", TH2_INSTALLER_EXE, "/LOG= /S", kExitUsage, nullptr, log},
      {"a folder where the log should be", TH2_INSTALLER_EXE, "/S /LOG=" + empty + " /D=" + checked, kExitFailed,
       nullptr, log},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileA(c.logAt.c_str());
    const BoxlessRun run = RunWithoutWindows(c.exe, c.commandLine);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_FALSE(run.showedWindow);
    EXPECT_EQ(FileExists(c.logAt), c.logged != nullptr);
    if (c.logged && FileExists(c.logAt)) {
      const std::string text = testing_support::ReadTextFile(c.logAt);
      EXPECT_EQ(text.rfind(std::string(kLogProgram) + ", ", 0), 0u) << text;
      EXPECT_NE(text.find(c.logged), std::string::npos) << text;
      // A failed install also says in which state it left the folder, and
      // one it left as it was needs nobody to clear it by hand.
      if (c.exitCode == kExitFailed) {
        EXPECT_NE(text.find("Nothing was changed"), std::string::npos) << text;
        EXPECT_EQ(text.find(kGenericFailureText), std::string::npos) << text;
      }
    }
    // Whatever the log, a script reads why on standard error.
    if (c.exitCode == kExitUsage) {
      EXPECT_NE(run.errors.find("bad command line: "), std::string::npos) << run.errors;
    }
    if (!c.logged && c.exitCode == kExitFailed) {
      EXPECT_NE(run.errors.find("the log file cannot be written: " + empty), std::string::npos) << run.errors;
    }
  }
  ExpectUntouched(blocked);
  EXPECT_TRUE(FileExists(checked + "\\data\\bindata\\box.msh")) << "a refused command line installs nothing";
}

// The switches scripts written for other installers pass: the same install,
// no window, the folder and the log quoted as those scripts quote them.
TEST_F(Driver, OtherInstallersSwitchesInstallSilentlyToo) {
  const std::string game = MakeOlderGame("Tarnhold II");
  const std::string log = scratch_.path() + "\\alias log.txt";
  const BoxlessRun run = RunWithoutWindows(TH2_INSTALLER_EXE,
                                           "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP- /NOCANCEL "
                                           "/DIR=\"" +
                                               game + "\" /LOG=\"" + log + "\"");
  EXPECT_EQ(run.exitCode, kExitOk) << run.errors;
  EXPECT_FALSE(run.showedWindow);
  EXPECT_TRUE(FileExists(game + "\\addon\\" + kMarker));
  const std::string text = testing_support::ReadTextFile(log);
  EXPECT_NE(text.find("Game folder: " + game + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Done: "), std::string::npos) << text;
  const BoxlessRun verify = RunWithoutWindows(TH2_INSTALLER_EXE, "/SILENT /VERIFY \"/DIR=" + game + "\"");
  EXPECT_EQ(verify.exitCode, kExitOk) << verify.errors;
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
  // Without quotes the space in the name must not split the folder: the whole text is taken as one
  // path.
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
  // Read after the block has ended the program, so the log is complete.
  const std::string text = testing_support::ReadTextFile(log);
  EXPECT_NE(text.find(kOlderVersionText), std::string::npos) << text;
  // The first and the last place found are the same only if the text occurs once. The window
  // evaluates its status repeatedly, so the log has to drop the repeats.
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
  for (const char* commandLine : {"/X", "/D=C:\\TH2 x /Strategy"}) {
    Installer13 installer(TH2_INSTALLER_EXE, commandLine);
    ASSERT_TRUE(installer.ready()) << commandLine;
    const std::string folder = commandLine[1] == 'D' ? commandLine + 3 : commandLine;
    EXPECT_EQ(TextOf(installer.control(kDirectoryEditId)), folder);
    EXPECT_EQ(installer.Close(), 0);
  }
  // A switch after /D= was meant as one: refused, as silently as it asked.
  const BoxlessRun refused = RunWithoutWindows(TH2_INSTALLER_EXE, "/D=C:\\TH2 x /S");
  EXPECT_EQ(refused.exitCode, kExitUsage);
  EXPECT_FALSE(refused.showedWindow);
  EXPECT_NE(refused.errors.find("/S: follows /D="), std::string::npos) << refused.errors;
  text.clear();
  const std::string log = scratch_.path() + "\\refused.log";
  EXPECT_EQ(AnswerBoxOfRun(TH2_INSTALLER_EXE, "/LOG=" + log + " /X", kMainWindowTitle, &text), kExitUsage);
  EXPECT_EQ(text.rfind("/X: not a switch of this installer", 0), 0u) << text;
  EXPECT_NE(text.find(kWindowCommandHelp), std::string::npos);
  // The box is no log: the refusal is in the log as well.
  const std::string logged = testing_support::ReadTextFile(log);
  EXPECT_NE(logged.find("Bad command line: /X: not a switch"), std::string::npos) << logged;
}

}  // namespace
}  // namespace driver
