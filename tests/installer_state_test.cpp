/*
 * Checks the helpers that turn user and registry text into a game folder: adding a separator,
 * joining a file name, recognising the folder, and taking it from a command line or an uninstall
 * string. Most checks run a table of inputs against fixed buffers, with overlong text added where
 * cutting matters. The folder checks build a real directory step by step in a scratch folder, so
 * their order is part of the test. The reset check writes to the shared Installer object and
 * leaves it reset.
 */
#include "ui/installer_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/detect.h"
#include "engine/game_folder.h"
#include "platform/platform.h"
#include "test_support.h"

using testing_support::MakeDir;
using testing_support::ScratchDir;
using testing_support::WriteFile;

namespace {

// A folder buffer as the window's edit box fills it: at most 259 characters.
void SetDir(char (&folder)[platform::kPathSize], const std::string& dir) {
  std::memset(folder, 0, sizeof folder);
  // strncpy writes no terminator when the text fills the count, so the zeroed last byte is what
  // ends an overlong path.
  std::strncpy(folder, dir.c_str(), sizeof folder - 1);
}

TEST(AppendSeparator, AddsOnlyWhenMissingAndWithinTheBuffer) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {{"D:", "D:\\"}, {"D:\\", "D:\\"}, {"", "\\"}, {"a\\b", "a\\b\\"}};
  for (const Case& c : cases) {
    char text[260] = {};
    std::strcpy(text, c.before);
    AppendSeparator(text, '\\');
    EXPECT_STREQ(text, c.after) << "from '" << c.before << "'";
  }
  // 259 characters plus the terminator fill all 260 bytes, so the separator has no room and the
  // text must stay as it is.
  char full[260];
  std::memset(full, 'x', 259);
  full[259] = '\0';
  AppendSeparator(full, '\\');
  EXPECT_EQ(std::strlen(full), 259u);
}

TEST(JoinGamePath, JoinsWithOneSeparatorAndCutsAt272) {
  EXPECT_STREQ(JoinGamePath("D:\\Games\\TH2", "thold.exe").text, "D:\\Games\\TH2\\thold.exe");
  EXPECT_STREQ(JoinGamePath("D:\\Games\\TH2\\", "thold.exe").text, "D:\\Games\\TH2\\thold.exe");

  // 259 characters, one separator and the first 12 letters make 272; the name is cut after "l".
  std::string joined = JoinGamePath(std::string(259, 'f').c_str(), "abcdefghijklmnopqrstuvwxyz").text;
  EXPECT_EQ(joined, std::string(259, 'f') + "\\" + "abcdefghijkl");
  EXPECT_EQ(joined.size(), 272u);
}

TEST(GameFolder, NeedsBothFilesAndAcceptsAFolderNamedLikeTheExecutable) {
  ScratchDir scratch;
  // Below the scratch folder, so that a file beside it is not taken for its own.
  const std::string game = scratch.At("game");
  MakeDir(game);
  const char* folder = game.c_str();
  EXPECT_FALSE(IsGameFolder(""));

  // Each check adds one thing to the same folder, so a changed result can be traced to the step
  // just before it.
  EXPECT_FALSE(IsGameFolder(folder));
  WriteFile(JoinGamePath(folder, "data.pak").text, "pak");
  EXPECT_FALSE(IsGameFolder(folder));
  WriteFile(scratch.At("thold.exe"), "beside the game folder, not in it");
  EXPECT_FALSE(IsGameFolder(folder));
  MakeDir(JoinGamePath(folder, "thold.exe").text);  // a folder satisfies the test
  EXPECT_TRUE(IsGameFolder(folder));
  EXPECT_TRUE(IsGameFolder((game + "\\").c_str()));

  EXPECT_FALSE(HasCurrentVersionMarker(folder));
  MakeDir(JoinGamePath(folder, "addon").text);
  WriteFile(JoinGamePath(folder, "addon\\TH2_v13 DoreduDari1.txt").text, "x");
  EXPECT_TRUE(HasCurrentVersionMarker(folder));

  // Quotes count as part of the path here; ApplyCommandLine is what removes them.
  EXPECT_FALSE(IsGameFolder(("\"" + game + "\"").c_str()));
}

TEST(ApplyCommandLine, ReplacesTheFolderWithoutOnePairOfSurroundingQuotes) {
  struct Case {
    const char* given;
    const char* folder;
  };
  const Case cases[] = {
      {"", "C:\\Detected\\"},
      {"\"\"", "C:\\Detected\\"},
      {"\"C:\\Program Files\\Tarnhold II\"", "C:\\Program Files\\Tarnhold II"},
      {"C:\\Program Files\\Tarnhold II", "C:\\Program Files\\Tarnhold II"},
      {"\"\"D:\\TH2\"\"", "\"D:\\TH2\""},
      {"\"D:\\TH2", "\"D:\\TH2"},
      {"D:\\TH2\"", "D:\\TH2\""},
      {"\"D:\\TH2\\\"", "D:\\TH2\\"},
      {"\"", "\""},
  };
  char folder[platform::kPathSize];
  for (const Case& c : cases) {
    // The preset is restored for each case, so an input that should change nothing is told apart
    // from a leftover of the previous case.
    SetDir(folder, "C:\\Detected\\");
    ApplyCommandLine(c.given, folder);
    EXPECT_STREQ(folder, c.folder) << c.given;
  }
  ApplyCommandLine(std::string(300, 'z').c_str(), folder);
  EXPECT_EQ(std::strlen(folder), 259u);
  // The quotes must go before the cut: cutting the 302 characters first would lose the closing
  // quote and leave the opening one in the folder.
  ApplyCommandLine(("\"" + std::string(300, 'q') + "\"").c_str(), folder);
  EXPECT_EQ(std::string(folder), std::string(259, 'q'));
}

TEST(ResetInstallerState, SetsTheProgressRectangleAndClearsEverythingElse) {
  // Non-default values are set first, otherwise a reset that cleared nothing could still pass.
  Installer.InstallDone = true;
  Installer.StatusPasses = 4;
  ResetInstallerState();
  EXPECT_FALSE(Installer.InstallDone);
  EXPECT_EQ(Installer.StatusPasses, 0u);
  EXPECT_EQ(Installer.ProgressRect.left, 78);
  EXPECT_EQ(Installer.ProgressRect.top, 290);
  EXPECT_EQ(Installer.ProgressRect.right, 442);
  EXPECT_EQ(Installer.ProgressRect.bottom, 310);
}

TEST(UninstallString, YieldsTheQuotedFolderOrNothing) {
  struct Case {
    const char* value;
    bool found;
    const char* folder;
  } cases[] = {
      {"C:\\WINDOWS\\IsUninst.exe -f\"C:\\Games\\TH2\\Uninst.isu\"", true, "C:\\Games\\TH2\\"},
      {"no quote here\\x", false, ""},
      {"\"no backslash\"", false, ""},
      // the last backslash comes before the first quote: no folder inside
      {"C:\\setup.exe \"log.txt\"", false, ""},
  };
  // The folder runs from after the first quote through the last backslash, which drops
  // "Uninst.isu" in the first case.
  for (const Case& c : cases) {
    char folder[260] = {};
    EXPECT_EQ(FolderFromUninstallString(c.value, folder), c.found) << c.value;
    if (c.found) {
      EXPECT_STREQ(folder, c.folder) << c.value;
    }
  }
}

}  // namespace
