/*
 * Runs FileList over real folders and checks which paths it keeps, in which form and in what
 * order. Each test builds its tree in a ScratchDir of its own, lets CollectFiles walk it, then
 * reads the results back by index through Files. Results are sorted before comparison with a
 * written-out list, so those checks do not depend on the order in which a folder lists its files.
 */
#include "files/file_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

using namespace testing_support;

namespace {

std::vector<std::string> Files(const FileList& list) {
  std::vector<std::string> paths;
  // The bound matters: GetFile gives null at the count itself, and a std::string must not be built
  // from null.
  for (uint32_t i = 0; i < list.GetFileCount(); ++i) paths.push_back(list.GetFile(i));
  return paths;
}

// Takes its argument by value, so the caller's list keeps the order it was collected in.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

bool NotBak(const char* path) {
  std::size_t n = std::strlen(path);
  // The length test comes first, because for a path shorter than four characters path + n - 4
  // would point before its start. For "c.bak", n is 5 and the comparison starts at index 1. It is
  // case-sensitive, so "c.BAK" would be kept.
  return !(n >= 4 && std::strcmp(path + n - 4, ".bak") == 0);
}

// data\bindata\ with files, a sub-folder, a folder of rejected files and an
// empty folder.
void MakeTree(const ScratchDir& scratch) {
  MakeDir(scratch.At("data"));
  MakeDir(scratch.At("data\\bindata"));
  MakeDir(scratch.At("data\\bindata\\sub"));
  MakeDir(scratch.At("data\\bindata\\sub\\empty"));
  MakeDir(scratch.At("data\\bindata\\rejected"));
  WriteFile(scratch.At("data\\bindata\\a.msh"), "a");
  WriteFile(scratch.At("data\\bindata\\sub\\b.msh"), "b");
  WriteFile(scratch.At("data\\bindata\\rejected\\c.bak"), "c");
}

TEST(FileList, CollectsTheSameWithOrWithoutTrailingSeparator) {
  ScratchDir scratch;
  MakeTree(scratch);
  FileList with, without;
  with.CollectFiles(scratch.At("data\\bindata\\").c_str(), NotBak, true);
  without.CollectFiles(scratch.At("data\\bindata").c_str(), NotBak, true);
  std::vector<std::string> expected = {scratch.At("data\\bindata\\a.msh"), scratch.At("data\\bindata\\sub\\b.msh")};
  EXPECT_EQ(Sorted(Files(with)), expected);
  // Unsorted on both sides: the trailing separator must not change the order either.
  EXPECT_EQ(Files(with), Files(without));
  EXPECT_EQ(with.GetFile(with.GetFileCount()), nullptr);

  // Only the truly empty folder is recorded, stored whole.
  ASSERT_EQ(with.GetEmptyFolderCount(), 1u);
  EXPECT_STREQ(with.GetEmptyFolder(0), scratch.At("data\\bindata\\sub\\empty").c_str());
}

TEST(FileList, StoresPathsRelativeToTheRootOnRequest) {
  ScratchDir scratch;
  MakeTree(scratch);
  FileList list;
  // With a null filter c.bak is collected too, and the relative paths start without a separator.
  list.CollectFiles(scratch.At("data\\bindata\\").c_str(), nullptr, false);
  EXPECT_EQ(Sorted(Files(list)), (std::vector<std::string>{"a.msh", "rejected\\c.bak", "sub\\b.msh"}));
}

TEST(FileList, MissingRootIsOneEmptyFolderAndDepthFirstOrderHolds) {
  ScratchDir scratch;
  FileList missing;
  missing.CollectFiles(scratch.At("nowhere\\").c_str(), nullptr, true);
  EXPECT_EQ(missing.GetFileCount(), 0u);
  ASSERT_EQ(missing.GetEmptyFolderCount(), 1u);
  EXPECT_STREQ(missing.GetEmptyFolder(0), scratch.At("nowhere").c_str());

  // Files of a sub-folder come where the sub-folder was met: contiguous.
  MakeDir(scratch.At("r"));
  MakeDir(scratch.At("r\\s"));
  for (const char* f : {"r\\1", "r\\2", "r\\s\\x", "r\\s\\y"}) WriteFile(scratch.At(f), "z");
  FileList list;
  list.CollectFiles(scratch.At("r").c_str(), nullptr, true);
  std::vector<std::string> files = Files(list);
  ASSERT_EQ(files.size(), 4u);
  auto first = std::find(files.begin(), files.end(), scratch.At("r\\s\\x"));
  auto second = std::find(files.begin(), files.end(), scratch.At("r\\s\\y"));
  // Either file may come first, so only the distance counts: positions 1 and 2 give 1, while 0 and
  // 2 would mean another file stands between them.
  EXPECT_EQ(std::abs(static_cast<int>(first - second)), 1);
}

TEST(FileList, GrowsPastItsReservation) {
  // Room for one file at first: the list grows six times on the way to 40.
  ScratchDir scratch;
  MakeDir(scratch.At("many"));
  for (int i = 0; i < 40; ++i) WriteFile(scratch.At("many\\f" + std::to_string(i)), "");
  FileList list(1);
  list.CollectFiles(scratch.At("many").c_str(), nullptr, false);
  EXPECT_EQ(list.GetFileCount(), 40u);
  std::vector<std::string> files = Files(list);
  // The set drops duplicates, so a path repeated or overwritten while growing would leave fewer
  // than 40, though the count above still matched.
  std::set<std::string> unique(files.begin(), files.end());
  EXPECT_EQ(unique.size(), 40u);
}

}  // namespace
