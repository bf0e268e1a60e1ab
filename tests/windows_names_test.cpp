// The rule for names Windows cannot hold, part by part, and the case twins
// of a list of names.
#include "files/windows_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The table runs from device names through forbidden characters, a dot or space at the end of a
// part and unassigned bytes to names that are fine. Each part between slashes is judged by itself:
// data\con\x.txt fails for its middle part. A device name counts up to the first dot, so
// AUX.tar.gz fails too, while com10 and COM0 are ordinary names.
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
      // The bytes Windows-1252 leaves without a character, anywhere in a name.
      {"x\x81.txt", "no character"},
      {"data\\\x8d", "no character"},
      {"\x8f", "no character"},
      {"a\x90"
       "b",
       "no character"},
      {"\x9d\\x", "no character"},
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
      {"\x80\x8e\x9f\xa0\xff", nullptr},
  };
  for (const Case& c : cases) {
    const char* fault = WindowsNameFault(c.name);
    if (!c.words) {
      // The message is only built when the check fails, and then fault is not null and can be
      // printed.
      EXPECT_EQ(fault, nullptr) << c.name << ": " << fault;
      continue;
    }
    // An ASSERT, because the string built from fault below must not be given a null pointer.
    ASSERT_NE(fault, nullptr) << c.name;
    // Only the key word is looked for, so the rest of the fault's wording is free to change.
    EXPECT_NE(std::string(fault).find(c.words), std::string::npos) << c.name << ": " << fault;
  }
}

// Note remembers each name and returns the earlier one it clashes with, or null. The folders
// leading to a name are remembered too: after Maps\x.map, a file called maps clashes with Maps.
// Two folders that differ only in case count as one folder and do not clash.
TEST(CaseTwins, FindsNamesThatDifferOnlyInLetterCase) {
  struct Item {
    const char* name;
    // Tells whether the name itself is a folder; the parts before its last separator are folders
    // in either case.
    bool folder;
    // In the spelling first noted, slashes included: Data\X.txt is answered with data/x.txt.
    const char* earlier;  // the clash told; null: none
  };
  // Accented capitals lie 0x20 below their small letters, as 0xC9 and 0xE9 do, but no single
  // distance fits all. 0x8A pairs with 0x9A, and 0x9F with 0xFF. The signs 0xD7 and 0xF7 are also
  // 0x20 apart and yet must stay different, as must 0xDF and the two letters ss.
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
      // Windows-1252's letters fold as Windows folds them: accented capitals
      // (not the multiplication sign), and the four of 0x8A-0x9F.
      {"accented capitals", {{"\xc9t\xe9", false, nullptr}, {"\xe9T\xc9", false, "\xc9t\xe9"}}},
      {"the last capital", {{"\xde.txt", false, nullptr}, {"\xfe.txt", false, "\xde.txt"}}},
      {"S, OE, Z with caron and Y with diaeresis",
       {{"\x8a\x8c\x8e\x9f", false, nullptr}, {"\x9a\x9c\x9e\xff", false, "\x8a\x8c\x8e\x9f"}}},
      {"an accented folder", {{"\xc4rger\\a", false, nullptr}, {"\xe4rger", false, "\xc4rger"}}},
      {"signs and letters without a pair",
       {{"\xd7", false, nullptr},
        {"\xf7", false, nullptr},
        {"\xdf", false, nullptr},
        {"ss", false, nullptr},
        {"\xb5", false, nullptr},
        {"\x83", false, nullptr},
        {"f", false, nullptr}}},
  };
  for (const Case& c : cases) {
    // A new one for each case, since names from an earlier case would otherwise clash. Within a
    // case the order of the items counts, as the earlier name is the one returned.
    CaseTwins twins;
    for (const Item& item : c.items) {
      const std::string* earlier = twins.Note(item.name, item.folder);
      if (!item.earlier) {
        // As above, earlier is only dereferenced for the message of a failed check, when it is not
        // null.
        EXPECT_EQ(earlier, nullptr) << c.what << ": " << item.name << " clashed with " << *earlier;
        continue;
      }
      ASSERT_NE(earlier, nullptr) << c.what << ": " << item.name;
      EXPECT_EQ(*earlier, item.earlier) << c.what;
    }
  }
}

}  // namespace
