// The install journal: its lines, what the reader refuses, and undoing a
// journal in a folder as a killed, failed or finished install left it.
#ifdef _WIN32
#include <windows.h>
#endif
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "journal/backup_folder.h"
#include "journal/changes.h"
#include "journal/folder_lock.h"
#include "journal/journal_format.h"
#include "journal/journal_setup.h"
#include "journal/rollback.h"
#include "platform/platform.h"
#include "test_support.h"

using namespace testing_support;

namespace {

// A journal of the tests' own: it knows no game, so every name it uses
// comes from here (none of them the installer's).
JournalSetup TestSetup(const std::string& root = "") {
  JournalSetup setup;
  setup.root = root;
  setup.backupFolder = "undo.d";
  setup.lockFile = "busy.lock";
  setup.keptBase = "kept";
  setup.tempSuffix = ".part";
  setup.registryKey = "Software\\Test Maker\\Test Program";
  setup.registryValue = "Folder";
  setup.entryKey = "Software\\Test Maker\\Test Entry";
  setup.programCopy = "undo-it.exe";
  setup.maxPath = 200;
  setup.unsizedFiles = {"content.pak"};
  return setup;
}

// Only the operation and the two names are set. A record that also carries a size, a checksum or a
// registry value gets those fields from its caller afterwards.
JournalRecord Make(JournalOp op, const std::string& path = "", const std::string& other = "") {
  JournalRecord record;
  record.op = op;
  record.path = path;
  record.other = other;
  return record;
}

// Adds a newline after the header only, because the text FormatJournalRecord returns already ends
// in one. A second newline here would put a blank line between records.
std::string JournalText(const std::vector<JournalRecord>& records) {
  std::string text = std::string(kJournalHeader) + "\n";
  for (const JournalRecord& record : records) text += FormatJournalRecord(record);
  return text;
}

bool Parse(const std::string& text, ParsedJournal* parsed, std::string* error,
           JournalKind kind = JournalKind::kJournal) {
  return ParseJournal(text.data(), text.size(), kind, TestSetup(), parsed, error);
}

TEST(JournalFormat, EveryRecordReadsBackAsWritten) {
  JournalRecord file = Make(JournalOp::kFile, "data\\Mixed CASE\\a%b\tc.txt", "data\\Mixed CASE\\a%b\tc.txt.part");
  file.sizeKnown = true;
  file.size = 4000000000ull;
  file.crc = 0x89ABCDEF;
  JournalRecord registry = Make(JournalOp::kRegistry, TestSetup().registryKey, TestSetup().registryValue);
  registry.hadValue = true;
  registry.value = "C:\\Games\\TH2\\";
  JournalRecord key = Make(JournalOp::kRegistryKey, TestSetup().entryKey);
  key.hadValue = true;
  JournalRecord number = Make(JournalOp::kRegistryEntryValue, TestSetup().entryKey, "Size");
  number.hadValue = true;
  number.isNumber = true;
  number.value = "4294967295";
  JournalRecord command = Make(JournalOp::kRegistryEntryValue, TestSetup().entryKey, "Command");
  command.hadValue = true;
  command.value = "\"C:\\Games\\TH2\\undo.d\\12\\undo-it.exe\" /RESTORE /D=C:\\Games\\TH2\\";
  JournalRecord copy = Make(JournalOp::kFile, "undo.d\\12\\undo-it.exe", "undo.d\\12\\undo-it.exe.part");
  copy.sizeKnown = true;
  const std::vector<JournalRecord> records = {
      Make(JournalOp::kFolder, "addon\\new"),
      Make(JournalOp::kAside, "addon", "addon_2004-02-28_2037_2"),
      Make(JournalOp::kRetire, "data\\x\\river.thm", "data\\x\\river_thm.old"),
      Make(JournalOp::kKeep, "thold.exe", "undo.d\\1\\7"),
      Make(JournalOp::kStage, "content.pak", "content.pak.part2"),
      Make(JournalOp::kFile, "content.pak", "content.pak.part"),  // as older journals have it
      file,
      registry,
      copy,
      key,
      Make(JournalOp::kRegistryKey, TestSetup().entryKey),  // created
      number,
      command,
      Make(JournalOp::kRegistryEntryValue, TestSetup().entryKey, "New"),  // absent
      Make(JournalOp::kDone),
  };
  const std::string text = JournalText(records);
  // Tabs and percent signs inside names are escaped, so every line keeps its fields.
  EXPECT_NE(text.find("a%25b%09c.txt"), std::string::npos) << text;

  ParsedJournal parsed;
  std::string error;
  ASSERT_TRUE(Parse(text, &parsed, &error)) << error;
  EXPECT_TRUE(parsed.finished);
  EXPECT_FALSE(parsed.torn);
  ASSERT_EQ(parsed.records.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i)
    EXPECT_EQ(FormatJournalRecord(parsed.records[i]), FormatJournalRecord(records[i])) << i;
  EXPECT_EQ(parsed.records[6].path, file.path);
  EXPECT_EQ(parsed.records[6].size, file.size);
  EXPECT_EQ(parsed.records[7].value, registry.value);
  EXPECT_TRUE(parsed.records[9].hadValue) << "the key existed";
  EXPECT_FALSE(parsed.records[10].hadValue) << "the key was created";
  EXPECT_TRUE(parsed.records[11].isNumber);
  EXPECT_EQ(parsed.records[11].value, "4294967295");
  EXPECT_FALSE(parsed.records[12].isNumber);
  EXPECT_EQ(parsed.records[12].value, command.value);
  EXPECT_FALSE(parsed.records[13].hadValue);
}

TEST(JournalFormat, ATornLastLineIsLeftOutAndAnEmptyJournalHasNoRecords) {
  const std::string whole = JournalText({Make(JournalOp::kFolder, "addon"), Make(JournalOp::kFolder, "saved")});
  // Cut 0 is the empty text, which is valid and not torn. Cutting one byte removes just the final
  // newline, and even that makes the last line torn, though its words are all there. Cutting five
  // leaves "s" of "saved" in the last record.
  for (std::size_t cut : {std::size_t{0}, std::size_t{10}, whole.size() - 1, whole.size() - 5}) {
    ParsedJournal parsed;
    std::string error;
    ASSERT_TRUE(Parse(whole.substr(0, cut), &parsed, &error)) << cut << ": " << error;
    EXPECT_EQ(parsed.torn, cut != 0) << cut;
    // The second record is never whole at these cuts, so at most the first may be returned.
    EXPECT_LE(parsed.records.size(), 1u) << cut;
  }
}

TEST(JournalFormat, RefusesAnythingMalformedAndSaysWhichLine) {
  const std::string header = std::string(kJournalHeader) + "\n";
  const std::string good = FormatJournalRecord(Make(JournalOp::kFolder, "addon"));
  // A line with a checksum that fits, whatever its body says.
  auto line = [](const std::string& body) {
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08X", ContentCrc(body.data(), body.size()));
    return std::string(crc) + "\t" + body + "\n";
  };
  struct Case {
    std::string text;
    const char* words;
  };
  const Case cases[] = {
      {"TH2 patch 1.3 journal 2\n" + good, "line 1: not an install journal"},
      {header + "12345678\tfolder\taddon\n", "line 2: the line does not match its checksum"},
      {header + good + "folder\taddon\n", "line 3: no checksum"},
      {header + line("mkdir\taddon"), "unknown record"},
      {header + line("folder\taddon\textra"), "wrong number of fields"},
      {header + line("folder\t..\\outside"), "not a path inside the folder"},
      {header + line("folder\tC:\\Windows"), "not a path inside the folder"},
      {header + line("folder\t\\root"), "not a path inside the folder"},
      {header + line("folder\tbad%zzescape"), "bad escape"},
      {header + line("folder\tcut%4"), "bad escape"},
      {header + line("folder\tzero%00byte"), "not a path inside the folder"},
      {header + line("folder\t" + std::string(300, 'a')), "not a path inside the folder"},
      {header + line("folder\t" + std::string(201, 'a')), "not a path inside the folder"},  // the setup's limit
      {header + line("keep\tthold.exe\telsewhere\\1"), "goes into the backup folder"},
      {header + line("keep\tundo.d\\1\\2\tundo.d\\1\\3"), "comes from outside the backup folder"},
      {header + line("aside\taddon\tsaved_2004"), "must extend the folder's name"},
      {header + line("retire\ta\\x.thm\tb\\x_thm.old"), "stays in its folder"},
      {header + line("file\tthold.exe\tother.tmp\t1\t00000000"), "not a temporary name of the file"},
      {header + line("file\tthold.exe\tthold.exe.partx\t1\t00000000"), "not a temporary name of the file"},
      {header + line("stage\tthold.exe\tthold.exe.part1"), "not a temporary name of the file"},
      {header + line("stage\tdata\tdata.pak"), "not a temporary name of the file"},
      {header + line("file\tundo.d\\1\\journal\tundo.d\\1\\journal.part\t1\t00000000"), "no file into the backup"},
      {header + line("stage\tBusy.Lock\tBusy.Lock.part"), "no file into the backup"},
      // Only the files the setup names were ever recorded without their size.
      {header + line("file\tthold.exe\tthold.exe.part\t-\t-"), "a written file without its size and checksum"},
      {header + line("file\ta.txt\ta.txt.part\t12\tXYZ"), "a bad size or checksum"},
      {header + line("file\ta.txt\ta.txt.part\t-1\t00000000"), "a bad size or checksum"},
      {header + line("registry\tSoftware\\Other\tFolder\tset\tx"), "not the registry value the install sets"},
      {header + line("registry\tSoftware\\Test Maker\\Test Program\tFolder\tabsent\tx"), "an absent"},
      {header + line("registry\tSoftware\\Test Maker\\Test Program\tFolder\tmaybe\t"), "neither set nor absent"},
      {header + line("regkey\tSoftware\\Other\tcreated"), "not the registry key the install fills"},
      {header + line("regkey\tSoftware\\Test Maker\\Test Entry\tmaybe"), "neither created nor existed"},
      {header + line("regkey\tSoftware\\Test Maker\\Test Entry"), "wrong number of fields"},
      {header + line("regvalue\tSoftware\\Other\tName\tstring\tx"), "not the registry key the install fills"},
      {header + line("regvalue\tSoftware\\Test Maker\\Test Entry\tName\tbinary\t01"), "neither a string"},
      {header + line("regvalue\tSoftware\\Test Maker\\Test Entry\tName\tabsent\tx"), "an absent"},
      {header + line("regvalue\tSoftware\\Test Maker\\Test Entry\tName\tnumber\tx1"), "not a number"},
      {header + line("regvalue\tSoftware\\Test Maker\\Test Entry\tName\tnumber\t4294967296"), "not a number"},
      {header + line("regvalue\tSoftware\\Test Maker\\Test Entry\t\tstring\tx"), "not a registry value's name"},
      {header + line("regvalue\tSoftware\\Test Maker\\Test Entry\t" + std::string(65, 'n') + "\tstring\tx"),
       "not a registry value's name"},
      {header + line("regvalue\tSoftware\\Test Maker\\Test Entry\tName\tstring\t" + std::string(1024, 'v')),
       "the registry value is too long"},
      // Into the backup folder only the program's copy, by its name, in an attempt's folder.
      {header + line("file\tundo.d\\undo-it.exe\tundo.d\\undo-it.exe.part\t1\t00000000"), "no file into the backup"},
      {header + line("file\tundo.d\\01\\undo-it.exe\tundo.d\\01\\undo-it.exe.part\t1\t00000000"),
       "no file into the backup"},
      {header + line("file\tundo.d\\1\\other.exe\tundo.d\\1\\other.exe.part\t1\t00000000"), "no file into the backup"},
      {header + line("stage\tundo.d\\1\\undo-it.exe\tundo.d\\1\\undo-it.exe.part"), "no file into the backup"},
      {header + line("done") + good, "line 3: a record after \"done\""},
      {header + line("undone\t3"), "\"undone\" belongs in an undo log"},
      {header + line("folder\ttab\tin\tname\tand\tmore\tfields\tstill"), "too many fields"},
  };
  for (const Case& c : cases) {
    ParsedJournal parsed;
    std::string error;
    EXPECT_FALSE(Parse(c.text, &parsed, &error)) << c.text;
    EXPECT_NE(error.find(c.words), std::string::npos) << c.words << " / " << error;
  }
  // An undo log holds record numbers and nothing else.
  const std::string log = std::string(kUndoLogHeader) + "\n";
  const Case logCases[] = {
      {header + line("undone\t3"), "line 1: not an undo log"},
      {log + line("undone\tx"), "a bad record number"},
      {log + good, "an undo log holds only \"undone\" records"},
  };
  for (const Case& c : logCases) {
    ParsedJournal parsed;
    std::string error;
    EXPECT_FALSE(Parse(c.text, &parsed, &error, JournalKind::kUndoLog)) << c.text;
    EXPECT_NE(error.find(c.words), std::string::npos) << c.words << " / " << error;
  }
}

// A folder the journal guards, below the scratch folder; every path the
// test names goes through At(), so a journal working anywhere but its root
// is caught.
class Undoing : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetSleepHandler([](uint32_t) {});
    MakeDir(setup.root);
    WriteFile(At("thold.exe"), "the old program");
    MakeDir(At("addon"));
    WriteFile(At("addon\\mod.cfg"), "my mod");
    original = SnapshotTree(setup.root);
  }
  void TearDown() override { platform::SetSleepHandler(nullptr); }

  std::string At(const std::string& relative) const { return setup.At(relative); }

  // What a small install does: set addon aside, keep thold.exe, write a
  // new thold.exe and a new addon with a file.
  void SmallInstall(const std::string& program = "the new program") {
    const FolderLock lock(setup);
    ASSERT_TRUE(journal.Begin(lock)) << journal.Failure();
    ASSERT_TRUE(journal.Move(JournalOp::kAside, "addon", "addon_old"));
    ASSERT_TRUE(journal.WriteFile("thold.exe", reinterpret_cast<const unsigned char*>(program.data()),
                                  static_cast<uint32_t>(program.size())));
    const unsigned char marker[] = "marker";
    ASSERT_TRUE(journal.WriteFile("addon\\deep\\marker.txt", marker, sizeof marker));
    ASSERT_TRUE(journal.Finish());
  }

  // Recovery under the folder's lock, as the programs run it.
  bool Recover(int* undone, UndoOutcome* outcome, std::string* error) const {
    const FolderLock lock(setup);
    return RecoverUnfinishedAttempts(lock, setup, undone, outcome, error);
  }

  UndoOutcome UndoAll() {
    UndoOutcome outcome;
    UndoAttempt(setup, journal.Attempt(), journal.Records(), &outcome, nullptr);
    if (outcome.complete) RemoveAttempt(setup, journal.Attempt(), &outcome);
    return outcome;
  }

  ScratchDir scratch;
  const JournalSetup setup = TestSetup(scratch.path() + "\\guarded");
  ChangeJournal journal{setup};
  TreeSnapshot original;
};

