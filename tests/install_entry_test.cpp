// The install with the window program's entry in Programs and Features: the
// engine lists the patch before the payload's files, so that a failure later
// undoes the entry with the rest, and the way back removes it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/restore.h"
#include "engine/uninstall_entry.h"
#include "install_fixture.h"
#include "journal/backup_folder.h"

namespace {

using testing_support::FileExists;
using testing_support::ReadTextFile;
using testing_support::SnapshotTree;
using testing_support::TreeDifferences;
using testing_support::TreeSnapshot;
using testing_support::WriteFile;

// Whether the entry was there when the fault came.
bool gEntryAtFault = false;

bool EndsWith(const char* text, const char* end) {
  const std::size_t length = std::strlen(text), tail = std::strlen(end);
  return length >= tail && std::strcmp(text + length - tail, end) == 0;
}

class InstallEntry : public Install {
 protected:
  void SetUp() override {
    Install::SetUp();
    program = scratch.path() + "\\TH2Patch13.exe";
    WriteFile(program, "MZ the installer, as the test has it");
    configure = [this](InstallSession& session) { session.entryProgram = Native(program); };
    before = SnapshotTree(game);
  }
  void TearDown() override {
    platform::SetFileFault(nullptr);
    platform::RegistryDeleteKey(kPatchEntryKey);
    Install::TearDown();
  }

  std::string Value(const char* name) const {
    char text[1024] = {};
    platform::RegistryReadValue(kPatchEntryKey, name, text, sizeof text);
    return text;
  }

  std::string program;
  TreeSnapshot before;
};

TEST_F(InstallEntry, IsWrittenWithACopyOfTheProgramAndGoesWithTheWayBack) {
  ASSERT_TRUE(Run().InstallDone) << report.reason;
  EXPECT_TRUE(report.listed);
  EXPECT_EQ(report.entryNote, "");
  const std::string copy = G(std::string(kBackupFolder) + "\\1\\" + kProgramCopyName);
  EXPECT_EQ(ReadTextFile(copy), ReadTextFile(program));
  EXPECT_EQ(Value("DisplayName"), kPatchDisplayName);
  const std::string folder = WindowsName(game);
  EXPECT_EQ(Value("InstallLocation"), folder);
  EXPECT_EQ(Value("QuietUninstallString"), "\"" + WindowsName(copy) + "\" /S /RESTORE /D=" + folder);
  // Every file the install wrote: at least the pack and the copy, at most
  // every file the folder holds now (its own among them) and the copy.
  const uint64_t copySize = ReadTextFile(copy).size();
  const uint64_t least = ReadTextFile(G(kPackName)).size() + copySize;
  uint64_t most = copySize;
  for (const auto& [path, entry] : SnapshotTree(game))
    if (entry.rfind("file", 0) == 0 && path.rfind(kBackupFolder, 0) != 0)
      most += std::stoull(entry.substr(entry.compare(0, 8, "file ro ") == 0 ? 8 : 5));
  char size[16] = {};
  ASSERT_EQ(platform::RegistryReadValue(kPatchEntryKey, "EstimatedSize", size, sizeof size),
            platform::RegistryFound::kNumber);
  EXPECT_GE(std::stoull(size) * 1024, least);
  EXPECT_LE(std::stoull(size) * 1024, most + 1023);

  RestoreReport restored;
  ASSERT_TRUE(RestoreGame(game.c_str(), &restored, nullptr)) << restored.failure;
  EXPECT_FALSE(platform::RegistryKeyExists(kPatchEntryKey));
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game)), "");
}

TEST_F(InstallEntry, AFailureAfterItUndoesItWithTheRest) {
  gEntryAtFault = false;
  platform::SetFileFault([](platform::FileOp op, const char* path) {
    if (op != platform::FileOp::kOpen || !EndsWith(path, "readme13.txt.p13tmp")) return false;
    gEntryAtFault = platform::RegistryKeyExists(kPatchEntryKey);
    return true;
  });
  EXPECT_TRUE(Run().InstallFailed);
  platform::SetFileFault(nullptr);
  EXPECT_TRUE(gEntryAtFault) << "the entry comes before the payload's files";
  EXPECT_TRUE(report.undo.complete);
  EXPECT_FALSE(platform::RegistryKeyExists(kPatchEntryKey));
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game)), "");
}

// No entry is no failure: the install goes on and says why.
TEST_F(InstallEntry, AProgramThatCannotBeReadGivesANoteAndNoEntry) {
  program = scratch.path() + "\\gone.exe";
  ASSERT_TRUE(Run().InstallDone) << report.reason;
  EXPECT_FALSE(report.listed);
  EXPECT_NE(report.entryNote.find("the patch is not listed in Programs and Features: this program's file"),
            std::string::npos)
      << report.entryNote;
  EXPECT_FALSE(platform::RegistryKeyExists(kPatchEntryKey));
  EXPECT_FALSE(FileExists(G(std::string(kBackupFolder) + "\\1\\" + kProgramCopyName)));
}

}  // namespace
