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
void BackdateFolder(const std::string& folder) {
  timespec times[2] = {{946684800, 0}, {946684800, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

void CreateOutsideTheLayer(const std::string& path) {
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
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

  ASSERT_TRUE(platform::MakeDirectory(scratch.At("Data").c_str()));
  EXPECT_TRUE(platform::PathExists(scratch.At("DATA").c_str()));
  EXPECT_FALSE(platform::PathExists(scratch.At("data\\Foo.txt").c_str()));
  std::FILE* file = platform::OpenFile(scratch.At("data\\Foo.txt").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_TRUE(platform::PathExists(scratch.At("DATA\\FOO.TXT").c_str()));
  EXPECT_EQ(::access((scratch.path() + "/Data/Foo.txt").c_str(), F_OK), 0) << "created under the name on disk";

  ASSERT_TRUE(platform::RenameNoReplace(scratch.At("data\\foo.TXT").c_str(), scratch.At("DATA\\Bar.txt").c_str()));
  EXPECT_FALSE(platform::PathExists(scratch.At("data\\foo.txt").c_str()));
  EXPECT_TRUE(platform::PathExists(scratch.At("data\\BAR.TXT").c_str()));
  EXPECT_FALSE(platform::RenameNoReplace(scratch.At("data\\Bar.txt").c_str(), scratch.At("data\\bar.TXT").c_str()))
      << "the target exists in another case";

  ASSERT_TRUE(platform::RemoveFile(scratch.At("data\\bar.txt").c_str()));
  EXPECT_FALSE(platform::PathExists(scratch.At("DATA\\Bar.txt").c_str()));
  EXPECT_TRUE(SaveEntry(scratch.At("data\\Sub\\New.bin")));
  EXPECT_TRUE(platform::PathExists(scratch.At("DATA\\SUB\\NEW.BIN").c_str()));

  if (remembered) platform::EndFolderCache();
}

// Windows-1252's letters fold as well (the names are UTF-8 here): a payload
// entry finds the file or folder that Windows would take for it.
TEST_P(CaselessNames, AccentedLettersFoldAsWindowsFoldsThem) {
  ScratchDir scratch;
  bool remembered = GetParam();
  if (remembered) platform::BeginFolderCache();

  ASSERT_TRUE(platform::MakeDirectory(scratch
                                          .At("\xC3\x9C"
                                              "ber")
                                          .c_str()));  // Über
  std::FILE* file = platform::OpenFile(scratch
                                           .At("\xC3\xBC"
                                               "ber\\\xC5\x92uvre \xC3\xA9t\xC3\xA9")
                                           .c_str(),
                                       "wb");
  ASSERT_NE(file, nullptr);  // über\Œuvre été
  std::fclose(file);
  EXPECT_EQ(::access((scratch.path() + "/\xC3\x9C"
                                       "ber/\xC5\x92uvre \xC3\xA9t\xC3\xA9")
                         .c_str(),
                     F_OK),
            0)
      << "created in the folder on disk";
  EXPECT_TRUE(platform::PathExists(scratch
                                       .At("\xC3\x9C"
                                           "BER\\\xC5\x93UVRE \xC3\x89T\xC3\x89")
                                       .c_str()));
  EXPECT_TRUE(
      SaveEntry(scratch.At("\xC3\x9C"
                           "ber\\\xC5\xB8"
                           "-Stra\xC3\x9F"
                           "e")));  // Ÿ-Straße
  EXPECT_TRUE(platform::PathExists(scratch
                                       .At("\xC3\xBC"
                                           "ber\\\xC3\xBF"
                                           "-STRA\xC3\x9F"
                                           "E")
                                       .c_str()));
  EXPECT_FALSE(platform::RenameNoReplace(scratch
                                             .At("\xC3\x9C"
                                                 "ber\\\xC5\xB8"
                                                 "-Stra\xC3\x9F"
                                                 "e")
                                             .c_str(),
                                         scratch
                                             .At("\xC3\xBC"
                                                 "ber\\\xC5\x92UVRE \xC3\xA9T\xC3\xA9")
                                             .c_str()))
      << "the target exists in another case";
  // Letters without a pair in the code page, and signs, stay themselves.
  EXPECT_FALSE(platform::PathExists(scratch
                                        .At("\xC3\xBC"
                                            "ber\\\xC3\xBF"
                                            "-STRASSE")
                                        .c_str()));
  ASSERT_TRUE(platform::MakeDirectory(scratch.At("\xC3\x97").c_str()));  // ×
  EXPECT_FALSE(platform::PathExists(scratch.At("\xC3\xB7").c_str()));    // ÷

  if (remembered) platform::EndFolderCache();
}

INSTANTIATE_TEST_SUITE_P(ScannedAndRemembered, CaselessNames, ::testing::Values(false, true));

// Writing new files into one folder reads it once, however many there are;
// without the cache every lookup of a new name reads it again.
TEST(FolderCache, NewFilesInOneFolderReadItOnce) {
  ScratchDir scratch;
  ASSERT_TRUE(platform::MakeDirectory(scratch.At("many").c_str()));
  auto scansFor = [&scratch](int first, int count) {
    uint32_t before = platform::FolderScans();
    for (int i = first; i < first + count; ++i)
      if (!SaveEntry(scratch.At("many\\file" + std::to_string(i) + ".txt"))) ADD_FAILURE() << i;
    return platform::FolderScans() - before;
  };
  EXPECT_GE(scansFor(0, 50), 50u);

  platform::FolderCacheScope listings;
  EXPECT_LE(scansFor(100, 50), 2u);
  EXPECT_EQ(scansFor(200, 400), 0u);
  EXPECT_TRUE(platform::PathExists(scratch.At("MANY\\FILE599.TXT").c_str()));
}

// What someone else does to a folder shows in its modification time, and the
// listing is read again.
TEST(FolderCache, SeesChangesMadeOutsideTheLayer) {
  ScratchDir scratch;
  const std::string folder = scratch.path() + "/d", onDisk = folder + "/OTHER.txt";
  const std::string other = scratch.At("d\\other.txt");
  ASSERT_TRUE(platform::MakeDirectory(scratch.At("d").c_str()));
  platform::FolderCacheScope listings;
  BackdateFolder(folder);
  EXPECT_FALSE(platform::PathExists(scratch.At("d\\Other.txt").c_str()));

  CreateOutsideTheLayer(onDisk);
  EXPECT_TRUE(platform::PathExists(other.c_str()));
  BackdateFolder(folder);
  EXPECT_TRUE(platform::PathExists(other.c_str()));
  ASSERT_EQ(::unlink(onDisk.c_str()), 0);
  EXPECT_FALSE(platform::PathExists(other.c_str()));
}

}  // namespace