// The rename the fault hook fails: a full path, as the journal names it.
std::string gFailedRename;

// content.pak written as the pack is: staged, filled by someone else, completed.
void StagedInstall(ChangeJournal& journal, const std::string& content) {
  const FolderLock lock(journal.Setup());
  ASSERT_TRUE(journal.Begin(lock)) << journal.Failure();
  std::string temp;
  ASSERT_TRUE(journal.StageFile("content.pak", &temp)) << journal.Failure();
  WriteFile(journal.Setup().At(temp), content);
  ASSERT_TRUE(journal.CompleteFile(temp, "content.pak")) << journal.Failure();
  ASSERT_TRUE(journal.Finish());
}

TEST_F(Undoing, AStagedFileIsRecordedWithItsSizeAndCrcBeforeItIsRenamed) {
  StagedInstall(journal, "pack bytes");
  const std::vector<JournalRecord>& records = journal.Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].op, JournalOp::kStage);
  EXPECT_EQ(records[1].op, JournalOp::kFile);
  EXPECT_TRUE(records[1].sizeKnown);
  EXPECT_EQ(records[1].size, 10u);
  EXPECT_EQ(records[1].crc, ContentCrc("pack bytes", 10));
  EXPECT_EQ(records[1].other, records[0].other);
  StoredJournal stored;
  std::string error;
  ASSERT_TRUE(LoadJournal(setup, journal.Attempt(), &stored, &error)) << error;
  ASSERT_EQ(stored.parsed.records.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i)
    EXPECT_EQ(FormatJournalRecord(stored.parsed.records[i]), FormatJournalRecord(records[i])) << i;
}

