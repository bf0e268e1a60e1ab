// The rule for names Windows cannot hold, part by part, and the case twins
// of a list of names.
#include "files/windows_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WindowsNameFault, NamesEachPartWindowsCannotHold) {
  struct Case {
    const char* name;
    const char* words;  // in the fault; null: the name is one Windows keeps
  } cases[] = {
      {"CON", "device"},
      {"con", "device"},
      {"nUl", "device"},
      {"aux.txt", "device"},
      {"AUX.tar.gz", "device"},
      {"PRN", "device"},
      {"COM1.dat", "device"},
      {"com9", "device"},
      {"LPT1", "device"},
      {"lpt9.txt", "device"},
      {"conin$", "device"},
      {"CONOUT$.log", "device"},
      {"data\\con\\x.txt", "device"},
      {"data/aux", "device"},
      {"a?b", "character"},
      {"a*b", "character"},
      {"a<b", "character"},
      {"a>b", "character"},
      {"a|b", "character"},
      {"a\"b", "character"},
      {"a:b", "character"},
      {"a\x01z", "character"},
      {"a\x1f", "character"},
      {"dir\\line\nbreak", "character"},
      {"notes.", "dot"},
      {"dir.\\x", "dot"},
      {"notes ", "space"},
      {"dir \\x", "space"},
      // Close, but names Windows keeps.
      {"CONSOLE", nullptr},
      {"com10", nullptr},
      {"COM0", nullptr},
      {"lpt", nullptr},
      {"nul_file", nullptr},
      {"auxiliary\\x.txt", nullptr},
      {"xcon", nullptr},
      {".hidden", nullptr},
      {"a.b\\c", nullptr},
      {"file.x y", nullptr},
      {" leading space", nullptr},
      {"data\\Readme.txt", nullptr},
      {"caf\xe9.txt", nullptr},  // a byte past ASCII is a character of the code page
  };
  for (const Case& c : cases) {
    const char* fault = WindowsNameFault(c.name);
    if (!c.words) {
      EXPECT_EQ(fault, nullptr) << c.name << ": " << fault;
      continue;
    }
    ASSERT_NE(fault, nullptr) << c.name;
    EXPECT_NE(std::string(fault).find(c.words), std::string::npos) << c.name << ": " << fault;
  }
}

TEST(CaseTwins, FindsNamesThatDifferOnlyInLetterCase) {
  struct Item {
    const char* name;
    bool folder;
    const char* earlier;  // the clash told; null: none
  };
  struct Case {
    const char* what;
    std::vector<Item> items;
  } cases[] = {
      {"two files", {{"data\\Readme.txt", false, nullptr}, {"DATA\\readme.TXT", false, "data\\Readme.txt"}}},
      {"the same file twice", {{"a.txt", false, nullptr}, {"a.txt", false, "a.txt"}}},
      {"either slash", {{"data/x.txt", false, nullptr}, {"Data\\X.txt", false, "data/x.txt"}}},
      {"a doubled separator", {{"data\\x", false, nullptr}, {"data\\\\X", false, "data\\x"}}},
      {"a file, then a folder of its name", {{"maps", false, nullptr}, {"Maps\\x.map", false, "maps"}}},
      {"a folder, then a file of its name", {{"Maps\\x.map", false, nullptr}, {"maps", false, "Maps"}}},
      {"a folder entry, then a file", {{"Maps", true, nullptr}, {"MAPS", false, "Maps"}}},
      {"folders are one folder",
       {{"Data", true, nullptr}, {"data", true, nullptr}, {"DATA\\a", false, nullptr}, {"data\\b", false, nullptr}}},
      {"different names", {{"a.txt", false, nullptr}, {"a.txt.bak", false, nullptr}, {"b\\a.txt", false, nullptr}}},
      {"non-ASCII bytes keep their case", {{"\xc9t\xe9", false, nullptr}, {"\xe9t\xe9", false, nullptr}}},
  };
  for (const Case& c : cases) {
    CaseTwins twins;
    for (const Item& item : c.items) {
      const std::string* earlier = twins.Note(item.name, item.folder);
      if (!item.earlier) {
        EXPECT_EQ(earlier, nullptr) << c.what << ": " << item.name << " clashed with " << *earlier;
        continue;
      }
      ASSERT_NE(earlier, nullptr) << c.what << ": " << item.name;
      EXPECT_EQ(*earlier, item.earlier) << c.what;
    }
  }
}

}  // namespace
