// The window program's command line: a folder as ever, or switches.
#include "ui/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The TEMP folder a bare /LOG writes into.
const char kTemp[] = "C:\\Temp";

// What one command line must give. In rows that are not understood, folder and logFile are only
// fillers, since the loop compares them for understood lines alone.
struct Case {
  const char* text;
  bool understood, switches, silent, help;
  const char* folder;
  const char* logFile;
};

TEST(WindowCommandLine, FoldersStayFoldersAndSwitchesCountOnlyFirst) {
  // The first word decides. "/DIR" without "=", "/LOGS\TH2" and "/VERIFYX" only begin like
  // switches, so the text stays a folder, quotes and a later /S included. Once a switch comes
  // first, quotes around a value or around the whole word are dropped, and so are spaces after the
  // folder. /SUPPRESSMSGBOXES is accepted without making the run silent.
  const Case cases[] = {
      // No switch first: the whole text is the folder, exactly as before.
      {"", true, false, false, false, "", ""},
      {"C:\\Games\\TH2", true, false, false, false, "C:\\Games\\TH2", ""},
      {"C:\\Program Files\\Tarnhold II", true, false, false, false, "C:\\Program Files\\Tarnhold II", ""},
      {"\"C:\\Program Files\\Tarnhold II\"", true, false, false, false, "\"C:\\Program Files\\Tarnhold II\"", ""},
      {"C:\\Games\\TH2 /S", true, false, false, false, "C:\\Games\\TH2 /S", ""},
      {"/Setup\\TH2", true, false, false, false, "/Setup\\TH2", ""},
      {"/Diablo", true, false, false, false, "/Diablo", ""},
      {"/DIR", true, false, false, false, "/DIR", ""},
      {"/LOGS\\TH2", true, false, false, false, "/LOGS\\TH2", ""},
      // Switches.
      {"/S", true, true, true, false, "", ""},
      {"/s", true, true, true, false, "", ""},
      {"/?", true, true, false, true, "", ""},
      {"/S /D=C:\\Games\\TH2", true, true, true, false, "C:\\Games\\TH2", ""},
      {"/S /D=C:\\Program Files\\Tarnhold II  ", true, true, true, false, "C:\\Program Files\\Tarnhold II", ""},
      {"/S \"/D=C:\\Program Files\\Tarnhold II\"", true, true, true, false, "C:\\Program Files\\Tarnhold II", ""},
      {"/S /D=\"C:\\Program Files\\Tarnhold II\"", true, true, true, false, "C:\\Program Files\\Tarnhold II", ""},
      {"/S /LOG=C:\\th2.log /D=C:\\TH2", true, true, true, false, "C:\\TH2", "C:\\th2.log"},
      {"/log=\"C:\\My Logs\\th2.log\" /s", true, true, true, false, "", "C:\\My Logs\\th2.log"},
      {"\"/LOG=C:\\My Logs\\th2.log\" /S", true, true, true, false, "", "C:\\My Logs\\th2.log"},
      {"  /S\t/D=D:\\TH2", true, true, true, false, "D:\\TH2", ""},
      {"/VERIFY /D=D:\\TH2", true, true, true, false, "D:\\TH2", ""},
      {"/restore /LOG=undo.log", true, true, true, false, "", "undo.log"},
      {"/VERIFYX", true, false, false, false, "/VERIFYX", ""},
      // The switches other installers' scripts pass.
      {"/SILENT /DIR=C:\\TH2", true, true, true, false, "C:\\TH2", ""},
      {"/verysilent /suppressmsgboxes /norestart /sp- /nocancel", true, true, true, false, "", ""},
      {"/SUPPRESSMSGBOXES /D=C:\\TH2", true, true, false, false, "C:\\TH2", ""},
      {"/DIR=\"C:\\Program Files\\Tarnhold II\" /VERYSILENT /LOG=\"C:\\My Logs\\th2.log\"", true, true, true, false,
       "C:\\Program Files\\Tarnhold II", "C:\\My Logs\\th2.log"},
      {"/S /LOG /D=C:\\TH2", true, true, true, false, "C:\\TH2", "C:\\Temp\\TH2Patch13.log"},
      // Not understood: the problem is named; a silent one stays silent.
      {"/S /X", false, true, true, false, "", ""},
      {"/S C:\\Games\\TH2", false, true, true, false, "", ""},
      {"/LOG= /S", false, true, true, false, "", ""},
      {"/D=", false, true, false, false, "", ""},
      {"/S /D=  ", false, true, true, false, "", ""},
      {"/? /Sx", false, true, false, true, "", ""},
      {"/VERIFY /RESTORE", false, true, true, false, "", ""},
      {"/D=C:\\TH2 /S", false, true, true, false, "", ""},
      {"/DIR=C:\\TH2 /D=C:\\TH2", false, true, false, false, "", ""},
      {"/DIR= /S", false, true, true, false, "", ""},
      {"/S /LOGX", false, true, true, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new command for each row, so nothing parsed from one line can help the next one pass.
    WindowCommand command;
    EXPECT_EQ(ParseWindowCommandLine(c.text, kTemp, &command), c.understood);
    EXPECT_EQ(command.switches, c.switches);
    EXPECT_EQ(command.silent, c.silent);
    EXPECT_EQ(command.help, c.help);
    // A refused line promises no folder. The log file it still keeps is checked in
    // ASwitchAfterDIsRefusedAndTheRefusalKeepsTheLog.
    if (c.understood) {
      EXPECT_STREQ(command.folder, c.folder);
      EXPECT_STREQ(command.logFile, c.logFile);
    }
    // Holds both ways: a refused line must name a problem, and an understood one must leave the
    // text empty.
    EXPECT_EQ(command.problem[0] != '\0', !c.understood) << command.problem;
  }
}

TEST(WindowCommandLine, VerifyAndRestoreAreTasksWithoutAWindow) {
  struct Case {
    const char* text;
    WindowTask task;
  };
  // Giving /RESTORE twice is no conflict; only the pair of different tasks below is refused.
  const Case cases[] = {{"/S /D=C:\\TH2", WindowTask::kInstall},
                        {"/D=C:\\TH2", WindowTask::kInstall},
                        {"/VERIFY /D=C:\\TH2", WindowTask::kVerify},
                        {"/LOG=x.log /Restore", WindowTask::kRestore},
                        {"/RESTORE /RESTORE", WindowTask::kRestore}};
  for (const Case& c : cases) {
    WindowCommand command;
    ASSERT_TRUE(ParseWindowCommandLine(c.text, kTemp, &command)) << c.text;
    EXPECT_EQ(command.task, c.task) << c.text;
    // Verify and restore are silent without being asked. An install is silent only with /S, which
    // the rows here put first if they have it, so the second character tells: 'S' in "/S
    // /D=C:\TH2", 'D' in "/D=C:\TH2".
    EXPECT_EQ(command.silent, c.task != WindowTask::kInstall || c.text[1] == 'S') << c.text;
  }
  WindowCommand both;
  EXPECT_FALSE(ParseWindowCommandLine("/VERIFY /RESTORE", kTemp, &both));
  // The switch named first is the later one, at which the conflict arose.
  EXPECT_STREQ(both.problem, "/RESTORE: /VERIFY and /RESTORE exclude each other");
}

TEST(WindowCommandLine, ProblemsNameTheWord) {
  // One command serves all three lines, so each parse must also replace the problem left by the
  // one before.
  WindowCommand command;
  EXPECT_FALSE(ParseWindowCommandLine("/S /VERYSILENTX", kTemp, &command));
  // rfind with position 0 matches only at the start, so this checks how the message begins and
  // leaves the rest of its wording open.
  EXPECT_EQ(std::string(command.problem).rfind("/VERYSILENTX: not a switch", 0), 0u) << command.problem;
  EXPECT_FALSE(ParseWindowCommandLine("/LOG= /S", kTemp, &command));
  EXPECT_STREQ(command.problem, "/LOG=: no log file given");
  // A log path that does not fit is refused, whereas an overlong folder is cut, as
  // OverlongFoldersAreCutToTheBuffer shows.
  EXPECT_FALSE(ParseWindowCommandLine(("/LOG=" + std::string(300, 'x')).c_str(), kTemp, &command));
  EXPECT_NE(std::string(command.problem).find("too long"), std::string::npos);
}

// /D= takes the rest of the line: a switch found there was meant as one,
// and the line is refused, naming it, rather than the switch taken into the
// folder. The refusal still knows what the line asked for: silence and the
// log it is to be written into.
TEST(WindowCommandLine, ASwitchAfterDIsRefusedAndTheRefusalKeepsTheLog) {
  struct Refusal {
    const char* text;
    const char* problem;
    bool silent;
    const char* logFile;
  };
  // Reading goes on after the first problem: in the last row the empty /LOG= is what gets
  // reported, yet second.log is still taken. The switch found after /D= counts as well: /verify
  // makes its line silent, and a bare /LOG gives the file in the TEMP folder. The problem quotes
  // the word as it was typed, small letters included.
  const Refusal cases[] = {
      {"/S /D=C:\\Games\\TH2 /LOG=C:\\th2.log",
       "/LOG=C:\\th2.log: follows /D=, which takes the rest of the line: put /D= last", true, "C:\\th2.log"},
      {"/D=C:\\Program Files\\TH2 /verify", "/verify: follows /D=, which takes the rest of the line: put /D= last",
       true, ""},
      {"/LOG=\"C:\\My Logs\\a.log\" /D=C:\\TH2 x /SILENT",
       "/SILENT: follows /D=, which takes the rest of the line: put /D= last", true, "C:\\My Logs\\a.log"},
      {"/D=C:\\TH2 /LOG", "/LOG: follows /D=, which takes the rest of the line: put /D= last", false,
       "C:\\Temp\\TH2Patch13.log"},
      {"/S /X /LOG=after.log", "/X: not a switch of this installer (a folder goes after /D=)", true, "after.log"},
      {"/VERIFY /RESTORE /LOG=both.log", "/RESTORE: /VERIFY and /RESTORE exclude each other", true, "both.log"},
      {"/LOG= /S /LOG=second.log", "/LOG=: no log file given", true, "second.log"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.text);
    WindowCommand command;
    EXPECT_FALSE(ParseWindowCommandLine(c.text, kTemp, &command));
    EXPECT_STREQ(command.problem, c.problem);
    EXPECT_EQ(command.silent, c.silent);
    EXPECT_STREQ(command.logFile, c.logFile);
  }
  // Folder names with a slash that is no switch stay in the folder.
  WindowCommand command;
  // "/Strategy" begins with /S but is not that switch as a whole word, so it belongs to the
  // folder.
  ASSERT_TRUE(ParseWindowCommandLine("/S /D=C:\\Games /Strategy\\TH2", kTemp, &command)) << command.problem;
  EXPECT_STREQ(command.folder, "C:\\Games /Strategy\\TH2");
}

TEST(WindowCommandLine, ABareLogNeedsTheTempFolder) {
  WindowCommand command;
  // This folder already ends in a backslash, unlike kTemp, and the path must not get a second one.
  ASSERT_TRUE(ParseWindowCommandLine("/S /LOG", "C:\\Users\\me\\Temp\\", &command));
  EXPECT_STREQ(command.logFile, "C:\\Users\\me\\Temp\\TH2Patch13.log");
  // The cast gives both list elements the type const char*; a bare nullptr would leave the loop's
  // list without a single type.
  for (const char* temp : {"", static_cast<const char*>(nullptr)}) {
    EXPECT_FALSE(ParseWindowCommandLine("/S /LOG", temp, &command));
    EXPECT_STREQ(command.problem, "/LOG: no TEMP folder for the log: give /LOG=FILE");
    // Silence must outlast the refusal, or an unattended run could not tell that it was meant to
    // be one.
    EXPECT_TRUE(command.silent);
  }
  // With a TEMP folder of 300 characters the path cannot be held, and the message differs from the
  // one for no folder at all.
  EXPECT_FALSE(ParseWindowCommandLine("/LOG", std::string(300, 't').c_str(), &command));
  EXPECT_STREQ(command.problem, "/LOG: the log file's path is too long");
}

TEST(WindowCommandLine, OverlongFoldersAreCutToTheBuffer) {
  WindowCommand command;
  const std::string longFolder(400, 'f');
  // The line still counts as understood: of the 400 characters the first 259 are kept and the rest
  // dropped without a problem being named.
  ASSERT_TRUE(ParseWindowCommandLine(("/D=" + longFolder).c_str(), kTemp, &command));
  EXPECT_EQ(std::string(command.folder), longFolder.substr(0, 259));
  // The same limit holds when the whole text is the folder and no switch is involved.
  ASSERT_TRUE(ParseWindowCommandLine(longFolder.c_str(), kTemp, &command));
  EXPECT_EQ(std::string(command.folder), longFolder.substr(0, 259));
}

}  // namespace