// What an undo does with a staged file the player changed since, by the
// journal's age: a journal of today keeps it aside, one of an older install
// (no size recorded) deletes it as it always did.
TEST_F(Undoing, AChangedStagedFileIsKeptAsideUnlessAnOlderJournalNamesIt) {
  struct Case {
    const char* name;
    bool olderJournal;
    bool changed;
    bool kept;
  };
  const Case cases[] = {
      {"unchanged", false, false, false},
      {"changed", false, true, true},
      {"older journal, unchanged", true, false, false},
      {"older journal, changed", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StagedInstall(journal, "pack bytes");
    std::vector<JournalRecord> records = journal.Records();
    if (c.olderJournal) {
      // As older installs wrote it: one record before the bytes, no size.
      records.erase(records.begin(), records.begin() + 2);
      records.insert(records.begin(), Make(JournalOp::kFile, "content.pak", journal.Records()[0].other));
      WriteFile(At(JournalPath(setup, journal.Attempt())), JournalText(records));
    }
    if (c.changed) WriteFile(At("content.pak"), "the player's pack");
    StoredJournal stored;
    std::string error;
    ASSERT_TRUE(LoadJournal(setup, journal.Attempt(), &stored, &error)) << error;
    UndoOutcome outcome;
    UndoAttempt(setup, journal.Attempt(), stored.parsed.records, &outcome, nullptr);
    ASSERT_TRUE(outcome.complete);
    RemoveAttempt(setup, journal.Attempt(), &outcome);
    EXPECT_TRUE(outcome.leftovers.empty());
    EXPECT_FALSE(FileExists(At("content.pak")));
    EXPECT_EQ(outcome.kept, c.kept ? std::vector<std::string>{"content.pak"} : std::vector<std::string>{});
    if (c.kept) {
      EXPECT_EQ(ReadFile(At(outcome.keptFolder + "\\content.pak")), "the player's pack");
    }
    // The kept folders of the cases before stay beside the game's files.
    TreeSnapshot now = SnapshotTree(setup.root);
    for (auto it = now.begin(); it != now.end();) it = it->first.rfind("kept_", 0) == 0 ? now.erase(it) : std::next(it);
    EXPECT_EQ(TreeDifferences(original, now), "");
  }
}

// A journal is outside input: one that names game files the install never
// wrote deletes none of them.
TEST_F(Undoing, AForgedJournalDeletesNoFileWhoseContentDiffers) {
  JournalRecord forged = Make(JournalOp::kFile, "addon\\mod.cfg", "addon\\mod.cfg.part");
  forged.sizeKnown = true;
  forged.size = 6;
  forged.crc = 0;
  const std::vector<JournalRecord> records = {Make(JournalOp::kStage, "thold.exe", "thold.exe.part"), forged,
                                              Make(JournalOp::kDone)};
  MakeDir(At("undo.d"));
  MakeDir(At("undo.d\\1"));
  WriteFile(At(JournalPath(setup, 1)), JournalText(records));
  StoredJournal stored;
  std::string error;
  ASSERT_TRUE(LoadJournal(setup, 1, &stored, &error)) << error;
  UndoOutcome outcome;
  UndoAttempt(setup, 1, stored.parsed.records, &outcome, nullptr);
  EXPECT_EQ(ReadFile(At("thold.exe")), "the old program");  // staged only: never its file
  EXPECT_EQ(outcome.kept, std::vector<std::string>{"addon\\mod.cfg"});
  EXPECT_EQ(ReadFile(At(outcome.keptFolder + "\\addon\\mod.cfg")), "my mod");
}

TEST_F(Undoing, AnUndoneInstallLeavesTheFolderAsItWasAndCanRunAgain) {
  SmallInstall();
  EXPECT_EQ(ReadFile(At("thold.exe")).substr(0, 7), "the new");
  EXPECT_TRUE(FileExists(At("addon_old\\mod.cfg")));
  UndoOutcome first = UndoAll();
  EXPECT_TRUE(first.complete);
  EXPECT_TRUE(first.kept.empty());
  EXPECT_EQ(TreeDifferences(original, SnapshotTree(setup.root)), "");
  EXPECT_FALSE(FileExists(At(setup.backupFolder)));
}

TEST_F(Undoing, WhatTheInstallDidNotWriteIsKeptAsideNeverDeleted) {
  SmallInstall();
  WriteFile(At("addon\\deep\\marker.txt"), "changed by the player");
  WriteFile(At("addon\\newmod.cfg"), "a new mod");
  UndoOutcome outcome = UndoAll();
  EXPECT_TRUE(outcome.complete);
  ASSERT_FALSE(outcome.keptFolder.empty());
  EXPECT_EQ(outcome.keptFolder.rfind("kept_", 0), 0u) << outcome.keptFolder;
  EXPECT_EQ(ReadFile(At(outcome.keptFolder + "\\addon\\deep\\marker.txt")), "changed by the player");
  EXPECT_EQ(ReadFile(At(outcome.keptFolder + "\\addon\\newmod.cfg")), "a new mod");
  EXPECT_EQ(outcome.kept, (std::vector<std::string>{"addon\\deep\\marker.txt", "addon\\newmod.cfg"}));
  TreeSnapshot now = SnapshotTree(setup.root);
  for (auto it = now.begin(); it != now.end();)
    it = it->first.rfind(outcome.keptFolder, 0) == 0 ? now.erase(it) : std::next(it);
  EXPECT_EQ(TreeDifferences(original, now), "");
}

TEST_F(Undoing, SaysWhatItCouldNotPutBackAndGoesOnWhereItStopped) {
  // The new program has the old one's bytes, as on a second install: only
  // the undo log tells the put-back original from the install's copy.
  SmallInstall("the old program");
  gFailedRename = At("addon_old");
  platform::SetFileFault(
      [](platform::FileOp op, const char* path) { return op == platform::FileOp::kRename && path == gFailedRename; });
  UndoOutcome outcome = UndoAll();
  platform::SetFileFault(nullptr);
  EXPECT_FALSE(outcome.complete);
  ASSERT_EQ(outcome.left.size(), 1u);
  EXPECT_NE(outcome.left[0].find("addon could not be put back: it is still at addon_old"), std::string::npos)
      << outcome.left[0];
  // The journal stays for the next try, which finishes the job.
  EXPECT_TRUE(FileExists(At(JournalPath(setup, journal.Attempt()))));
  EXPECT_TRUE(FileExists(At(UndoLogPath(setup, journal.Attempt()))));
  EXPECT_TRUE(UndoAll().complete);
  EXPECT_EQ(TreeDifferences(original, SnapshotTree(setup.root)), "");
}

TEST_F(Undoing, RecoveryRollsBackOnlyWhatDidNotFinish) {
  SmallInstall();  // attempt 1, finished
  const TreeSnapshot installed = SnapshotTree(setup.root);
  // Attempt 2 stops after its first change, as if killed.
  {
    const FolderLock lock(setup);
    ASSERT_TRUE(journal.Begin(lock));
    ASSERT_TRUE(journal.KeepInBackup("thold.exe"));
    journal.Close();
  }
  int undone = 0;
  UndoOutcome outcome;
  std::string error;
  ASSERT_TRUE(Recover(&undone, &outcome, &error)) << error;
  EXPECT_EQ(undone, 1);
  EXPECT_EQ(TreeDifferences(installed, SnapshotTree(setup.root)), "");
  EXPECT_EQ(ListAttempts(setup), std::vector<int>{1});

  // An install that is still running holds the folder's lock: a second
  // program neither recovers nor begins, and touches nothing.
  {
    const FolderLock running(setup);
    ASSERT_TRUE(journal.Begin(running));
    ASSERT_TRUE(journal.KeepInBackup("thold.exe"));
    const FolderLock second(setup);
    EXPECT_FALSE(second.Held());
    EXPECT_TRUE(second.Busy());
    EXPECT_EQ(second.Failure(), kFolderBusyText);
    EXPECT_FALSE(RecoverUnfinishedAttempts(second, setup, &undone, &outcome, &error));
    EXPECT_EQ(error, kFolderBusyText);
    ChangeJournal other(setup);
    EXPECT_FALSE(other.Begin(second));
    EXPECT_EQ(other.Failure(), kFolderBusyText);
    EXPECT_FALSE(FileExists(At("thold.exe")));
    EXPECT_EQ(ListAttempts(setup), (std::vector<int>{1, 2}));
    journal.Close();
  }
  ASSERT_TRUE(Recover(&undone, &outcome, &error)) << error;
  EXPECT_EQ(TreeDifferences(installed, SnapshotTree(setup.root)), "");

  // A damaged journal is refused, and nothing is touched.
  WriteFile(At(JournalPath(setup, 1)), std::string(kJournalHeader) + "\nnot a record\n");
  EXPECT_FALSE(Recover(&undone, &outcome, &error));
  EXPECT_NE(error.find("undo.d\\1\\journal is damaged: line 2"), std::string::npos) << error;
}

// The registry key of several values and the program's copy, undone. The
// registry is HKEY_LOCAL_MACHINE on Windows and a scratch prefix's
// system.reg on POSIX.
class EntryUndoing : public Undoing {
 protected:
  void SetUp() override {
    Undoing::SetUp();
#ifndef _WIN32
    const std::string prefix = scratch.NativeAt("prefix");
    MakeDir(prefix);
    WriteFile(prefix + "/system.reg", "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n");
    setenv("WINEPREFIX", prefix.c_str(), 1);
#endif
    platform::RegistryDeleteKey(key);
  }
  void TearDown() override {
    platform::RegistryDeleteKey(key);
#ifndef _WIN32
    unsetenv("WINEPREFIX");
#endif
    Undoing::TearDown();
  }

  // The program copy, then the key and its values, as the window program's
  // install writes them; the values' new texts (a number for "Size").
  void EntryInstall(bool* existed) {
    const FolderLock lock(setup);
    ASSERT_TRUE(journal.Begin(lock)) << journal.Failure();
    ASSERT_TRUE(journal.RecordRegistryKey(existed)) << journal.Failure();
    ASSERT_TRUE(platform::RegistryCreateKey(key));
    const unsigned char program[] = "MZ a program";
    ASSERT_TRUE(journal.WriteProgramCopy(program, sizeof program)) << journal.Failure();
    ASSERT_TRUE(journal.RecordRegistryEntryValue("Name")) << journal.Failure();
    ASSERT_TRUE(platform::RegistryWriteString(key, "Name", "new name", 9));
    ASSERT_TRUE(journal.RecordRegistryEntryValue("Size")) << journal.Failure();
    ASSERT_TRUE(platform::RegistryWriteNumber(key, "Size", 4096));
    ASSERT_TRUE(journal.Finish());
  }

  std::string Read(const char* value, platform::RegistryFound* found) const {
    char text[kEntryValueRoom] = {};
    *found = platform::RegistryReadValue(key, value, text, sizeof text);
    return text;
  }

  const char* const key = "Software\\Test Maker\\Test Entry";
};

TEST_F(EntryUndoing, AKeyTheInstallCreatedGoesWithItsValuesAndTheProgramCopy) {
  bool existed = true;
  EntryInstall(&existed);
  EXPECT_FALSE(existed);
  const std::string copy = ProgramCopyPath(setup, journal.Attempt());
  EXPECT_EQ(copy, "undo.d\\1\\undo-it.exe");
  EXPECT_EQ(ReadFile(At(copy)).substr(0, 12), "MZ a program");
  platform::RegistryFound found;
  EXPECT_EQ(Read("Size", &found), "4096");
  EXPECT_EQ(found, platform::RegistryFound::kNumber);
  EXPECT_EQ(Read("Name", &found), "new name");
  EXPECT_EQ(found, platform::RegistryFound::kString);

  const UndoOutcome outcome = UndoAll();
  EXPECT_TRUE(outcome.complete);
  EXPECT_TRUE(outcome.notes.empty()) << outcome.notes[0];
  EXPECT_FALSE(platform::RegistryKeyExists(key));
  EXPECT_FALSE(FileExists(At(setup.backupFolder))) << "the copy went with its attempt's folder";
  EXPECT_EQ(TreeDifferences(original, SnapshotTree(setup.root)), "");
}

TEST_F(EntryUndoing, AKeyThatExistedGetsItsOldValuesBackAndKeepsTheOthers) {
  ASSERT_TRUE(platform::RegistryWriteString(key, "Name", "old name", 9));
  ASSERT_TRUE(platform::RegistryWriteString(key, "Size", "a text before", 14));  // another type than the install's
  ASSERT_TRUE(platform::RegistryWriteNumber(key, "Other", 7));
  bool existed = false;
  EntryInstall(&existed);
  EXPECT_TRUE(existed);

  // Found by the next run, as a killed install's journal would be: the
  // records are read back from the file.
  StoredJournal stored;
  std::string error;
  ASSERT_TRUE(LoadJournal(setup, journal.Attempt(), &stored, &error)) << error;
  UndoOutcome outcome;
  UndoAttempt(setup, stored.attempt, stored.parsed.records, &outcome, nullptr);
  ASSERT_TRUE(outcome.complete);
  RemoveAttempt(setup, stored.attempt, &outcome);
  EXPECT_TRUE(platform::RegistryKeyExists(key));
  platform::RegistryFound found;
  EXPECT_EQ(Read("Name", &found), "old name");
  EXPECT_EQ(Read("Size", &found), "a text before");
  EXPECT_EQ(found, platform::RegistryFound::kString);
  EXPECT_EQ(Read("Other", &found), "7");
  EXPECT_EQ(found, platform::RegistryFound::kNumber);
  EXPECT_EQ(TreeDifferences(original, SnapshotTree(setup.root)), "");
}

// A value the undo could not write back as it was is refused before the
// install records or changes it.
TEST_F(EntryUndoing, AValueOfAnotherTypeIsRefusedBeforeAnyChange) {
#ifdef _WIN32
  HKEY handle;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr),
            ERROR_SUCCESS);
  const BYTE bytes[] = {1, 2, 3};
  RegSetValueExA(handle, "Name", 0, REG_BINARY, bytes, sizeof bytes);
  RegCloseKey(handle);
