// Detection of the game folder from the registry, the uninstall record and
// the default path. The default path lives on drive C:, which natively is the
// Wine prefix's drive_c (the test points WINEPREFIX at a scratch prefix).
#ifdef _WIN32
#include <windows.h>
#endif
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/detect.h"
#include "engine/game_folder.h"
#include "platform/platform.h"
#include "test_support.h"

using testing_support::MakeDir;
using testing_support::ScratchDir;
using testing_support::WriteFile;

namespace {

// Makes "C:\<programs>\Tarnhold II\" a game folder for the test's lifetime.
class DefaultGameFolder {
 public:
  explicit DefaultGameFolder(const ScratchDir& scratch, const std::string& programs = "Program Files")
      : folder_("C:\\" + programs + "\\Tarnhold II") {
#ifndef _WIN32
    std::string prefix = scratch.path() + "/prefix";
    std::filesystem::create_directories(prefix + "/drive_c");
    setenv("WINEPREFIX", prefix.c_str(), 1);
#else
    (void)scratch;
#endif
    MakeDir("C:\\" + programs);
    MakeDir(folder_);
    WriteFile(folder_ + "\\thold.exe", "exe");
    WriteFile(folder_ + "\\data.pak", "pak");
  }
  ~DefaultGameFolder() {
    platform::RemoveFile((folder_ + "\\thold.exe").c_str());
    platform::RemoveFile((folder_ + "\\data.pak").c_str());
    std::error_code ignored;
#ifdef _WIN32
    std::filesystem::remove(folder_, ignored);
#else
    unsetenv("WINEPREFIX");
#endif
  }

 private:
  std::string folder_;
};

// A 32-bit game in a 64-bit Windows lands in Program Files (x86); Program
// Files still comes first when both hold the game.
TEST(DetectGameFolder, TriesProgramFilesX86AfterProgramFiles) {
  ScratchDir scratch;
  char folder[platform::kPathSize] = {};
  DefaultGameFolder x86(scratch, "Program Files (x86)");
  DetectGameFolder(folder);
  EXPECT_STREQ(folder, "C:\\Program Files (x86)\\Tarnhold II\\");

  MakeDir("C:\\Program Files");
  MakeDir("C:\\Program Files\\Tarnhold II");
  WriteFile("C:\\Program Files\\Tarnhold II\\thold.exe", "exe");
  WriteFile("C:\\Program Files\\Tarnhold II\\data.pak", "pak");
  DetectGameFolder(folder);
  EXPECT_STREQ(folder, "C:\\Program Files\\Tarnhold II\\");
  platform::RemoveFile("C:\\Program Files\\Tarnhold II\\thold.exe");
  platform::RemoveFile("C:\\Program Files\\Tarnhold II\\data.pak");
#ifdef _WIN32
  std::error_code ignored;
  std::filesystem::remove("C:\\Program Files\\Tarnhold II", ignored);
#endif
}

TEST(DetectGameFolder, FallsBackToTheDefaultFolderOrEmpty) {
  ScratchDir scratch;
  char folder[platform::kPathSize];
  {
    DefaultGameFolder game(scratch);
    std::strcpy(folder, "leftover");
    DetectGameFolder(folder);
    EXPECT_STREQ(folder, "C:\\Program Files\\Tarnhold II\\");
  }
#ifndef _WIN32
  setenv("WINEPREFIX", (scratch.path() + "/empty-prefix").c_str(), 1);
#endif
  DetectGameFolder(folder);
  EXPECT_STREQ(folder, "");
  for (char c : folder) ASSERT_EQ(c, '\0');
#ifndef _WIN32
  unsetenv("WINEPREFIX");
#endif
}

#ifdef _WIN32
// Under Wine the registry is real and HKEY_LOCAL_MACHINE is writable.
TEST(DetectGameFolder, PrefersTheRegisteredFolderThenTheUninstallRecord) {
  ScratchDir scratch;
  std::string game = scratch.path() + "\\Game";
  MakeDir(game);
  WriteFile(game + "\\thold.exe", "exe");
  WriteFile(game + "\\data.pak", "pak");

  std::string registered = game;  // no trailing separator: one is appended
  ASSERT_TRUE(platform::RegistryWriteString(kGameRegistryKey, kFolderValue, registered.c_str(),
                                            static_cast<uint32_t>(registered.size() + 1)));
  char folder[platform::kPathSize] = {};
  DetectGameFolder(folder);
  EXPECT_EQ(std::string(folder), game + "\\");

  // A registered folder without data.pak is passed over for the uninstall record.
  std::string broken = scratch.path() + "\\Broken";
  MakeDir(broken);
  ASSERT_TRUE(platform::RegistryWriteString(kGameRegistryKey, kFolderValue, broken.c_str(),
                                            static_cast<uint32_t>(broken.size() + 1)));
  std::string uninstall = "C:\\WINDOWS\\IsUninst.exe -f\"" + game + "\\Uninst.isu\"";
  ASSERT_TRUE(platform::RegistryWriteString(kUninstallKey, kUninstallValue, uninstall.c_str(),
                                            static_cast<uint32_t>(uninstall.size() + 1)));
  DetectGameFolder(folder);
  EXPECT_EQ(std::string(folder), game + "\\");

  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kGameRegistryKey);
}
#endif

}  // namespace
