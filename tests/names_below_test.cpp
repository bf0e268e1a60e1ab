// Names below a folder: no link below it is followed. Windows tells a link
// (or a junction) by its attributes, looked at component by component; that
// walk is tested with attributes made up here, since Wine shows the host's
// links as ordinary files and folders. On POSIX the calls meet real links.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "platform/file_attributes.h"
#include "platform/platform.h"
#include "test_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using platform::FileName;
using platform::NameKind;

// The link bit 0x400 decides first, whether or not the folder bit 0x10 is set. Without it, 0x10
// separates a folder from a file, and other bits such as read-only do not matter.
TEST(NameAttributes, SayWhatStandsAtTheName) {
  const struct {
    uint32_t attributes;
    NameKind kind;
  } cases[] = {
      {platform::kNoAttributes, NameKind::kNone},
      {0x20, NameKind::kFile},          // archive
      {0x01 | 0x20, NameKind::kFile},   // read-only
      {0x10, NameKind::kFolder},        // directory
      {0x10 | 0x400, NameKind::kLink},  // a junction or a link to a folder
      {0x20 | 0x400, NameKind::kLink},  // a link to a file
      {0x400, NameKind::kLink},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::KindOfAttributes(c.attributes), c.kind) << std::hex << c.attributes;
}

// The attributes of a made-up tree under C:\Game, by whole path.
std::map<std::string, uint32_t>& Tree() {
  // Static, because MadeUpAttributes is handed over as a plain function and can reach the tree no
  // other way.
  static std::map<std::string, uint32_t> tree;
  return tree;
}
// Matches the whole path exactly, letter case and backslashes included. A name given with forward
// slashes or doubled separators is therefore found only if the walk has put it in order first.
uint32_t MadeUpAttributes(const char* path) {
  auto found = Tree().find(path);
  return found == Tree().end() ? platform::kNoAttributes : found->second;
}

TEST(NameAttributes, FindTheFirstLinkOnTheWay) {
  // Two entries lie beyond a link, outlink\\victim and junction\\deeper, so a walk that went on
  // past the first link would find something there and give a different answer.
  Tree() = {
      {"C:\\Game\\data", 0x10},
      {"C:\\Game\\data\\maps", 0x10},
      {"C:\\Game\\data\\maps\\a.map", 0x20},
      {"C:\\Game\\outlink", 0x10 | 0x400},
      {"C:\\Game\\outlink\\victim", 0x20},
      {"C:\\Game\\data\\junction", 0x10 | 0x400},
      {"C:\\Game\\data\\junction\\deeper", 0x10 | 0x400},
      {"C:\\Game\\readme.lnk", 0x20 | 0x400},
  };
  const struct {
    const char* below;
    const char* link;
    // True when the link is the last component of the name, false when more follows it. A trailing
    // or doubled backslash adds no component: "outlink\\" still ends at the link.
    bool atName;
  } cases[] = {
      {"data\\maps\\a.map", "", false},
      {"data\\maps\\new.map", "", false},  // missing: nothing to follow
      {"gone\\outlink\\victim", "", false},
      {"outlink\\victim", "outlink", false},
      {"outlink", "outlink", true},
      {"outlink\\", "outlink", true},
      {"data/junction/deeper/x", "data\\junction", false},
      {"data\\\\junction", "data\\junction", true},
      {"readme.lnk", "readme.lnk", true},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected value, so a call that leaves it unset is caught.
    // Where no link is found it is not compared.
    bool atName = !c.atName;
    EXPECT_EQ(platform::FirstLinkBelow(FileName::Below("C:\\Game", c.below), MadeUpAttributes, &atName), c.link)
        << c.below;
    if (*c.link) {
      EXPECT_EQ(atName, c.atName) << c.below;
    }
  }
  // The folder itself is the player's choice, link or not.
  Tree()["C:\\Linked"] = 0x10 | 0x400;
  // Only the root carries the link bit here; the walk starts below it, meets a plain folder and
  // then a missing name, and reports no link.
  Tree()["C:\\Linked\\data"] = 0x10;
  bool atName = true;
  EXPECT_EQ(platform::FirstLinkBelow(FileName::Below("C:\\Linked", "data\\x"), MadeUpAttributes, &atName), "");
}

