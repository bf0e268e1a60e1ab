// The /S install's decisions: what it logs and which exit code it gives
// when there is nothing to install or the install fails, without a payload
// or with one whose names it refuses. The full install runs through the
// real program in the driver tests.
#include "ui/silent_install.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "archive/ace_writer.h"
#include "engine/game_folder.h"
#include "engine/uninstall_entry.h"
#include "journal/backup_folder.h"
#include "journal/folder_lock.h"
#include "pack/crc32_msb.h"
#include "payload/payload.h"
#include "platform/exit_codes.h"
#include "platform/platform.h"
#include "probes/directx_probe_ahead.h"
#include "test_support.h"
#include "texts/status_texts.h"
#include "ui/install_log.h"
#include "ui/installer_state.h"

using namespace testing_support;

namespace {

uint32_t DirectX8() { return 0x800; }
uint32_t DirectX7() { return 0x700; }

// A payload of small files under `names`, its bytes in `archive`.
Payload MakePayload(std::initializer_list<const char*> names, std::vector<unsigned char>* archive) {
  AceArchiveWriter writer;
  writer.OpenMemory(archive, AceCreateOptions());
  std::string error;
  const std::string content = "a payload file";
  for (const char* name : names)
    EXPECT_TRUE(
        writer.AddFile(name, reinterpret_cast<const unsigned char*>(content.data()), content.size(), true, &error));
  EXPECT_TRUE(writer.Close(&error)) << error;
  Payload payload;
  payload.data = archive->data();
  payload.size = static_cast<uint32_t>(archive->size());
  payload.checksum = Crc32Msb(archive->data(), payload.size, 0);
  return payload;
}

class SilentInstall : public ::testing::Test {
 protected:
  void SetUp() override { ResetInstallerState(); }
  // A run that installs lists the patch in the prefix every Wine test
  // shares; the tests after it find none.
  void TearDown() override {
    platform::RegistryDeleteKey(kPatchEntryKey);
    ResetInstallerState();
  }

  // Runs with a log; returns the exit code, the log in `log`.
  int Run(const std::string& folder, uint32_t (*probe)(), const Payload& payload = Payload{}) {
    std::snprintf(Installer.InstallDir, sizeof Installer.InstallDir, "%s", folder.c_str());
    EXPECT_TRUE(OpenInstallLog(scratch.NativeAt("silent.log").c_str()));  // the C library opens it
    DirectXProbeAhead directX(probe);                                     // on its own thread, as in the program
    const int code = RunSilentInstall(directX, payload);                  // this test program carries none of its own
    CloseInstallLog();
    log = ReadTextFile(scratch.At("silent.log"));
    return code;
  }

  // An earlier attempt's folder, empty: what a run killed as it began leaves.
  static void MakeEarlierAttempt(const std::string& game) {
    MakeDir(game + "/" + kBackupFolder);
    MakeDir(game + "/" + kBackupFolder + "/1");
  }

  std::string MakeGame(const std::string& name = "game") {
    const std::string game = scratch.path() + (scratch.path().find('\\') != std::string::npos ? "\\" : "/") + name;
    MakeDir(game);
    WriteFile(game + "/thold.exe", "game");
    WriteFile(game + "/data.pak", "data");
    return game;
  }

