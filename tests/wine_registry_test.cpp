// The registry of the Wine prefix on POSIX, and detection through it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/detect.h"
#include "engine/installer_state.h"
#include "platform/platform.h"
#include "platform/posix_registry.h"
#include "test_support.h"

using namespace testing_support;

namespace {

const char kSystemReg[] =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\Machine\n"
    "\n"
    "#arch=win32\n"
    "\n"
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\UnInstall\\\\THII] 1700000000\n"
    "#time=1d9a\n"
    "\"DisplayName\"=\"Tarnhold II\"\n"
    "\"UninstallString\"=\"C:\\\\Windows\\\\IsUninst.exe -f\\\"C:\\\\Games\\\\TH2\\\\Uninst.isu\\\"\"\n"
    "\n"
    "[Software\\\\Veldrane\\\\Tarnhold II] 1700000000\n"
    "\"Install121Dir\"=\"C:\\\\Program Files\\\\Tarnhold II\"\n"
    "\"Other\"=dword:00000001\n";

class WinePrefix : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix = scratch.path() + "/prefix";
    std::filesystem::create_directories(prefix + "/drive_c/Program Files/Tarnhold II");
    WriteFile(prefix + "/system.reg", kSystemReg);
    setenv("WINEPREFIX", prefix.c_str(), 1);
    ResetInstallerState();
  }
  void TearDown() override { unsetenv("WINEPREFIX"); }
  ScratchDir scratch;
  std::string prefix;
};

TEST_F(WinePrefix, ReadsStringValuesWithTheirEscapes) {
  char value[276] = {};
  ASSERT_TRUE(platform::RegistryReadString(kGameRegistryKey, kFolderValue, value, 275));
  EXPECT_STREQ(value, "C:\\Program Files\\Tarnhold II");
  ASSERT_TRUE(platform::RegistryReadString(kUninstallKey, kUninstallValue, value, 275));
  EXPECT_STREQ(value, "C:\\Windows\\IsUninst.exe -f\"C:\\Games\\TH2\\Uninst.isu\"");
  EXPECT_FALSE(platform::RegistryReadString(kGameRegistryKey, "Other", value, 275));  // not a string
  EXPECT_FALSE(platform::RegistryReadString("Software\\Nobody", kFolderValue, value, 275));
}

TEST_F(WinePrefix, DetectsTheGameThroughTheRegistryAndTheDriveMapping) {
  WriteFile(prefix + "/drive_c/Program Files/Tarnhold II/thold.exe", "exe");
  WriteFile(prefix + "/drive_c/Program Files/Tarnhold II/data.pak", "pak");
  DetectGameFolder();
  EXPECT_STREQ(Installer.InstallDir, "C:\\Program Files\\Tarnhold II\\");
}

TEST_F(WinePrefix, WritesAValueInPlaceOrAddsItsKey) {
  const std::string folder = "C:\\Games\\New \"TH2\"";
  ASSERT_TRUE(platform::RegistryWriteString(kGameRegistryKey, kFolderValue, folder.c_str(),
                                            static_cast<uint32_t>(folder.size() + 1)));
  char value[276] = {};
  ASSERT_TRUE(platform::RegistryReadString(kGameRegistryKey, kFolderValue, value, 275));
  EXPECT_EQ(std::string(value), folder);
  std::string file = ReadFile(prefix + "/system.reg");
  EXPECT_NE(file.find("\"Other\"=dword:00000001"), std::string::npos);
  EXPECT_NE(file.find("\"DisplayName\"=\"Tarnhold II\""), std::string::npos);

  ASSERT_TRUE(platform::RegistryWriteString("Software\\Fresh Key", "Name", "x", 2));
  ASSERT_TRUE(platform::RegistryReadString("Software\\Fresh Key", "Name", value, 275));
  EXPECT_STREQ(value, "x");
}

TEST_F(WinePrefix, A64BitPrefixKeepsThe32BitProgramsKeysApart) {
  WriteFile(prefix + "/system.reg",
            "WINE REGISTRY Version 2\n#arch=win64\n\n[Software\\\\Wow6432Node\\\\Veldrane\\\\Tarnhold II] 1\n"
            "\"Install121Dir\"=\"D:\\\\TH2\"\n");
  char value[276] = {};
  ASSERT_TRUE(platform::RegistryReadString(kGameRegistryKey, kFolderValue, value, 275));
  EXPECT_STREQ(value, "D:\\TH2");
  ASSERT_TRUE(platform::RegistryWriteString(kGameRegistryKey, kFolderValue, "E:\\TH2", 7));
  EXPECT_NE(ReadFile(prefix + "/system.reg").find("\"Install121Dir\"=\"E:\\\\TH2\""), std::string::npos);
  EXPECT_EQ(ReadFile(prefix + "/system.reg").find("[Software\\\\Veldrane"), std::string::npos);
}

TEST_F(WinePrefix, WithoutARegistryFileNothingIsReadOrWritten) {
  std::filesystem::remove(prefix + "/system.reg");
  char value[276] = {};
  EXPECT_FALSE(platform::RegistryReadString(kGameRegistryKey, kFolderValue, value, 275));
  EXPECT_FALSE(platform::RegistryWriteString(kGameRegistryKey, kFolderValue, "x", 2));
  EXPECT_FALSE(FileExists(prefix + "/system.reg"));
}

}  // namespace
