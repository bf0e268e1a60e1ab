// The window program's command line: a folder as ever, or switches.
#include "ui/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A command line and the result expected of it. For a line that is not understood, folder and
// logFile are not compared, so their empty strings there promise nothing about the buffers.
struct Case {
  const char* text;
  bool understood, switches, silent, help;
  const char* folder;
  const char* logFile;
};

TEST(WindowCommandLine, FoldersStayFoldersAndSwitchesCountOnlyFirst) {
  // The first word decides how the line is read. "C:\Games\TH2 /S" does not start with a switch
  // and stays a folder, its /S included. After a switch, /D= strips quotes and trailing blanks. An
  // unquoted /D= takes the rest of the line, so "/D=C:\TH2 /S" gives the folder "C:\TH2 /S" and is
  // not silent; other switches have to stand before it.
  const Case cases[] = {
      // No switch first: the whole text is the folder, exactly as before.
      {"", true, false, false, false, "", ""},
      {"C:\\Games\\TH2", true, false, false, false, "C:\\Games\\TH2", ""},
      {"C:\\Program Files\\Tarnhold II", true, false, false, false, "C:\\Program Files\\Tarnhold II", ""},
      {"\"C:\\Program Files\\Tarnhold II\"", true, false, false, false, "\"C:\\Program Files\\Tarnhold II\"", ""},
      {"C:\\Games\\TH2 /S", true, false, false, false, "C:\\Games\\TH2 /S", ""},
      {"/Setup\\TH2", true, false, false, false, "/Setup\\TH2", ""},
      {"/Diablo", true, false, false, false, "/Diablo", ""},
      {"/SILENT", true, false, false, false, "/SILENT", ""},
      // Switches.
      {"/S", true, true, true, false, "", ""},
      {"/s", true, true, true, false, "", ""},
      {"/?", true, true, false, true, "", ""},
      {"/S /D=C:\\Games\\TH2", true, true, true, false, "C:\\Games\\TH2", ""},
      {"/S /D=C:\\Program Files\\Tarnhold II  ", true, true, true, false, "C:\\Program Files\\Tarnhold II", ""},
      {"/S \"/D=C:\\Program Files\\Tarnhold II\"", true, true, true, false, "C:\\Program Files\\Tarnhold II", ""},
      {"/S /D=\"C:\\Program Files\\Tarnhold II\"", true, true, true, false, "C:\\Program Files\\Tarnhold II", ""},
      {"/D=C:\\TH2 /S", true, true, false, false, "C:\\TH2 /S", ""},
      {"/S /LOG=C:\\th2.log /D=C:\\TH2", true, true, true, false, "C:\\TH2", "C:\\th2.log"},
      {"/log=\"C:\\My Logs\\th2.log\" /s", true, true, true, false, "", "C:\\My Logs\\th2.log"},
      {"\"/LOG=C:\\My Logs\\th2.log\" /S", true, true, true, false, "", "C:\\My Logs\\th2.log"},
      {"  /S\t/D=D:\\TH2", true, true, true, false, "D:\\TH2", ""},
      {"/VERIFY /D=D:\\TH2", true, true, true, false, "D:\\TH2", ""},
      {"/restore /LOG=undo.log", true, true, true, false, "", "undo.log"},
      {"/VERIFYX", true, false, false, false, "/VERIFYX", ""},
      // Not understood: the problem is named; a silent one stays silent.
      {"/S /X", false, true, true, false, "", ""},
      {"/S C:\\Games\\TH2", false, true, true, false, "", ""},
      {"/LOG= /S", false, true, true, false, "", ""},
      {"/D=", false, true, false, false, "", ""},
      {"/S /D=  ", false, true, true, false, "", ""},
      {"/? /Sx", false, true, false, true, "", ""},
      {"/VERIFY /RESTORE", false, true, true, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh command for each line keeps a flag or folder of an earlier line from passing as this
    // one's result.
    WindowCommand command;
    EXPECT_EQ(ParseWindowCommandLine(c.text, &command), c.understood);
    // The three flags are checked for rejected lines too: "/S /X" fails but still has silent set,
    // so a caller can keep quiet about the error.
    EXPECT_EQ(command.switches, c.switches);
    EXPECT_EQ(command.silent, c.silent);
    EXPECT_EQ(command.help, c.help);
    if (c.understood) {
      EXPECT_STREQ(command.folder, c.folder);
      EXPECT_STREQ(command.logFile, c.logFile);
    }
    EXPECT_EQ(command.problem[0] != '\0', !c.understood) << command.problem;
  }
}

TEST(WindowCommandLine, VerifyAndRestoreAreTasksWithoutAWindow) {
  struct Case {
    const char* text;
    WindowTask task;
  };
  // Naming the same task twice is accepted, whereas the two different tasks together are refused
  // below.
  const Case cases[] = {{"/S /D=C:\\TH2", WindowTask::kInstall},
                        {"/D=C:\\TH2", WindowTask::kInstall},
                        {"/VERIFY /D=C:\\TH2", WindowTask::kVerify},
                        {"/LOG=x.log /Restore", WindowTask::kRestore},
                        {"/RESTORE /RESTORE", WindowTask::kRestore}};
  for (const Case& c : cases) {
    WindowCommand command;
    ASSERT_TRUE(ParseWindowCommandLine(c.text, &command)) << c.text;
    EXPECT_EQ(command.task, c.task) << c.text;
    // Verify and restore are silent without /S. For the install lines the second character
    // decides: 'S' in "/S /D=C:\TH2" expects silence, 'D' in "/D=C:\TH2" does not.
    EXPECT_EQ(command.silent, c.task != WindowTask::kInstall || c.text[1] == 'S') << c.text;
  }
  WindowCommand both;
  EXPECT_FALSE(ParseWindowCommandLine("/VERIFY /RESTORE", &both));
  EXPECT_STREQ(both.problem, "/RESTORE: /VERIFY and /RESTORE exclude each other");
}

TEST(WindowCommandLine, ProblemsNameTheWord) {
  WindowCommand command;
  EXPECT_FALSE(ParseWindowCommandLine("/S /VERYSILENT", &command));
  // rfind with position 0 can match only at the start, so this is a prefix test and the rest of
  // the message may change.
  EXPECT_EQ(std::string(command.problem).rfind("/VERYSILENT: not a switch", 0), 0u) << command.problem;
  EXPECT_FALSE(ParseWindowCommandLine("/LOG= /S", &command));
  EXPECT_STREQ(command.problem, "/LOG=: no log file given");
  // A log path of 300 characters is refused, unlike an overlong folder, which is cut and accepted.
  EXPECT_FALSE(ParseWindowCommandLine(("/LOG=" + std::string(300, 'x')).c_str(), &command));
  EXPECT_NE(std::string(command.problem).find("too long"), std::string::npos);
}

TEST(WindowCommandLine, OverlongFoldersAreCutToTheBuffer) {
  WindowCommand command;
  const std::string longFolder(400, 'f');
  ASSERT_TRUE(ParseWindowCommandLine(("/D=" + longFolder).c_str(), &command));
  // Parsing succeeds with 400 characters and keeps the first 259; a folder given through /D= and a
  // bare one must be cut at the same length.
  EXPECT_EQ(std::string(command.folder), longFolder.substr(0, 259));
  ASSERT_TRUE(ParseWindowCommandLine(longFolder.c_str(), &command));
  EXPECT_EQ(std::string(command.folder), longFolder.substr(0, 259));
}

}  // namespace