  ScratchDir scratch;
  std::string log;
};

TEST_F(SilentInstall, NoGameFolderExitsThreeAndSaysWhereItLooked) {
  EXPECT_EQ(Run(scratch.path(), DirectX8), kExitNoGame);
  EXPECT_NE(log.find(kNotFoundText), std::string::npos) << log;
  EXPECT_NE(log.find("Looked in: " + scratch.path()), std::string::npos) << log;
  EXPECT_FALSE(Installer.InstallDone || Installer.InstallFailed) << "nothing was tried";
}

// The probe answers while the install runs its checks; below DirectX 8 the
// run ends as if it had asked first: the DirectX text alone, exit 1, the
// folder as it was, whatever the install found or was about to change.
TEST_F(SilentInstall, MissingDirectXRefusesAloneAndTouchesNothing) {
  enum class Setting { kNoGame, kNoPayload, kWholePayload, kBusyFolder, kEarlierAttempt };
  const struct {
    Setting setting;
    const char* what;
  } cases[] = {
      {Setting::kNoGame, "no game folder"},
      {Setting::kNoPayload, "a refusal at the payload's check"},
      {Setting::kWholePayload, "an install that would change the folder"},
      {Setting::kBusyFolder, "a refusal at the folder's lock"},
      {Setting::kEarlierAttempt, "an earlier attempt the install would first clear away"},
  };
  std::vector<unsigned char> archive;
  const Payload whole = MakePayload({"readme13.txt", "data\\new.txt"}, &archive);
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetInstallerState();
    const std::string name = "case" + std::to_string(++number);
    std::string game = MakeGame(name);
    if (c.setting == Setting::kNoGame) platform::RemoveFile(platform::FileName::Below(game, "thold.exe"));
    if (c.setting == Setting::kEarlierAttempt) MakeEarlierAttempt(game);
    const TreeSnapshot before = SnapshotTree(game);
    {
      std::unique_ptr<FolderLock> other;
      if (c.setting == Setting::kBusyFolder) other = std::make_unique<FolderLock>(GameJournalSetup(game));
      const bool withPayload = c.setting == Setting::kWholePayload || c.setting == Setting::kEarlierAttempt;
      EXPECT_EQ(Run(game, DirectX7, withPayload ? whole : Payload{}), kExitFailed);
    }
    EXPECT_EQ(TreeDifferences(before, SnapshotTree(game)), "");
    EXPECT_EQ(Installer.DirectXVersion, 0x700u);
    EXPECT_FALSE(Installer.InstallDone || Installer.InstallFailed || Installer.FolderBusy) << "nothing recorded";
    // Below the line that names the program: the refusal, and nothing else.
    std::string rest = log.substr(log.find('\n') + 1);
    rest.erase(std::remove(rest.begin(), rest.end(), '\r'), rest.end());
    EXPECT_EQ(rest, "\n" + std::string(kDirectXText) + "\n\n") << log;
  }
}

// With DirectX the answer lets the install go on at either place it is
// asked: before an earlier attempt's folder is cleared away, and before the
// first change of the install itself; the log keeps its order.
TEST_F(SilentInstall, WithDirectXAnEarlierAttemptsFolderDoesNotStopTheInstall) {
  const std::string game = MakeGame();
  MakeEarlierAttempt(game);
  std::vector<unsigned char> archive;
  EXPECT_EQ(Run(game, DirectX8, MakePayload({"readme13.txt"}, &archive)), kExitOk) << log;
  EXPECT_EQ(log.find(kDirectXText), std::string::npos) << log;
  EXPECT_LT(log.find(kOlderVersionText), log.find("Installing. Please wait.")) << log;
  EXPECT_LT(log.find("Installing. Please wait."), log.find(kCompletionText)) << log;
  EXPECT_TRUE(FileExists(game + "/patch13.pak"));
}

TEST_F(SilentInstall, AFailedInstallExitsOneAndLogsTheFailureText) {
  // This test program carries no payload: the install stops at its check.
  const std::string game = MakeGame();
  EXPECT_EQ(Run(game, DirectX8), kExitFailed);
  EXPECT_TRUE(Installer.InstallFailed);
  EXPECT_NE(log.find(kOlderVersionText), std::string::npos) << log;
  EXPECT_NE(log.find("No Warranty: accepted by /S"), std::string::npos) << log;
  EXPECT_NE(log.find("Installing. Please wait."), std::string::npos) << log;
  EXPECT_NE(log.find("The patch data cannot be installed: this program carries no payload."), std::string::npos) << log;
  EXPECT_NE(log.find("Nothing was changed: the game folder is as it was."), std::string::npos) << log;
  EXPECT_EQ(log.find(kGenericFailureText), std::string::npos) << "nothing to remove by hand: " << log;
  EXPECT_EQ(log.find(kCompletionText), std::string::npos) << log;
}

