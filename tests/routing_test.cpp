/*
 * Checks the steps that lead from an archive entry's header to its route. FormEntryName builds the
 * name and reports whether it is whole; ClassifyEntry takes such a flag with the name and length
 * and picks the route, which RouteTally counts. The routing table and the two path checks are also
 * tested alone, so a wrong route can be traced to its rule. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "payload/entry_routing.h"

namespace {

struct RouteCase {
  const char* name;
  int32_t length;
  EntryRoute route;
};

TEST(RouteEntry, FollowsTheRoutingTable) {
  // Close rows differ in one point: a .thm goes to disk under Missions but into the pack under
  // Maps, and a .bmp of one byte goes to disk where one of two bytes is packed. Lengths of 0 and
  // -1 are both dropped.
  const RouteCase cases[] = {
      {"addon\\Missions\\Multi\\map1.inf", 10, EntryRoute::kDisk},
      {"ADDON\\MISSIONS\\MULTI\\MAP1.INF", 10, EntryRoute::kDisk},
      {"addon\\weapons\\gun.inf", 10, EntryRoute::kPack},
      {"addon\\missions\\m1.thm", 10, EntryRoute::kDisk},
      {"addon\\Maps\\m1.thm", 10, EntryRoute::kPack},
      {"addon\\config\\localize.odf", 10, EntryRoute::kDisk},
      {"addon\\config\\GamePrefs.ini", 10, EntryRoute::kDisk},
      {"addon\\config\\GamePrefs.ini.~1.58.~", 10, EntryRoute::kDisk},
      {"myaddon\\file.txt", 10, EntryRoute::kPack},
      {"Data\\Missions\\x.dll", 10, EntryRoute::kDisk},
      {"addon\\textures\\one.bmp", 1, EntryRoute::kDisk},
      {"addon\\textures\\two.bmp", 2, EntryRoute::kPack},
      {"addon\\config\\vssver.scc", 10, EntryRoute::kDrop},
      {"data\\vssver.scc", 10, EntryRoute::kDrop},
      {"addon\\config\\NOTES.SCC", 10, EntryRoute::kPack},
      {".scc", 10, EntryRoute::kDisk},
      {"addon\\empty.txt", 0, EntryRoute::kDrop},
      {"addon\\folder", -1, EntryRoute::kDrop},
      {"thold.exe", 5000, EntryRoute::kDisk},
  };
  for (const RouteCase& c : cases) EXPECT_EQ(RouteEntry(c.name, c.length), c.route) << c.name;
}

TEST(PathContains, IgnoresCaseAndNeverReadsPastTheText) {
  EXPECT_TRUE(PathContains("Addon\\X", "addon\\"));
  EXPECT_TRUE(PathContains("abc", "abc"));
  EXPECT_TRUE(PathContains("xabc", "ABC"));
  EXPECT_FALSE(PathContains("ab", "abc"));
  // The text matches all but the pattern's last character, so a scan that ignored the text's
  // length would run past its end.
  EXPECT_FALSE(PathContains("addon", "addon\\"));
  EXPECT_TRUE(PathContains("anything", ""));
}

TEST(IsSafeRelativePath, RefusesNamesThatLeaveTheFolder) {
  const char* unsafe[] = {"",
                          "\\windows\\win.ini",
                          "/etc/passwd",
                          "C:\\boot.ini",
                          "c:relative.txt",
                          "..\\up.txt",
                          "addon\\..\\..\\x",
                          "addon/../x",
                          "a\\..",
                          "..",
                          "addon\\x:stream",
                          ".",
                          ".\\x",
                          "a\\.\\b",
                          "a/."};
  for (const char* name : unsafe) EXPECT_FALSE(IsSafeRelativePath(name)) << name;
  // The length of 3 is given by hand, because a view built from the plain literal would end at the
  // zero byte and test just "a".
  EXPECT_FALSE(IsSafeRelativePath(std::string_view("a\0b", 3))) << "a zero byte inside the name";
  // Dots are refused as a whole part, "." or "..", but allowed within a longer one such as "..x"
  // or "...".
  const char* safe[] = {"addon\\x.txt", "..x\\y", "x..\\y", "a\\...\\b", ".scc", "data\\.hidden"};
  for (const char* name : safe) EXPECT_TRUE(IsSafeRelativePath(name)) << name;
}

TEST(ClassifyEntry, RefusesCutAndUnsafeNamesAndRoutesTheRest) {
  struct Case {
    const char* name;
    bool whole;
    int32_t length;
    EntryRoute route;
    const char* word;
  } cases[] = {
      {"addon\\weapons\\gun.inf", true, 10, EntryRoute::kPack, "pack"},
      {"thold.exe", true, 10, EntryRoute::kDisk, "disk"},
      {"addon\\empty.txt", true, 0, EntryRoute::kDrop, "drop"},
      {"..\\up.txt", true, 10, EntryRoute::kUnsafe, "unsafe"},
      {"addon\\cut", false, 10, EntryRoute::kUnsafe, "unsafe"},
      {"..\\empty.txt", true, 0, EntryRoute::kUnsafe, "unsafe"},  // unsafe before dropped
      {"addon\\maps\\aux.map", true, 10, EntryRoute::kUnsafe, "unsafe"},
      {"data\\CON", true, 0, EntryRoute::kUnsafe, "unsafe"},
  };
  RouteTally tally;
  for (const Case& c : cases) {
    EntryRoute route = ClassifyEntry(c.name, c.whole, c.length);
    EXPECT_EQ(route, c.route) << c.name;
    EXPECT_STREQ(RouteName(route), c.word) << c.name;
    tally.Add(route);
  }
  EXPECT_EQ(tally.Total(), 8u);
  EXPECT_EQ(tally.Of(EntryRoute::kUnsafe), 5u);
  EXPECT_EQ(tally.Of(EntryRoute::kPack), 1u);
}

TEST(FormEntryName, CopiesTheNameAndCutsOverlongOnesSafely) {
  AceHeader header = {};
  // Copies 16 bytes without a terminator, 11 of the name and 5 that follow it, so nameLength has
  // to end the name.
  std::memcpy(header.rest, "addon\\a.txtEXTRA", 16);
  header.restLength = 16;
  header.nameLength = 11;
  char name[kAceNameMax + 1];
  EXPECT_TRUE(FormEntryName(name, header));
  EXPECT_STREQ(name, "addon\\a.txt");

  // A record whose name length passes the buffer (the reader cuts such a
  // length before it gets here): cut to 511 characters and reported.
  std::memset(header.rest, 'n', 600);
  header.restLength = 600;
  header.nameLength = 600;
  EXPECT_FALSE(FormEntryName(name, header));
  EXPECT_EQ(std::strlen(name), kAceNameMax);

  // A name length beyond the bytes the header kept.
  header.restLength = 20;
  // More 'n' bytes from the memset follow the twentieth, so a copy that trusted nameLength would
  // give 40 characters instead of 20.
  header.nameLength = 40;
  EXPECT_FALSE(FormEntryName(name, header));
  EXPECT_EQ(std::strlen(name), 20u);
}

}  // namespace
