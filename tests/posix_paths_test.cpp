// The POSIX layer's case-insensitive names, with and without the folder
// listings it remembers during an install.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "archive/stream.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

using testing_support::ScratchDir;

// Puts a folder's modification time far in the past, so that a change made
// afterwards shows whatever the clock's resolution.
void BackdateFolder(const char* folder) {
  timespec times[2] = {{946684800, 0}, {946684800, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder, times, 0), 0);
}

void CreateOutsideTheLayer(const char* path) {
  int fd = ::open(path, O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
}

bool SaveEntry(const std::string& name) {
  MemoryStream entry;
  entry.Open(name.c_str(), 16);
  entry.Write("x", 1);
  return entry.SaveToFile("") && entry.SavedCompletely();
}

class CaselessNames : public ::testing::TestWithParam<bool> {};

// The same answers whether the listings are remembered or not.
TEST_P(CaselessNames, FindWhatTheLayerCreatedRenamedAndRemovedInAnyCase) {
  ScratchDir scratch;
  bool remembered = GetParam();
  if (remembered) platform::BeginFolderCache();

  ASSERT_TRUE(platform::MakeDirectory("Data"));
  EXPECT_TRUE(platform::PathExists("DATA"));
  EXPECT_FALSE(platform::PathExists("data\\Foo.txt"));
  std::FILE* file = platform::OpenFile("data\\Foo.txt", "wb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_TRUE(platform::PathExists("DATA\\FOO.TXT"));
  EXPECT_TRUE(testing_support::FileExists("Data/Foo.txt")) << "created under the name on disk";

  ASSERT_TRUE(platform::RenameNoReplace("data\\foo.TXT", "DATA\\Bar.txt"));
  EXPECT_FALSE(platform::PathExists("data\\foo.txt"));
  EXPECT_TRUE(platform::PathExists("data\\BAR.TXT"));
  EXPECT_FALSE(platform::RenameNoReplace("data\\Bar.txt", "data\\bar.TXT")) << "the target exists in another case";

  ASSERT_TRUE(platform::RemoveFile("data\\bar.txt"));
  EXPECT_FALSE(platform::PathExists("DATA\\Bar.txt"));
  EXPECT_TRUE(SaveEntry("data\\Sub\\New.bin"));
  EXPECT_TRUE(platform::PathExists("DATA\\SUB\\NEW.BIN"));

  if (remembered) platform::EndFolderCache();
}

INSTANTIATE_TEST_SUITE_P(ScannedAndRemembered, CaselessNames, ::testing::Values(false, true));

// Writing new files into one folder reads it once, however many there are;
// without the cache every lookup of a new name reads it again.
TEST(FolderCache, NewFilesInOneFolderReadItOnce) {
  ScratchDir scratch;
  ASSERT_TRUE(platform::MakeDirectory("many"));
  auto scansFor = [](int first, int count) {
    uint32_t before = platform::FolderScans();
    for (int i = first; i < first + count; ++i)
      if (!SaveEntry("many\\file" + std::to_string(i) + ".txt")) ADD_FAILURE() << i;
    return platform::FolderScans() - before;
  };
  EXPECT_GE(scansFor(0, 50), 50u);

  platform::FolderCacheScope listings;
  EXPECT_LE(scansFor(100, 50), 2u);
  EXPECT_EQ(scansFor(200, 400), 0u);
  EXPECT_TRUE(platform::PathExists("MANY\\FILE599.TXT"));
}

// What someone else does to a folder shows in its modification time, and the
// listing is read again.
TEST(FolderCache, SeesChangesMadeOutsideTheLayer) {
  ScratchDir scratch;
  ASSERT_TRUE(platform::MakeDirectory("d"));
  platform::FolderCacheScope listings;
  BackdateFolder("d");
  EXPECT_FALSE(platform::PathExists("d\\Other.txt"));

  CreateOutsideTheLayer("d/OTHER.txt");
  EXPECT_TRUE(platform::PathExists("d\\other.txt"));
  BackdateFolder("d");
  EXPECT_TRUE(platform::PathExists("d\\other.txt"));
  ASSERT_EQ(::unlink("d/OTHER.txt"), 0);
  EXPECT_FALSE(platform::PathExists("d\\other.txt"));
}

}  // namespace
