// The patch in Programs and Features: what the real TH2Patch13.exe registers
// after a silent install, that Wine's own uninstaller lists it and that its
// commands give back the game as it was; a failed install leaves no entry,
// and without the right to write the entry the install still succeeds.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "driver_support.h"
#include "engine/uninstall_entry.h"
#include "platform/exit_codes.h"
#include "windows_test_support.h"

namespace driver {
namespace {

// A command as the entry holds it, "\"PROGRAM\" ARGUMENTS", run as Windows
// runs it; a window or box fails the test.
int RunEntryCommand(const std::string& command) {
  const std::size_t close = command.find('"', 1);
  EXPECT_TRUE(command.size() > 2 && command[0] == '"' && close != std::string::npos) << command;
  if (close == std::string::npos) return -1;
  const std::string program = command.substr(1, close - 1);
  const BoxlessRun run = RunWithoutWindows(program.c_str(), command.substr(close + 2));
  EXPECT_FALSE(run.showedWindow) << command;
  return run.exitCode;
}

int64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

int64_t TreeBytes(const testing_support::TreeSnapshot& tree) {
  int64_t bytes = 0;
  for (const auto& [path, content] : tree) bytes += static_cast<int64_t>(content.size());
  return bytes;
}

TEST_F(Driver, ASilentInstallIsListedAndEitherCommandGivesTheGameBack) {
  struct Case {
    const char* what;
    bool quiet;  // run QuietUninstallString as it stands; else Wine's uninstaller runs UninstallString
  };
  for (const Case& c : {Case{"QuietUninstallString", true}, Case{"uninstaller --remove", false}}) {
    SCOPED_TRACE(c.what);
    ForgetInstallDir();
    const std::string game = MakeOlderGame(c.quiet ? "Tarnhold II" : "Tarnhold II other");
    const testing_support::TreeSnapshot before = testing_support::SnapshotTree(game);
    const std::string log = scratch_.path() + "\\entry.log";
    ASSERT_EQ(RunLogged("/S", log, game), kExitOk);
    EXPECT_EQ(testing_support::ReadTextFile(log).find("Programs and Features"), std::string::npos)
        << testing_support::ReadTextFile(log);

    const std::string copy = game + "\\patch13.undo\\1\\" + kProgramCopyName;
    EXPECT_EQ(testing_support::ReadTextFile(copy), testing_support::ReadTextFile(TH2_INSTALLER_EXE))
        << "the copy is the installer, byte for byte";
    const std::string quoted = "\"" + copy + "\"";
    const struct {
      const char* name;
      DWORD type;
      std::string text;
    } expected[] = {
        {"DisplayName", REG_SZ, kPatchDisplayName},
        {"DisplayVersion", REG_SZ, kPatchVersion},
        {"InstallLocation", REG_SZ, game},
        {"UninstallString", REG_SZ, quoted + " /RESTORE /D=" + game},
        {"QuietUninstallString", REG_SZ, quoted + " /S /RESTORE /D=" + game},
        {"ParentKeyName", REG_SZ, "THII"},
        {"NoModify", REG_DWORD, "1"},
        {"NoRepair", REG_DWORD, "1"},
    };
    for (const auto& value : expected) {
      const PatchEntryValue found = ReadPatchEntryValue(value.name);
      EXPECT_EQ(found.type, value.type) << value.name;
      EXPECT_EQ(found.text, value.text) << value.name;
    }
    // What the install wrote: at least its copy and the pack, at most all
    // the folder holds now.
    const PatchEntryValue size = ReadPatchEntryValue("EstimatedSize");
    EXPECT_EQ(size.type, static_cast<DWORD>(REG_DWORD));
    const int64_t kib = size.type == REG_DWORD ? std::stoll(size.text) : 0;
    EXPECT_GE(kib * 1024, FileSize(copy) + FileSize(game + "\\patch13.pak"));
    EXPECT_LE(kib * 1024, TreeBytes(testing_support::SnapshotTree(game)) + 1024);

    const testing_support::CapturedRun listed = testing_support::RunCapturingOutput("uninstaller.exe --list");
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_NE(listed.output.find("THII_Patch13|||" + std::string(kPatchDisplayName)), std::string::npos)
        << listed.output;

    if (c.quiet)
      EXPECT_EQ(RunEntryCommand(ReadPatchEntryValue("QuietUninstallString").text), kExitOk);
    else
      EXPECT_EQ(testing_support::RunCapturingOutput("uninstaller.exe --remove THII_Patch13").exitCode, 0);
    // The undo ran from the copy, which could not delete its own file: it
    // moved it out of the folder.
    EXPECT_EQ(testing_support::TreeDifferences(before, testing_support::SnapshotTree(game)), "");
    EXPECT_FALSE(PatchEntryExists());
    std::string registered;
    EXPECT_FALSE(ReadInstallDir(&registered)) << registered;
    EXPECT_EQ(testing_support::RunCapturingOutput("uninstaller.exe --list").output.find("THII_Patch13"),
              std::string::npos);
  }
}

// A folder stands where a payload file goes: the install fails after it
// listed the patch, and its undo removes the entry with the rest.
TEST_F(Driver, AFailedInstallLeavesNoEntry) {
  const std::string game = MakeOlderGame("Tarnhold II");
  MakeDir(game + "\\readme13.txt");
  const testing_support::TreeSnapshot before = testing_support::SnapshotTree(game);
  const std::string log = scratch_.path() + "\\failed.log";
  EXPECT_EQ(RunLogged("/S", log, game), kExitFailed);
  EXPECT_NE(testing_support::ReadTextFile(log).find("Nothing was changed"), std::string::npos)
      << testing_support::ReadTextFile(log);
  EXPECT_FALSE(PatchEntryExists());
  EXPECT_EQ(testing_support::TreeDifferences(before, testing_support::SnapshotTree(game)), "");
}

// The patch's entry as a standard user meets one an administrator's
// install left: it may be read, not written. (Wine does not refuse a new
// key below a key the user may only read, as Windows does; both refusals
// reach the install alike, as a key it cannot open for setting values.)
class ReadOnlyPatchEntry {
 public:
  ReadOnlyPatchEntry() {
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kPatchEntryKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return;
    const char name[] = "an administrator's entry";
    RegSetValueExA(key, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof name);
    RegCloseKey(key);
    ok_ = testing_support::SetRegistryKeyAccess(kPatchEntryKey, "D:P(A;;KR;;;WD)");
  }
  ~ReadOnlyPatchEntry() {
    testing_support::SetRegistryKeyAccess(kPatchEntryKey, "D:P(A;;KA;;;WD)");
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kPatchEntryKey);
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

TEST_F(Driver, WithoutTheRightToListThePatchTheInstallSucceedsWithANote) {
  const std::string game = MakeOlderGame("Tarnhold II");
  const testing_support::TreeSnapshot before = testing_support::SnapshotTree(game);
  const std::string log = scratch_.path() + "\\rights.log";
  ReadOnlyPatchEntry entry;
  ASSERT_TRUE(entry.ok());
  HKEY probe;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPatchEntryKey, 0, KEY_SET_VALUE, &probe), ERROR_ACCESS_DENIED)
      << "the access list holds";

  EXPECT_EQ(RunLogged("/S", log, game), kExitOk);
  const std::string text = testing_support::ReadTextFile(log);
  EXPECT_NE(text.find(kCompletionText), std::string::npos) << text;
  EXPECT_NE(text.find(std::string("Note: the patch is not listed in Programs and Features: no right to write "
                                  "HKEY_LOCAL_MACHINE\\") +
                      kPatchEntryKey + "\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(ReadPatchEntryValue("DisplayName").text, "an administrator's entry");
  EXPECT_EQ(ReadPatchEntryValue("UninstallString").type, 0u);
  EXPECT_FALSE(FileExists(game + "\\patch13.undo\\1\\" + kProgramCopyName)) << "no copy without an entry";
  EXPECT_EQ(RunLogged("/RESTORE", log, game), kExitOk);
  EXPECT_EQ(testing_support::TreeDifferences(before, testing_support::SnapshotTree(game)), "");
  EXPECT_EQ(ReadPatchEntryValue("DisplayName").text, "an administrator's entry")
      << "the undo leaves a key it did not make";
}

}  // namespace
}  // namespace driver