#else
  WriteFile(scratch.NativeAt("prefix") + "/system.reg",
            "WINE REGISTRY Version 2\n\n#arch=win32\n\n[Software\\\\Test Maker\\\\Test Entry] 1\n"
            "\"Name\"=hex:01,02,03\n");
#endif
  platform::RegistryFound found;
  Read("Name", &found);
  ASSERT_EQ(found, platform::RegistryFound::kOther);
  const FolderLock lock(setup);
  ASSERT_TRUE(journal.Begin(lock)) << journal.Failure();
  const std::size_t before = journal.Records().size();
  EXPECT_FALSE(journal.RecordRegistryEntryValue("Name"));
  EXPECT_EQ(journal.Failure(), "the registry value Name holds what could not be put back");
  EXPECT_EQ(journal.Records().size(), before);
  journal.Close();
}

TEST(ChangeJournal, RefusesToChangeAnythingOnceStopped) {
  ScratchDir scratch;
  ChangeJournal journal(TestSetup(scratch.path()));
  const FolderLock lock(journal.Setup());
  ASSERT_TRUE(journal.Begin(lock));
  platform::CatchStopSignals();
  std::raise(SIGTERM);
  const unsigned char bytes[] = "x";
  EXPECT_FALSE(journal.WriteFile("new.txt", bytes, 1));
  platform::ClearStopRequest();
  std::signal(SIGTERM, SIG_DFL);
  EXPECT_EQ(journal.Failure(), "stopped by a signal");
  EXPECT_FALSE(FileExists(journal.Setup().At("new.txt")));
  journal.Close();
}