// Under Wine the device name would reach the device; the install refuses it
// first, and the window shows the same refusal below its failure text.
TEST_F(SilentInstall, ANameWindowsCannotHoldIsRefusedAndNamed) {
  const std::string game = MakeGame();
  std::vector<unsigned char> archive;
  EXPECT_EQ(Run(game, DirectX8, MakePayload({"readme13.txt", "data\\aux.txt"}, &archive)), kExitFailed);
  const std::string refusal = "Stopped at: data\\aux.txt: its name has a part Windows takes for a device";
  EXPECT_NE(log.find(refusal), std::string::npos) << log;
  EXPECT_NE(log.find("Nothing was changed"), std::string::npos) << log;
  EXPECT_EQ(std::string(Installer.RefusedName).find(refusal), 0u) << Installer.RefusedName;
  std::vector<std::string> names;  // by listing: under Wine a test for aux.txt finds the device
  for (const auto& entry : std::filesystem::directory_iterator(game)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names.size(), 2u) << "thold.exe and data.pak alone";
}

std::string Now() {
  char now[32] = {};
  platform::FormatLocalTime(now, sizeof now, "%Y-%m-%d %H:%M:%S");
  return now;
}

#ifdef _WIN32
std::wstring Wide(const std::string& text, UINT codePage) {
  wchar_t wide[256] = {};
  MultiByteToWideChar(codePage, 0, text.c_str(), -1, wide, 255);
  return wide;
}
#endif

// The log is read on other machines and by other programs: UTF-8 whatever
// the system's code page, headed by what wrote it and when, and its folder
// made when missing.
TEST_F(SilentInstall, TheLogIsUtf8HeadedByProgramVersionAndTimeInAFolderMadeForIt) {
  EXPECT_STREQ(kLogProgram, "TH2Patch13 " TH2_VERSION);
  const std::string path = scratch.NativeAt("logs/of today/silent.log");
  const std::string before = Now();
  ASSERT_TRUE(OpenInstallLog(path.c_str()));
  const std::string after = Now();
  // Two letters of Windows-1252, the ANSI code page of western systems.
  const std::string name =
      "C:\\Spiele\\K\xe4"
      "se \xdc"
      "ber";
  LogLine("Game folder", name.c_str());
  CloseInstallLog();
  const std::string text = ReadTextFile(path);

  const std::string head = std::string(kLogProgram) + ", ";
  ASSERT_EQ(text.rfind(head, 0), 0u) << text;
  const std::string stamp = text.substr(head.size(), before.size());
  EXPECT_TRUE(before <= stamp && stamp <= after) << stamp << " not between " << before << " and " << after;
  EXPECT_EQ(text.substr(head.size() + stamp.size(), 2), "\n\n") << text;

  const std::size_t at = text.find("Game folder: ");
  ASSERT_NE(at, std::string::npos) << text;
  const std::string logged = text.substr(at + 13, text.find('\n', at) - at - 13);
#ifdef _WIN32
  // What the ANSI code page means by the name, read back as UTF-8.
  EXPECT_EQ(Wide(logged, CP_UTF8), Wide(name, CP_ACP));
  if (GetACP() == 1252) {
    EXPECT_EQ(logged,
              "C:\\Spiele\\K\xc3\xa4se \xc3\x9c"
              "ber");
  }
#else
  EXPECT_EQ(logged, name) << "the system's text is UTF-8 already";
#endif
}

// A second installer started on the same folder (a double-click does it)
// is refused before it reads or changes anything, and says why.
TEST_F(SilentInstall, AFolderHeldByAnotherProgramIsRefusedUntouched) {
  const std::string game = MakeGame();
  const TreeSnapshot before = SnapshotTree(game);
  {
    const FolderLock other(GameJournalSetup(game));
    ASSERT_TRUE(other.Held()) << other.Failure();
    EXPECT_EQ(Run(game, DirectX8), kExitFailed);
  }
  EXPECT_TRUE(Installer.InstallFailed);
  EXPECT_TRUE(Installer.FolderBusy);
  EXPECT_NE(log.find("another install is running on this folder"), std::string::npos) << log;
  EXPECT_NE(log.find("Nothing was changed: the game folder is as it was."), std::string::npos) << log;
  EXPECT_EQ(log.find(kGenericFailureText), std::string::npos) << log;
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game)), "");
}

}  // namespace
