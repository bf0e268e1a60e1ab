// The game's registry key under the rights a standard user has: reading
// needs only the right to read, recording the folder only the right to set
// values. Wine checks a key's access list as Windows does.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "engine/detect.h"
#include "engine/game_folder.h"
#include "platform/platform.h"
#include "test_support.h"
#include "windows_test_support.h"

using testing_support::MakeDir;
using testing_support::ScratchDir;
using testing_support::SetRegistryKeyAccess;
using testing_support::WriteFile;

namespace {

// The game key holding `folder`, with an access list for everyone that
// grants `rights` (SDDL); removed again at the end.
class GameKeyWithRights {
 public:
  GameKeyWithRights(const std::string& folder, const char* rights) {
    ok_ = platform::RegistryWriteString(kGameRegistryKey, kFolderValue, folder.c_str(),
                                        static_cast<uint32_t>(folder.size() + 1)) &&
          SetRegistryKeyAccess(kGameRegistryKey, rights);
  }
  ~GameKeyWithRights() {
    SetRegistryKeyAccess(kGameRegistryKey, "D:P(A;;KA;;;WD)");
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kGameRegistryKey);
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

std::string MakeGame(const ScratchDir& scratch) {
  const std::string game = scratch.path() + "\\Game";
  MakeDir(game);
  WriteFile(game + "\\thold.exe", "exe");
  WriteFile(game + "\\data.pak", "pak");
  return game;
}

TEST(RegistryRights, AKeyThatMayOnlyBeReadIsStillDetected) {
  ScratchDir scratch;
  const std::string game = MakeGame(scratch);
  GameKeyWithRights key(game, "D:P(A;;KR;;;WD)");
  ASSERT_TRUE(key.ok());
  // The access list holds: all rights would be refused.
  HKEY handle;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGameRegistryKey, 0, KEY_ALL_ACCESS, &handle), ERROR_ACCESS_DENIED);

  char folder[platform::kPathSize] = {};
  EXPECT_TRUE(ReadRegisteredFolder(folder));
  EXPECT_EQ(std::string(folder), game + "\\");
  std::memset(folder, 0, sizeof folder);
  DetectGameFolder(folder);
  EXPECT_EQ(std::string(folder), game + "\\");
  EXPECT_FALSE(platform::RegistryWriteString(kGameRegistryKey, kFolderValue, "x", 2))
      << "without the right to set values the folder is not recorded";
}

TEST(RegistryRights, RecordingTheFolderNeedsOnlyTheRightToSetValues) {
  ScratchDir scratch;
  const std::string game = MakeGame(scratch);
  // Read (KR) and set value (0x2), nothing else.
  GameKeyWithRights key("C:\\Old", "D:P(A;;KR;;;WD)(A;;0x2;;;WD)");
  ASSERT_TRUE(key.ok());
  ASSERT_TRUE(platform::RegistryWriteString(kGameRegistryKey, kFolderValue, game.c_str(),
                                            static_cast<uint32_t>(game.size() + 1)));
  char value[276] = {};
  ASSERT_TRUE(platform::RegistryReadString(kGameRegistryKey, kFolderValue, value, sizeof value - 1));
  EXPECT_EQ(std::string(value), game);
}

}  // namespace