// Two journals in one process, on two folders, share nothing: each keeps
// its own attempts, records and lock.
TEST(ChangeJournal, TwoJournalsOnTwoFoldersAreIndependent) {
  ScratchDir scratch;
  const JournalSetup first = TestSetup(scratch.path() + "\\one"), second = TestSetup(scratch.path() + "\\two");
  MakeDir(first.root);
  MakeDir(second.root);
  ChangeJournal a(first), b(second);
  auto lockA = std::make_unique<FolderLock>(first);
  const FolderLock lockB(second);
  ASSERT_TRUE(lockA->Held() && lockB.Held());
  // A lock is its own folder's only.
  EXPECT_FALSE(a.Begin(lockB));
  EXPECT_EQ(a.Failure(), "the lock held is another folder's");
  ASSERT_TRUE(a.Begin(*lockA)) << a.Failure();
  ASSERT_TRUE(b.Begin(lockB)) << b.Failure();
  const unsigned char bytes[] = "x";
  ASSERT_TRUE(a.WriteFile("only-in-one.txt", bytes, 1)) << a.Failure();
  ASSERT_TRUE(b.Finish());
  EXPECT_EQ(a.Attempt(), 1);
  EXPECT_EQ(b.Attempt(), 1);
  EXPECT_EQ(b.Records().size(), 1u);  // its "done" alone
  EXPECT_TRUE(FileExists(first.At("only-in-one.txt")));
  EXPECT_FALSE(FileExists(second.At("only-in-one.txt")));
  // The running one is still locked; the finished one is not unfinished.
  int undone = 0;
  UndoOutcome outcome;
  std::string error;
  EXPECT_FALSE(RecoverUnfinishedAttempts(FolderLock(first), first, &undone, &outcome, &error));
  EXPECT_EQ(error, kFolderBusyText);
  EXPECT_TRUE(RecoverUnfinishedAttempts(lockB, second, &undone, &outcome, &error)) << error;
  EXPECT_EQ(undone, 0);
  a.Close();
  // Let go, the lock leaves nothing behind, and the next program takes it.
  lockA.reset();
  EXPECT_FALSE(FileExists(first.At("busy.lock")));
  EXPECT_TRUE(RecoverUnfinishedAttempts(FolderLock(first), first, &undone, &outcome, &error)) << error;
  EXPECT_EQ(undone, 1);
  EXPECT_FALSE(FileExists(first.At("only-in-one.txt")));
}

// A lock file left behind (the power went while it was held) holds nothing:
// the next program takes it over and removes it when it is done.
TEST(FolderLock, TakesOverALockFileLeftBehind) {
  ScratchDir scratch;
  const JournalSetup setup = TestSetup(scratch.path());
  WriteFile(setup.At("busy.lock"), "");
  {
    const FolderLock lock(setup);
    EXPECT_TRUE(lock.Held()) << lock.Failure();
    EXPECT_TRUE(lock.Guards(setup.root));
    EXPECT_FALSE(FolderLock(setup).Held());
  }
  EXPECT_FALSE(FileExists(setup.At("busy.lock")));
  // A folder that is not there cannot be locked, and says why.
  const FolderLock missing(TestSetup(scratch.path() + "\\missing"));
  EXPECT_FALSE(missing.Held());
  EXPECT_FALSE(missing.Busy());
  EXPECT_NE(missing.Failure().find("cannot lock the folder (busy.lock): "), std::string::npos) << missing.Failure();
}

}  // namespace
