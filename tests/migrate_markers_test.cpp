/*
 * Checks how an existing game folder is made ready for new files: old user folders are renamed
 * with a time suffix, certain files are retired under ".old" names, and version markers are
 * written, with a ChangeJournal passed to the calls that change anything. The tests build a
 * scratch game folder, begin the journal under the folder's lock, run an engine call and read the
 * result back from disk or from the journal's records. The Migration fixture begins the journal
 * and clears the platform hooks; the other tests hold a JournaledGame of their own and must call
 * Begin themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "archive/stream.h"
#include "engine/game_folder.h"
#include "engine/markers.h"
#include "engine/migrate.h"
#include "journal/backup_folder.h"
#include "journal/changes.h"
#include "journal/folder_lock.h"
#include "platform/platform.h"
#include "test_support.h"

using namespace testing_support;

namespace {

// A game folder below the scratch folder and its install's journal; At()
// names a path in it.
struct JournaledGame {
  // Runs after the members are initialised: the journal is constructed on a path whose folder does
  // not exist yet, but it does by the time Begin is called.
  JournaledGame() { MakeDir(game); }
  // Begins the journal under the folder's lock, held to the end of the test.
  bool Begin() {
    // The lock needs the journal's setup and the journal needs the lock to begin, hence the
    // optional that is filled here, between the two.
    lock.emplace(journal.Setup());
    return journal.Begin(*lock);
  }
  std::string At(const std::string& relative) const { return journal.Setup().At(relative); }
  // The names in the game folder that start with `prefix`.
  std::vector<std::string> NamesStartingWith(const std::string& prefix) const {
    std::vector<std::string> names;
    // Not recursive and in no fixed order, so callers check how many names came back before they
    // use one.
    for (const auto& entry : std::filesystem::directory_iterator(Native(game)))
      if (entry.path().filename().string().rfind(prefix, 0) == 0) names.push_back(entry.path().filename().string());
    return names;
  }

  // The order matters: the path needs the scratch folder and the journal needs the path.
  // Destruction runs backwards, so the lock goes first and the scratch folder last.
  ScratchDir scratch;
  const std::string game = scratch.At("game");
  ChangeJournal journal{GameJournalSetup(game)};
  std::optional<FolderLock> lock;
};

// The rename the fault hook fails: a full path, as the journal names it.
std::string gFailedRename;

class Migration : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetSleepHandler([](uint32_t) {});  // retries cost no time here
    // A fatal failure here keeps the test body from running, so a body can count on a begun
    // journal.
    ASSERT_TRUE(folder.Begin()) << folder.journal.Failure();
  }
  void TearDown() override {
    // TearDown also runs after a failed ASSERT, so neither hook reaches the next test.
    platform::SetFileFault(nullptr);
    platform::SetSleepHandler(nullptr);
  }
  std::string At(const std::string& relative) const { return folder.At(relative); }

  JournaledGame folder;
};

TEST_F(Migration, SetsAsideOldFoldersWithTheTimeSuffixAndKeepsMarkedOnes) {
  MakeDir(At("addon"));
  WriteFile(At("addon\\mod.cfg"), "mine");
  MakeDir(At("saved"));
  WriteFile(At("saved\\TH2_v13 DoreduDari1.txt"), "x");  // already this version's
  WriteFile(At("logs"), "a plain file named like the folder");

  EXPECT_TRUE(MigrateUserFolders(folder.journal)) << folder.journal.Failure();

  EXPECT_FALSE(FileExists(At("addon")));
  std::vector<std::string> addon = folder.NamesStartingWith("addon_");
  ASSERT_EQ(addon.size(), 1u);
  // Checks the shape of the suffix and not its value, so the result does not depend on the clock.
  EXPECT_TRUE(std::regex_match(addon[0], std::regex("addon_\\d{4}-\\d{2}-\\d{2}_\\d{4}")));
  EXPECT_EQ(ReadFile(At(addon[0] + "\\mod.cfg")), "mine");
  EXPECT_TRUE(FileExists(At("saved\\TH2_v13 DoreduDari1.txt")));
  EXPECT_TRUE(folder.NamesStartingWith("saved_").empty());
  // A plain file under a user folder's name is set aside like a folder.
  EXPECT_FALSE(FileExists(At("logs")));
  EXPECT_EQ(folder.NamesStartingWith("logs_").size(), 1u);
}

// What the install counts as gone before its writes is what the migration
// then sets aside.
TEST_F(Migration, TellsBeforehandWhichPathsItSetsAside) {
  MakeDir(At("addon"));
  WriteFile(At("addon\\mod.cfg"), "mine");
  MakeDir(At("saved"));
  WriteFile(At("saved\\TH2_v13 DoreduDari1.txt"), "x");
  WriteFile(At("saved\\game01.sav"), "kept in place");
  // The first component decides: it must be a user folder's name, whole and in any letter case,
  // with something after it, and that folder must exist without a marker. So
  // "Addon\\config\\new.cfg" counts though no such file exists, while "addonx" and "data\\addon"
  // do not match, logs is missing and saved is marked.
  const struct {
    const char* path;
    bool setAside;
  } cases[] = {
      {"addon\\mod.cfg", true},      {"Addon\\config\\new.cfg", true}, {"saved\\game01.sav", false},
      {"logs\\session.log", false},  {"addonx\\mod.cfg", false},       {"addon", false},
      {"data\\addon\\x.cfg", false},
  };
  // Asked before the migration, because the answer depends on what stands in the folder now;
  // afterwards addon is gone.
  for (const auto& c : cases) EXPECT_EQ(SetAsideBeforeWriting(folder.journal.Setup(), c.path), c.setAside) << c.path;

  EXPECT_TRUE(MigrateUserFolders(folder.journal)) << folder.journal.Failure();
  EXPECT_FALSE(FileExists(At("addon\\mod.cfg")));
  EXPECT_TRUE(FileExists(At("saved\\game01.sav")));
}

TEST_F(Migration, MissingFoldersAndFilesAreNoError) {
  EXPECT_TRUE(MigrateUserFolders(folder.journal)) << folder.journal.Failure();
  // The prefix has no underscore, so this rules out a newly made addon as well as a renamed one.
  EXPECT_TRUE(folder.NamesStartingWith("addon").empty());
  EXPECT_TRUE(folder.journal.Records().empty());
}

TEST_F(Migration, RetiresFilesAndStopsAtAnOldNameThatCannotBeCleared) {
  MakeDir(At("data"));
  MakeDir(At("data\\missions"));
  MakeDir(At("data\\missions\\Multiplayer"));
  MakeDir(At("data\\missions\\Multiplayer\\River"));
  WriteFile(At("data\\missions\\Multiplayer\\River\\river.thm"), "river");
  WriteFile(At("MPVehicles.txt"), "new");
  WriteFile(At("MPVehicles_txt.old"), "older");
  WriteFile(At("StratStarting.txt"), "strat");
  // The older ".old" will not move into the backup (held by another program).
  gFailedRename = At("MPVehicles_txt.old");
  // Other renames go through, which lets river.thm be retired before the migration stops.
  platform::SetFileFault(
      [](platform::FileOp op, const char* path) { return op == platform::FileOp::kRename && path == gFailedRename; });

  EXPECT_FALSE(MigrateUserFolders(folder.journal));

  // The dot of the extension becomes an underscore and ".old" is added: river.thm turns into
  // river_thm.old in the same folder. This was done before the failure and is not rolled back.
  EXPECT_EQ(ReadFile(At("data\\missions\\Multiplayer\\River\\river_thm.old")), "river");
  EXPECT_EQ(ReadFile(At("MPVehicles.txt")), "new");
  EXPECT_EQ(ReadFile(At("MPVehicles_txt.old")), "older");
  // Its turn comes after MPVehicles.txt, so the stop leaves it untouched.
  EXPECT_TRUE(FileExists(At("StratStarting.txt")));
  EXPECT_FALSE(FileExists(At("StratStarting_txt.old")));

  // Once it can move, the older ".old" goes into the backup and the rest
  // are retired.
  platform::SetFileFault(nullptr);
  EXPECT_TRUE(MigrateUserFolders(folder.journal)) << folder.journal.Failure();
  EXPECT_EQ(ReadFile(At("MPVehicles_txt.old")), "new");
  EXPECT_FALSE(FileExists(At("MPVehicles.txt")));
  EXPECT_EQ(ReadFile(At("StratStarting_txt.old")), "strat");
  const std::vector<JournalRecord>& records = folder.journal.Records();
  // Searched from the newest record back, so that the latest move of this name is found; its
  // `other` is the backup's path relative to the game folder.
  auto kept = std::find_if(records.rbegin(), records.rend(), [](const JournalRecord& record) {
    return record.op == JournalOp::kKeep && record.path == "MPVehicles_txt.old";
  });
  ASSERT_NE(kept, records.rend());
  EXPECT_EQ(ReadFile(At(kept->other)), "older");
}

TEST_F(Migration, AFolderWhoseNewNameIsTakenGetsACounter) {
  MakeDir(At("addon"));
  WriteFile(At("addon\\mod.cfg"), "mine");
  char suffix[255];
  FormatTimeSuffix(suffix);
  // Taken already, as by an attempt earlier in the same minute (unless the
  // minute turns between here and the rename).
  const std::string taken = std::string("addon") + suffix;
  MakeDir(At(taken));
  MakeDir(At(taken + "_2"));
  const bool migrated = MigrateUserFolders(folder.journal);
  // Equal suffixes before and after mean that the migration ran within the same minute and met the
  // names taken above. Otherwise it used a free name and there is nothing to check.
  char after[255];
  FormatTimeSuffix(after);
  if (std::strcmp(suffix, after) != 0) GTEST_SKIP() << "the minute changed during the test";
  EXPECT_TRUE(migrated) << folder.journal.Failure();
  EXPECT_FALSE(FileExists(At("addon")));
  // The counter starts at 2: with the bare name and "_2" both taken, the folder lands at "_3".
  EXPECT_EQ(ReadFile(At(taken + "_3\\mod.cfg")), "mine");
}

TEST(VersionMarkers, WritesTheExactBytesAndReplacesReadOnlyOnes) {
  JournaledGame folder;
  ASSERT_TRUE(folder.Begin()) << folder.journal.Failure();
  MakeDir(folder.At("logs"));
  WriteFile(folder.At("logs\\TH2_v13 DoreduDari1.txt"), "stale");
  MakeReadOnly(folder.At("logs\\TH2_v13 DoreduDari1.txt"));
  {
    DeferredWriteList list;
    EXPECT_TRUE(WriteVersionMarkers(list, folder.journal)) << folder.journal.Failure();
    // Saved entries still count: the list holds one for each of the three markers after they are
    // written.
    EXPECT_EQ(list.GetCount(), 3);
  }
  // 21 characters of text plus CR and LF make 23; no terminating null belongs in the file.
  const std::string expected("Yes, this file exists\r\n", 23);
  for (const char* marker : kVersionMarkers) EXPECT_EQ(ReadFile(folder.At(marker)), expected) << marker;
}

TEST(VersionMarkers, ReportsAMarkerThatCannotBeWritten) {
  JournaledGame folder;
  platform::SetSleepHandler([](uint32_t) {});
  ASSERT_TRUE(folder.Begin()) << folder.journal.Failure();
  MakeDir(folder.At("saved"));
  MakeDir(folder.At("saved\\TH2_v13 DoreduDari1.txt"));  // a folder where the file goes
  DeferredWriteList list;
  EXPECT_FALSE(WriteVersionMarkers(list, folder.journal));
  platform::SetSleepHandler(nullptr);
  // The marker in addon is written although the one in saved fails, and its missing folder is
  // created on the way.
  EXPECT_EQ(ReadFile(folder.At("addon\\TH2_v13 DoreduDari1.txt")).size(), 23u);
}

TEST(DeferredWriteList, SavesOnlyValidOpenEntriesOnce) {
  JournaledGame folder;
  ASSERT_TRUE(folder.Begin()) << folder.journal.Failure();
  DeferredWriteList list;
  MemoryStream* stream = new MemoryStream();
  stream->Open("one.txt", 16);
  stream->SetData("abc", 3, true);
  list.Add(stream);
  // With one entry, 0 is the sole valid index; -1 and 1 lie just outside on either side and must
  // write nothing.
  EXPECT_FALSE(list.SaveEntry(-1, folder.journal));
  EXPECT_FALSE(list.SaveEntry(1, folder.journal));
  EXPECT_FALSE(FileExists(folder.At("one.txt")));
  EXPECT_TRUE(list.SaveEntry(0, folder.journal));
  EXPECT_EQ(ReadFile(folder.At("one.txt")), "abc");
  // Changed by hand so that a second save would show: it would bring "abc" back.
  WriteFile(folder.At("one.txt"), "changed");
  EXPECT_FALSE(list.SaveEntry(0, folder.journal));  // closed after its save
  EXPECT_EQ(ReadFile(folder.At("one.txt")), "changed");
}

}  // namespace