// One backslash joins the two parts unless the root already ends in one, and an empty name leaves
// the root as it is.
TEST(NamesBelow, AWholePathIsTheRootAndTheNameJoined) {
  EXPECT_EQ(FileName::Below("C:\\Game", "data\\x").Whole(), "C:\\Game\\data\\x");
  EXPECT_EQ(FileName::Below("C:\\Game\\", "data").Whole(), "C:\\Game\\data");
  EXPECT_EQ(FileName::Below("C:\\Game", "").Whole(), "C:\\Game");
  EXPECT_EQ(FileName("C:\\Game\\data").Whole(), "C:\\Game\\data");
}

#ifndef _WIN32
using testing_support::ScratchDir;
using testing_support::WriteFile;

// The text stored in the link, not resolved. readlink adds no terminating null, so the string is
// built from the returned length; a failure, as on a name that is no link, gives an empty string.
std::string LinkTarget(const std::string& path) {
  char target[4096];
  const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
  return length < 0 ? std::string() : std::string(target, static_cast<std::size_t>(length));
}

// Permission bits only, without the file type. stat follows links, and a failure gives 0, which
// cannot pass for the 0444 expected of the victim.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The game folder with a link to a folder outside, a link to a file outside
// and a dangling one; the outside folder holds a read-only file.
class LinksBelow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir(scratch.NativeAt("game").c_str(), 0777), 0);
    // Capitalised on purpose: tests ask for "data" and "DATA" and must reach this folder.
    ASSERT_EQ(mkdir(scratch.NativeAt("game/Data").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(scratch.NativeAt("outside").c_str(), 0777), 0);
    WriteFile(scratch.At("outside\\victim"), "not the game's");
    // Read-only, so that a MakeWritable that went through a link would show in the mode.
    ASSERT_EQ(chmod(scratch.NativeAt("outside/victim").c_str(), 0444), 0);
    ASSERT_EQ(symlink(scratch.NativeAt("outside").c_str(), scratch.NativeAt("game/outlink").c_str()), 0);
    ASSERT_EQ(symlink(scratch.NativeAt("outside/victim").c_str(), scratch.NativeAt("game/filelink").c_str()), 0);
    // The target is relative and its folder does not exist, so the link points nowhere.
    ASSERT_EQ(symlink("nowhere/created", scratch.NativeAt("game/dangling").c_str()), 0);
  }
  FileName In(const std::string& below) const { return FileName::Below(scratch.At("game"), below); }
  // Both the mode and the contents are compared, since a followed link could change either one
  // alone.
  bool VictimAsItWas() const {
    return ModeOf(scratch.NativeAt("outside/victim")) == 0444 &&
           testing_support::ReadFile(scratch.At("outside\\victim")) == "not the game's";
  }

  ScratchDir scratch;
};

TEST_F(LinksBelow, ALinkOnTheWayIsNeverFollowed) {
  std::string link;
  EXPECT_EQ(platform::KindOf(In("outlink\\victim"), &link), NameKind::kLink);
  EXPECT_EQ(link, "outlink");
  EXPECT_EQ(platform::KindOf(In("OUTLINK\\victim"), &link), NameKind::kLink) << "letter case ignored";
  // The same file can be reached by its whole path, which shows that the refusals below come from
  // the link and not from a missing file.
  EXPECT_TRUE(platform::PathExists(scratch.At("game\\outlink\\victim"))) << "a whole path is followed";
  EXPECT_FALSE(platform::PathExists(In("outlink\\victim")));
  EXPECT_FALSE(platform::IsDirectory(In("outlink")));
  // Cleared first, so that ELOOP must come from this call.
  errno = 0;
  EXPECT_FALSE(platform::MakeWritable(In("outlink\\victim")));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_FALSE(platform::RemoveFile(In("outlink\\victim")));
  // The destination is a free name in a real folder, so the source is what gets refused.
  EXPECT_FALSE(platform::RenameNoReplace(In("outlink\\victim"), In("Data\\victim")));
  EXPECT_FALSE(platform::MakeDirectory(In("outlink\\new")));
  EXPECT_EQ(platform::OpenFile(In("outlink\\victim"), "rb"), nullptr);
  EXPECT_EQ(platform::OpenFile(In("outlink\\new"), "wb"), nullptr);
  platform::DirEntry entry;
  EXPECT_EQ(platform::FindFirstEntry(In("outlink"), &entry), nullptr);
  EXPECT_FALSE(platform::SyncFolder(In("outlink")));
  EXPECT_TRUE(VictimAsItWas());
  // Neither MakeDirectory nor the "wb" open above may have created it on the far side of the link.
  EXPECT_NE(access(scratch.NativeAt("outside/new").c_str(), F_OK), 0);
}

