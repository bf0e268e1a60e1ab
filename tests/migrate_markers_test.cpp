#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "archive/stream.h"
#include "ui/installer_state.h"
#include "engine/markers.h"
#include "engine/migrate.h"
#include "platform/platform.h"
#include "test_support.h"

using namespace testing_support;

namespace {

// The names in the current folder that start with `prefix`.
std::vector<std::string> NamesStartingWith(const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) names.push_back(entry.path().filename().string());
  return names;
}

class Migration : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInstallerState();
    std::strcpy(Installer.InstallDir, scratch.path().c_str());
  }
  ScratchDir scratch;
};

TEST_F(Migration, SetsAsideOldFoldersWithTheTimeSuffixAndKeepsMarkedOnes) {
  MakeDir("addon");
  WriteFile("addon\\mod.cfg", "mine");
  MakeDir("saved");
  WriteFile("saved\\TH2_v13 DoreduDari1.txt", "x");  // already this version's
  WriteFile("logs", "a plain file named like the folder");

  MigrateUserFolders();

  EXPECT_FALSE(Installer.InstallFailed);
  EXPECT_FALSE(FileExists("addon"));
  std::vector<std::string> addon = NamesStartingWith("addon_");
  ASSERT_EQ(addon.size(), 1u);
  EXPECT_TRUE(std::regex_match(addon[0], std::regex("addon_\\d{4}-\\d{2}-\\d{2}_\\d{4}")));
  EXPECT_EQ(ReadFile(addon[0] + "\\mod.cfg"), "mine");
  EXPECT_TRUE(FileExists("saved\\TH2_v13 DoreduDari1.txt"));
  EXPECT_TRUE(NamesStartingWith("saved_").empty());
  EXPECT_FALSE(FileExists("logs"));
  EXPECT_EQ(NamesStartingWith("logs_").size(), 1u);
}

TEST_F(Migration, MissingFoldersAndFilesAreNoError) {
  MigrateUserFolders();
  EXPECT_FALSE(Installer.InstallFailed);
  EXPECT_TRUE(NamesStartingWith("addon").empty());
}

TEST_F(Migration, RetiresFilesAndStopsAtAnOldNameThatExists) {
  MakeDir("data");
  MakeDir("data\\missions");
  MakeDir("data\\missions\\Multiplayer");
  MakeDir("data\\missions\\Multiplayer\\River");
  WriteFile("data\\missions\\Multiplayer\\River\\river.thm", "river");
  WriteFile("MPVehicles.txt", "new");
  WriteFile("MPVehicles_txt.old", "older");
  WriteFile("StratStarting.txt", "strat");

  MigrateUserFolders();

  EXPECT_TRUE(Installer.InstallFailed);
  EXPECT_EQ(ReadFile("data\\missions\\Multiplayer\\River\\river_thm.old"), "river");
  EXPECT_EQ(ReadFile("MPVehicles.txt"), "new");
  EXPECT_EQ(ReadFile("MPVehicles_txt.old"), "older");
  EXPECT_TRUE(FileExists("StratStarting.txt"));
  EXPECT_FALSE(FileExists("StratStarting_txt.old"));
}

TEST_F(Migration, AFolderWhoseNewNameIsTakenGetsACounter) {
  MakeDir("addon");
  WriteFile("addon\\mod.cfg", "mine");
  char suffix[255];
  FormatTimeSuffix(suffix);
  // Taken already, as by an attempt earlier in the same minute (unless the
  // minute turns between here and the rename).
  const std::string taken = std::string("addon") + suffix;
  MakeDir(taken);
  MakeDir(taken + "_2");
  MigrateUserFolders();
  char after[255];
  FormatTimeSuffix(after);
  if (std::strcmp(suffix, after) != 0) GTEST_SKIP() << "the minute changed during the test";
  EXPECT_FALSE(Installer.InstallFailed);
  EXPECT_FALSE(FileExists("addon"));
  EXPECT_EQ(ReadFile(taken + "_3\\mod.cfg"), "mine");
}

TEST(VersionMarkers, WritesTheExactBytesAndReplacesReadOnlyOnes) {
  ScratchDir scratch;
  MakeDir("logs");
  WriteFile("logs\\TH2_v13 DoreduDari1.txt", "stale");
  MakeReadOnly("logs\\TH2_v13 DoreduDari1.txt");
  {
    DeferredWriteList list;
    EXPECT_TRUE(WriteVersionMarkers(list));
    EXPECT_EQ(list.GetCount(), 3);
  }
  const std::string expected("Yes, this file exists\r\n", 23);
  for (const char* marker : kVersionMarkers) EXPECT_EQ(ReadFile(marker), expected) << marker;
}

TEST(VersionMarkers, ReportsAMarkerThatCannotBeWritten) {
  ScratchDir scratch;
  platform::SetSleepHandler([](uint32_t) {});
  MakeDir("saved");
  MakeDir("saved\\TH2_v13 DoreduDari1.txt");  // a folder where the file goes
  DeferredWriteList list;
  EXPECT_FALSE(WriteVersionMarkers(list));
  platform::SetSleepHandler(nullptr);
  EXPECT_EQ(ReadFile("addon\\TH2_v13 DoreduDari1.txt").size(), 23u);
}

TEST(DeferredWriteList, SavesOnlyValidOpenEntriesOnce) {
  ScratchDir scratch;
  DeferredWriteList list;
  MemoryStream* stream = new MemoryStream();
  stream->Open("one.txt", 16);
  stream->SetData("abc", 3, true);
  list.Add(stream);
  EXPECT_FALSE(list.SaveEntry(-1));
  EXPECT_FALSE(list.SaveEntry(1));
  EXPECT_FALSE(FileExists("one.txt"));
  EXPECT_TRUE(list.SaveEntry(0));
  EXPECT_EQ(ReadFile("one.txt"), "abc");
  WriteFile("one.txt", "changed");
  EXPECT_FALSE(list.SaveEntry(0));  // closed after its save
  EXPECT_EQ(ReadFile("one.txt"), "changed");
}

}  // namespace
