// The chooser's folder model over real folders in a scratch directory.
#include "ui/dir_nodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

using testing_support::MakeDir;
using testing_support::ScratchDir;
using testing_support::WriteFile;

namespace {

// Follows firstChild and then next, so the names come out in list order and a comparison checks
// the sorting as well as the content.
std::vector<std::string> ChildNames(const DirNode* node) {
  std::vector<std::string> names;
  for (const DirNode* child = node->firstChild; child; child = child->next) names.push_back(child->name);
  return names;
}

TEST(DirNodes, PathsJoinParentsWithBackslashes) {
  DirNode* drive = NewDirNode("D:", 2, nullptr);
  DirNode* games = NewDirNode("Games", 5, drive);
  DirNode* th2 = NewDirNode("TH2", 3, games);
  // The parent given to NewDirNode is the link GetDirNodePath climbs; the links downwards are set
  // by hand here.
  games->firstChild = th2;
  drive->firstChild = games;
  char path[platform::kPathSize];
  ASSERT_TRUE(GetDirNodePath(drive, path));
  EXPECT_STREQ(path, "D:");
  ASSERT_TRUE(GetDirNodePath(th2, path));
  EXPECT_STREQ(path, "D:\\Games\\TH2");

  // A path that would pass 259 characters is refused, not overrun.
  std::string longName(200, 'x');
  DirNode* deep = NewDirNode(longName.c_str(), longName.size(), th2);
  DirNode* deeper = NewDirNode(longName.c_str(), longName.size(), deep);
  th2->firstChild = deep;
  deep->firstChild = deeper;
  // D:\Games\TH2 has 12 characters; a backslash and 200 more make 213, which fits. The next level
  // would need 414 and is refused.
  EXPECT_TRUE(GetDirNodePath(deep, path));
  EXPECT_FALSE(GetDirNodePath(deeper, path));
  EXPECT_EQ(ListSubfolders(deeper), 0);
  // The node counts as listed even though its path could not be built and nothing was added.
  EXPECT_EQ(deeper->state, 1);
  FreeDirNodes(drive);
}

TEST(DirNodes, ListingSortsByByteUpperCasesAndSkipsFiles) {
  ScratchDir scratch;
  for (const char* name : {"Mp3", "MSOffice", "alpha", "Zeta", "_tools", "Alp"}) MakeDir(scratch.At(name));
  WriteFile(scratch.At("file.txt"), "not a folder");
  DirNode* root = NewDirNode(scratch.path().c_str(), scratch.path().size(), nullptr);

  EXPECT_EQ(ListSubfolders(root), 6);
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"Alp", "Alpha", "MSOffice", "Mp3", "Zeta", "_tools"}));
  EXPECT_EQ(root->state, 1);
  for (const DirNode* child = root->firstChild; child; child = child->next) EXPECT_EQ(child->parent, root);
  FreeDirNodes(root);
}

TEST(DirNodes, ANameAlreadyInTheChainIsNotAddedTwice) {
  ScratchDir scratch;
  for (const char* name : {"games", "Apps", "Tools"}) MakeDir(scratch.At(name));
  DirNode* root = NewDirNode(scratch.path().c_str(), scratch.path().size(), nullptr);
  // The chain of the initial path, written in lower case by the user.
  DirNode* chain = NewDirNode("games", 5, root);
  root->firstChild = chain;

  EXPECT_EQ(ListSubfolders(root), 2);
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"Apps", "Tools", "games"}));
  EXPECT_EQ(ListSubfolders(root), 0) << "a second listing finds everything present";
  EXPECT_EQ(ChildNames(root).size(), 3u);
  FreeDirNodes(root);
}

TEST(DirNodes, AFolderThatCannotBeListedYieldsNothing) {
  ScratchDir scratch;
  std::string missing = scratch.path() + "\\missing";
  DirNode* root = NewDirNode(missing.c_str(), missing.size(), nullptr);
  EXPECT_EQ(ListSubfolders(root), 0);
  EXPECT_EQ(root->firstChild, nullptr);
  FreeDirNodes(root);
}

// Builds each string from pointer and length, since a component in the middle of a path is
// followed by a backslash, not by a terminator.
void Collect(const char* component, std::size_t length, void* context) {
  static_cast<std::vector<std::string>*>(context)->emplace_back(component, length);
}

TEST(DirNodes, ChainComponentsStopAtTheFirstEmptyOne) {
  // The drive is never a component. A trailing backslash adds none, and in C:\a\\b the empty part
  // after "a" ends the walk, so "b" is not reported.
  struct {
    const char* path;
    std::vector<std::string> components;
  } const cases[] = {
      {"d:\\games\\th2\\", {"games", "th2"}},
      {"C:\\Program Files\\Tarnhold II", {"Program Files", "Tarnhold II"}},
      {"C:\\a\\\\b", {"a"}},
      {"C:\\", {}},
      {"C:", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> found;
    EXPECT_EQ(ForEachChainComponent(c.path, Collect, &found), static_cast<int>(c.components.size())) << c.path;
    EXPECT_EQ(found, c.components) << c.path;
  }
}

}  // namespace