// At the last component the link counts as an entry of its own: it exists, and it can be renamed
// or removed, but it is not opened and its mode is not changed.
TEST_F(LinksBelow, ALinkAtTheNameIsTheLinkItself) {
  EXPECT_EQ(platform::KindOf(In("filelink")), NameKind::kLink);
  EXPECT_EQ(platform::KindOf(In("dangling")), NameKind::kLink);
  EXPECT_TRUE(platform::PathExists(In("dangling"))) << "taken, though it points nowhere";
  EXPECT_FALSE(platform::MakeWritable(In("filelink")));
  EXPECT_EQ(platform::OpenFile(In("filelink"), "rb"), nullptr);
  EXPECT_EQ(platform::OpenFile(In("dangling"), "wb"), nullptr);
  EXPECT_EQ(platform::OpenFile(In("dangling"), "ab"), nullptr);
  EXPECT_EQ(platform::CreateNewFile(In("dangling"), "wb"), nullptr);
  EXPECT_NE(access(scratch.NativeAt("game/nowhere").c_str(), F_OK), 0) << "written through the dangling link";
  // A rename moves the link, which still points where it did.
  ASSERT_TRUE(platform::RenameNoReplace(In("dangling"), In("Data\\moved")));
  // The stored text is unchanged, although a relative target is now read from Data instead of the
  // game folder.
  EXPECT_EQ(LinkTarget(scratch.NativeAt("game/Data/moved")), "nowhere/created");
  ASSERT_TRUE(platform::RenameNoReplace(In("outlink"), In("DATA\\folderlink")));
  EXPECT_EQ(LinkTarget(scratch.NativeAt("game/Data/folderlink")), scratch.NativeAt("outside"));
  // Removes the link alone; the victim behind it must survive.
  ASSERT_TRUE(platform::RemoveFile(In("filelink")));
  EXPECT_TRUE(VictimAsItWas());
  // In a listing a link is no folder.
  platform::DirEntry entry;
  platform::DirSearch* search = platform::FindFirstEntry(In("data"), &entry);
  ASSERT_NE(search, nullptr);
  std::map<std::string, std::pair<bool, bool>> seen;
  // FindFirstEntry has already filled the entry, so it is recorded before the next one is asked
  // for; a plain while loop would lose the first. The pair is link, then folder.
  do seen[entry.name] = {entry.isLink, entry.isDirectory};
  while (platform::FindNextEntry(search, &entry));
  platform::FindClose(search);
  EXPECT_EQ(seen["folderlink"], std::make_pair(true, false));
  EXPECT_EQ(seen["moved"], std::make_pair(true, false));
  EXPECT_EQ(seen["."], std::make_pair(false, true));
}

TEST_F(LinksBelow, TheFolderItselfMayBeALink) {
  ASSERT_EQ(symlink(scratch.NativeAt("game").c_str(), scratch.NativeAt("gamelink").c_str()), 0);
  // The root is followed through its link, and "data" below it must still find Data, so the file
  // lands in game/Data.
  const FileName file = FileName::Below(scratch.At("gamelink"), "data\\new.txt");
  std::FILE* out = platform::OpenFile(file, "wb");
  ASSERT_NE(out, nullptr);
  std::fclose(out);
  EXPECT_EQ(platform::KindOf(file), NameKind::kFile);
  EXPECT_EQ(access(scratch.NativeAt("game/Data/new.txt").c_str(), F_OK), 0) << "under the name on disk";
  // An empty name below means the root itself, which counts as a folder even when reached through
  // a link.
  EXPECT_TRUE(platform::SyncFolder(FileName::Below(scratch.At("gamelink"), "")));
  EXPECT_EQ(platform::KindOf(FileName::Below(scratch.At("gamelink"), "")), NameKind::kFolder);
}

// Resolved as written, both names would lead to the victim, which exists. They fail because ".."
// is refused with EINVAL, even where the path first goes down into Data.
TEST_F(LinksBelow, NoWayOutThroughDots) {
  errno = 0;
  EXPECT_FALSE(platform::PathExists(In("Data\\..\\..\\outside\\victim")));
  EXPECT_EQ(platform::OpenFile(In("..\\outside\\victim"), "rb"), nullptr);
  EXPECT_EQ(errno, EINVAL);
}
#endif

}  // namespace
