// Entry names Windows cannot hold: the install refuses the payload before
// its first change, naming the entry and why, on Linux as under Wine; a
// payload whose names only come close installs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install_fixture.h"
#include "test_support.h"
#include "texts/failure_report.h"

using namespace testing_support;

namespace {

struct Refusal {
  std::vector<std::string> names;  // the payload, in archive order
  const char* refused;             // the entry named
  const char* words;               // in the fault
  const char* earlier;             // a twin's earlier name, named in the reason (null: none)
};

// Stored names are Windows-1252: its letters fold as Windows folds them, and
// a byte that stands for no character has no file name. The report shows
// names as this system's names are shown (UTF-8 on Linux).
#ifdef _WIN32
const char* const kAccentedFirst = "\xC9t\xE9.txt";
const char* const kAccentedTwin = "\xE9T\xC9.txt";
const char* const kHoleShown = "x\x81.txt";
#else
const char* const kAccentedFirst = "\xC3\x89t\xC3\xA9.txt";
const char* const kAccentedTwin = "\xC3\xA9T\xC3\x89.txt";
const char* const kHoleShown = "x\\x81.txt";
#endif

TEST_F(Install, NamesWindowsCannotHoldAreRefusedBeforeAnyChange) {
  const std::vector<Refusal> cases = {
      {{"readme13.txt", "CON"}, "CON", "device", nullptr},
      {{"readme13.txt", "data\\NUL"}, "data\\NUL", "device", nullptr},
      {{"aux.txt"}, "aux.txt", "device", nullptr},
      {{"data\\COM1.dat"}, "data\\COM1.dat", "device", nullptr},
      {{"conin$"}, "conin$", "device", nullptr},
      {{"LPT9.tar.gz"}, "LPT9.tar.gz", "device", nullptr},
      {{"prn\\inside.txt"}, "prn\\inside.txt", "device", nullptr},
      {{"addon\\maps\\Con.map"}, "addon\\maps\\Con.map", "device", nullptr},  // a pack entry
      {{"what?.txt"}, "what?.txt", "character", nullptr},
      {{"a*b"}, "a*b", "character", nullptr},
      {{"x<y"}, "x<y", "character", nullptr},
      {{"x>y"}, "x>y", "character", nullptr},
      {{"say\"hi\""}, "say\"hi\"", "character", nullptr},
      {{"pipe|d"}, "pipe|d", "character", nullptr},
      {{"tab\there"}, "tab\there", "character", nullptr},
      {{"data\\notes."}, "data\\notes.", "dot", nullptr},
      {{"data.\\x.txt"}, "data.\\x.txt", "dot", nullptr},
      {{"notes "}, "notes ", "space", nullptr},
      {{"data \\x.txt"}, "data \\x.txt", "space", nullptr},
      {{"data\\Readme.txt", "readme13.txt", "DATA\\readme.TXT"}, "DATA\\readme.TXT", "letter case", "data\\Readme.txt"},
      {{"maps", "Maps\\x.map"}, "Maps\\x.map", "letter case", "maps"},
      {{"Maps\\x.map", "maps"}, "maps", "letter case", "Maps"},
      {{"\xC9t\xE9.txt", "readme13.txt", "\xE9T\xC9.txt"}, kAccentedTwin, "letter case", kAccentedFirst},
      {{"readme13.txt", "x\x81.txt"}, kHoleShown, "no character", nullptr},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.refused);
    UsePayload(StoredArchive(c.names));
    const TreeSnapshot before = SnapshotTree(game);
    Run();
    EXPECT_TRUE(report.InstallFailed);
    EXPECT_FALSE(report.InstallDone);
    EXPECT_FALSE(report.WriteFailed) << "refused, not failed writing";
    EXPECT_STREQ(report.extraction.failedName, c.refused);
    const std::string fault = report.extraction.fault ? report.extraction.fault : "";
    EXPECT_NE(fault.find(c.words), std::string::npos) << fault;
    const std::string earlier = c.earlier ? c.earlier : "";
    EXPECT_NE(report.reason.find(earlier), std::string::npos) << report.reason;
    const std::string text = FailureReport(report, Wording::kTerminal);
    EXPECT_NE(text.find(std::string("Stopped at: ") + c.refused + ": " + fault), std::string::npos) << text;
    EXPECT_NE(text.find("Nothing was changed"), std::string::npos) << text;
    EXPECT_EQ(report.cause, FailureCause::kRefusedName);
    EXPECT_EQ(TreeDifferences(before, SnapshotTree(game)), "");
  }
}

TEST_F(Install, NamesThatOnlyComeCloseInstall) {
  const std::vector<std::string> names = {"CONSOLE.txt", "com10.dat", "lpt.txt",    "nul_file",  "auxiliary\\x.txt",
                                          "a.b\\c.txt",  ".hidden",   "COM0.dat",   "data\\x",   "data\\y",
                                          "Data\\z",     "file.x y",  "Readme.txt", "readme.doc"};
  UsePayload(StoredArchive(names));
  Run();
  ASSERT_TRUE(report.InstallDone) << FailureReport(report, Wording::kTerminal);
  for (const std::string& name : names) EXPECT_TRUE(FileExists(G(name))) << name;
}

// Pack entries are no files: the pack keeps the first of two names that
// differ only in case and refuses the second, as for any name it holds.
TEST_F(Install, PackEntriesThatDifferOnlyInCaseKeepThePacksRule) {
  UsePayload(StoredArchive({"addon\\maps\\Big.map", "addon\\Maps\\big.MAP"}));
  Run();
  ASSERT_TRUE(report.InstallDone) << FailureReport(report, Wording::kTerminal);
  EXPECT_EQ(report.extraction.packed, 1u);
  EXPECT_EQ(report.extraction.refused, 1u);
}

}  // namespace
