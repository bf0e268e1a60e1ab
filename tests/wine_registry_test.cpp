// The registry of the Wine prefix on POSIX, and detection through it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/detect.h"
#include "engine/game_folder.h"
#include "platform/platform.h"
#include "platform/posix_paths.h"
#include "platform/posix_registry.h"
#include "platform/wine_reg_text.h"
#include "test_support.h"

using namespace testing_support;

namespace {

// Four backslashes here are two in the file, which stand for one in the key or value. The
// "#arch=win32" line makes this a 32-bit prefix, whose keys are looked up without Wow6432Node. The
// dword entry is there to be refused as a string and to survive rewriting.
const char kSystemReg[] =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\Machine\n"
    "\n"
    "#arch=win32\n"
    "\n"
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\UnInstall\\\\THII] 1700000000\n"
    "#time=1d9a\n"
    "\"DisplayName\"=\"Tarnhold II\"\n"
    "\"UninstallString\"=\"C:\\\\Windows\\\\IsUninst.exe -f\\\"C:\\\\Games\\\\TH2\\\\Uninst.isu\\\"\"\n"
    "\n"
    "[Software\\\\Veldrane\\\\Tarnhold II] 1700000000\n"
    "\"Install121Dir\"=\"C:\\\\Program Files\\\\Tarnhold II\"\n"
    "\"Other\"=dword:00000001\n";

class WinePrefix : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix = scratch.path() + "/prefix";
    std::filesystem::create_directories(prefix + "/drive_c/Program Files/Tarnhold II");
    WriteFile(prefix + "/system.reg", kSystemReg);
    setenv("WINEPREFIX", prefix.c_str(), 1);
  }
  void TearDown() override { unsetenv("WINEPREFIX"); }
  ScratchDir scratch;
  std::string prefix;
};

TEST_F(WinePrefix, ReadsStringValuesWithTheirEscapes) {
  // One byte more than the 275 offered to the call, so the last zero stays behind as a terminator.
  char value[276] = {};
  ASSERT_TRUE(platform::RegistryReadString(kGameRegistryKey, kFolderValue, value, 275));
  EXPECT_STREQ(value, "C:\\Program Files\\Tarnhold II");
  ASSERT_TRUE(platform::RegistryReadString(kUninstallKey, kUninstallValue, value, 275));
  EXPECT_STREQ(value, "C:\\Windows\\IsUninst.exe -f\"C:\\Games\\TH2\\Uninst.isu\"");
  EXPECT_FALSE(platform::RegistryReadString(kGameRegistryKey, "Other", value, 275));  // not a string
  EXPECT_FALSE(platform::RegistryReadString("Software\\Nobody", kFolderValue, value, 275));
}

TEST_F(WinePrefix, DetectsTheGameThroughTheRegistryAndTheDriveMapping) {
  WriteFile(prefix + "/drive_c/Program Files/Tarnhold II/thold.exe", "exe");
  WriteFile(prefix + "/drive_c/Program Files/Tarnhold II/data.pak", "pak");
  char folder[platform::kPathSize] = {};
  DetectGameFolder(folder);
  EXPECT_STREQ(folder, "C:\\Program Files\\Tarnhold II\\");
}

TEST_F(WinePrefix, WritesAValueInPlaceOrAddsItsKey) {
  // Holds backslashes and quotes, both of which need escaping in the file, so it comes back equal
  // only if writing and reading agree.
  const std::string folder = "C:\\Games\\New \"TH2\"";
  // The size includes the terminating zero, as in the Windows registry calls: "x" is passed as 2
  // below.
  ASSERT_TRUE(platform::RegistryWriteString(kGameRegistryKey, kFolderValue, folder.c_str(),
                                            static_cast<uint32_t>(folder.size() + 1)));
  char value[276] = {};
  ASSERT_TRUE(platform::RegistryReadString(kGameRegistryKey, kFolderValue, value, 275));
  EXPECT_EQ(std::string(value), folder);
  std::string file = ReadFile(prefix + "/system.reg");
  // A write rewrites one value and must keep its neighbour in the same key as well as the values
  // of other keys.
  EXPECT_NE(file.find("\"Other\"=dword:00000001"), std::string::npos);
  EXPECT_NE(file.find("\"DisplayName\"=\"Tarnhold II\""), std::string::npos);

  ASSERT_TRUE(platform::RegistryWriteString("Software\\Fresh Key", "Name", "x", 2));
  ASSERT_TRUE(platform::RegistryReadString("Software\\Fresh Key", "Name", value, 275));
  EXPECT_STREQ(value, "x");
}

TEST_F(WinePrefix, DeletingAKeysLastValueRemovesTheKeyAndNothingElse) {
  const std::string file = prefix + "/system.reg";
  // A key made for the value goes with it: the file is as it was.
  ASSERT_TRUE(platform::RegistryWriteString("Software\\Fresh Key", "Name", "x", 2));
  ASSERT_TRUE(platform::RegistryDeleteValue("Software\\Fresh Key", "Name"));
  EXPECT_EQ(ReadFile(file), kSystemReg);
  // A key that holds another value stays with it.
  ASSERT_TRUE(platform::RegistryDeleteValue(kGameRegistryKey, kFolderValue));
  std::string expected = kSystemReg;
  expected.erase(expected.find("\"Install121Dir\""),
                 std::strlen("\"Install121Dir\"=\"C:\\\\Program Files\\\\Tarnhold II\"\n"));
  EXPECT_EQ(ReadFile(file), expected);
  // A key between others, with its time stamp: one blank line stays between
  // its neighbours.
  ASSERT_TRUE(platform::RegistryDeleteValue(kUninstallKey, "DisplayName"));
  ASSERT_TRUE(platform::RegistryDeleteValue(kUninstallKey, kUninstallValue));
  EXPECT_EQ(ReadFile(file),
            "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n"
            "[Software\\\\Veldrane\\\\Tarnhold II] 1700000000\n\"Other\"=dword:00000001\n");
}

TEST_F(WinePrefix, A64BitPrefixKeepsThe32BitProgramsKeysApart) {
  // With "#arch=win64" the keys of 32-bit programs live below Software\Wow6432Node, while callers
  // still pass the plain key name.
  WriteFile(prefix + "/system.reg",
            "WINE REGISTRY Version 2\n#arch=win64\n\n[Software\\\\Wow6432Node\\\\Veldrane\\\\Tarnhold II] 1\n"
            "\"Install121Dir\"=\"D:\\\\TH2\"\n");
  char value[276] = {};
  ASSERT_TRUE(platform::RegistryReadString(kGameRegistryKey, kFolderValue, value, 275));
  EXPECT_STREQ(value, "D:\\TH2");
  ASSERT_TRUE(platform::RegistryWriteString(kGameRegistryKey, kFolderValue, "E:\\TH2", 7));
  EXPECT_NE(ReadFile(prefix + "/system.reg").find("\"Install121Dir\"=\"E:\\\\TH2\""), std::string::npos);
  // The write must land in the redirected key, not add a plain one beside it.
  EXPECT_EQ(ReadFile(prefix + "/system.reg").find("[Software\\\\Veldrane"), std::string::npos);
}

// A key of several values, as the window program's uninstall entry is:
// made, given a number as Wine writes it, and removed whole; a key that
// holds keys is not.
TEST_F(WinePrefix, AKeyIsCreatedWithNumbersAndRemovedWhole) {
  const std::string file = prefix + "/system.reg";
  const char* const key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Patch";
  EXPECT_FALSE(platform::RegistryKeyExists(key));
  ASSERT_TRUE(platform::RegistryCreateKey(key));
  EXPECT_TRUE(platform::RegistryKeyExists(key));
  ASSERT_TRUE(platform::RegistryWriteNumber(key, "EstimatedSize", 3261));
  EXPECT_NE(ReadFile(file).find("\"EstimatedSize\"=dword:00000cbd\n"), std::string::npos) << ReadFile(file);
  char text[16] = {};
  EXPECT_EQ(platform::RegistryReadValue(key, "EstimatedSize", text, sizeof text), platform::RegistryFound::kNumber);
  EXPECT_STREQ(text, "3261");
  EXPECT_EQ(platform::RegistryReadValue(kUninstallKey, "DisplayName", text, sizeof text),
            platform::RegistryFound::kString);
  EXPECT_STREQ(text, "Tarnhold II");
  EXPECT_EQ(platform::RegistryReadValue(kUninstallKey, "Missing", text, sizeof text), platform::RegistryFound::kAbsent);
  EXPECT_EQ(platform::RegistryReadValue(kUninstallKey, kUninstallValue, text, sizeof text),
            platform::RegistryFound::kOther)
      << "a string longer than the room is not cut";
  // The game's uninstall key holds no keys; the one above it does.
  EXPECT_FALSE(platform::RegistryDeleteKey("Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall"));
  ASSERT_TRUE(platform::RegistryDeleteKey(key));
  EXPECT_FALSE(platform::RegistryKeyExists(key));
  EXPECT_EQ(ReadFile(file), kSystemReg);
  EXPECT_TRUE(platform::RegistryDeleteKey(key)) << "a key that is not there is gone";

  // In a 64-bit prefix the 32-bit program's view.
  WriteFile(file, "WINE REGISTRY Version 2\n#arch=win64\n");
  ASSERT_TRUE(platform::RegistryCreateKey(key));
  ASSERT_TRUE(platform::RegistryWriteNumber(key, "NoModify", 1));
  EXPECT_NE(ReadFile(file).find("[Software\\\\Wow6432Node\\\\Microsoft\\\\"), std::string::npos) << ReadFile(file);
  ASSERT_TRUE(platform::RegistryDeleteKey(key));
  EXPECT_EQ(ReadFile(file), "WINE REGISTRY Version 2\n#arch=win64\n");
}

// A 32-bit program sees only its own view: in a 64-bit prefix the
// Wow6432Node key and never the 64-bit programs' one, in a 32-bit prefix
// the plain key; "#arch=" counts only among the first lines.
TEST_F(WinePrefix, ReadsTheKeyOfThe32BitView) {
  const std::string wow = "[Software\\\\Wow6432Node\\\\Veldrane\\\\Tarnhold II] 1\n\"Install121Dir\"=\"W:\\\\TH2\"\n";
  const std::string plain = "[Software\\\\Veldrane\\\\Tarnhold II] 1\n\"Install121Dir\"=\"P:\\\\TH2\"\n";
  const std::string late = std::string(20, '\n') + "#arch=win64\n";
  struct Case {
    std::string head, keys;
    const char* expected;  // nullptr: no value
  };
  const Case cases[] = {
      {"#arch=win64\n", wow + plain, "W:\\TH2"},
      {"#arch=win64\n", plain, nullptr},
      {"#arch=win32\n", wow + plain, "P:\\TH2"},
      {"#arch=win32\n", wow, nullptr},
      {late, plain, "P:\\TH2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head + c.keys);
    const std::string file = prefix + "/system.reg";
    WriteFile(file, "WINE REGISTRY Version 2\n" + c.head + "\n" + c.keys);
    EXPECT_EQ(platform::RegFileIsWin64(file), c.head == "#arch=win64\n");
    std::string value;
    bool found = platform::ReadRegFile(file, kGameRegistryKey, kFolderValue, &value);
    EXPECT_EQ(found, c.expected != nullptr);
    if (c.expected && found) {
      EXPECT_EQ(value, c.expected);
    }
  }
}

TEST_F(WinePrefix, WithoutARegistryFileNothingIsReadOrWritten) {
  std::filesystem::remove(prefix + "/system.reg");
  char value[276] = {};
  EXPECT_FALSE(platform::RegistryReadString(kGameRegistryKey, kFolderValue, value, 275));
  EXPECT_FALSE(platform::RegistryWriteString(kGameRegistryKey, kFolderValue, "x", 2));
  // A failed write must not leave a new registry file behind.
  EXPECT_FALSE(FileExists(prefix + "/system.reg"));
}

// Text as Wine keeps it: UTF-16 units outside printable ASCII as "\x" escapes.
TEST(WineRegText, EscapesUtf8AsUtf16UnitsAndReadsWineEscapesBack) {
  // The UTF-8 literals are split, as in "\x9C" "ber", because a C++ hex escape takes every hex
  // digit that follows and would swallow the b and e. For the surrogate pair, U+1F3AE less 0x10000
  // is 0xF3AE: its upper bits 0x3C give d83c, its lower ten bits 0x3AE give dfae.
  struct Case {
    const char* utf8;
    const char* quoted;
  };
  const Case cases[] = {
      {"C:\\Games\\TH2", "\"C:\\\\Games\\\\TH2\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\Spiele\\\xC3\x9C"
       "ber",
       "\"C:\\\\Spiele\\\\\\x00dcber\""},                  // Ü, then a hex digit
      {"\xC3\x86r\xC3\xB8", "\"\\x00c6r\\x00f8\""},        // Ærø
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\"\\x65e5\\x672c\""},  // two CJK characters
      {"\xF0\x9F\x8E\xAE", "\"\\xd83c\\xdfae\""},          // outside the BMP: a pair
      {"tab\there", "\"tab\\x0009here\""},
  };
  for (const Case& c : cases) {
    std::string quoted, back;
    ASSERT_TRUE(platform::EscapeRegString(c.utf8, &quoted)) << c.quoted;
    EXPECT_EQ(quoted, c.quoted);
    ASSERT_TRUE(platform::UnescapeRegString(quoted, 0, &back));
    EXPECT_EQ(back, c.utf8);
  }
  // Bytes that are not UTF-8 are not written: Wine would read other characters.
  for (const char* bad : {"\xC3", "\xFF", "\xC0\xAF", "\xED\xA0\x80", "a\x80z"}) {
    // The inputs are a lead byte without its continuation, a byte UTF-8 never uses, an overlong
    // '/', an encoded surrogate and a stray continuation byte.
    std::string quoted;
    EXPECT_FALSE(platform::EscapeRegString(bad, &quoted)) << bad;
  }
}

TEST(WineRegText, ReadsTheFormsWineWrites) {
  struct Case {
    const char* line;
    const char* utf8;
  };
  // An "\x" escape ends at the first character that is not a hex digit, or after four. So "\xc6r"
  // is Æ and r, but "\xdcbe" is one unit and not Ü followed by "be", which is why writing pads to
  // four digits.
  const Case cases[] = {
      {"\"\\x00dcber\"",
       "\xC3\x9C"
       "ber"},                                   // four digits before a hex digit
      {"\"\\xc6r\\xf8\"", "\xC3\x86r\xC3\xB8"},  // fewer before other characters
      {"\"\\x65e5\\x672c\"", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"\"\\033[0m\\n\"", "\x1B[0m\n"},  // octal and C escapes
      {"\"\\xd83c\\xdfae\"", "\xF0\x9F\x8E\xAE"},
      {"\"\\xd83cx\"", "\xEF\xBF\xBDx"},  // a lone high surrogate is replaced
      {"\"\\xdcbe\"", "\xEF\xBF\xBD"},    // four digits at most: U+DCBE, a lone low surrogate
      {"\"a\\\\b\\\"c\"", "a\\b\"c"},
  };
  for (const Case& c : cases) {
    std::string utf8;
    ASSERT_TRUE(platform::UnescapeRegString(c.line, 0, &utf8)) << c.line;
    EXPECT_EQ(utf8, c.utf8) << c.line;
  }
  std::string ignored;
  // Text without an opening quote is no string value, and a missing closing quote fails as well.
  EXPECT_FALSE(platform::UnescapeRegString("dword:00000001", 0, &ignored));
  EXPECT_FALSE(platform::UnescapeRegString("\"no end", 0, &ignored));
}

// The name a POSIX folder has for the Windows programs of the prefix.
TEST_F(WinePrefix, LinuxPathsGetTheirNameInThePrefix) {
  const std::string other = scratch.path() + "/elsewhere";
  std::filesystem::create_directories(prefix + "/dosdevices");
  std::filesystem::create_directories(other + "/Games/TH2");
  std::filesystem::create_directories(prefix + "/drive_c/Games/TH2");
  std::filesystem::create_symlink("../drive_c", prefix + "/dosdevices/c:");
  std::filesystem::create_symlink(other, prefix + "/dosdevices/d:");
  std::filesystem::create_symlink("/", prefix + "/dosdevices/z:");
  std::filesystem::create_symlink("/dev/ttyS0", prefix + "/dosdevices/com1");
  std::string z = scratch.path();
  for (char& c : z)
    if (c == '/') c = '\\';
  struct Case {
    std::string path, windows;
  };
  const Case cases[] = {
      {prefix + "/drive_c/Games/TH2", "C:\\Games\\TH2"},
      {prefix + "/drive_c/games/th2", "C:\\Games\\TH2"},  // the names on disk, as Wine shows them
      {prefix + "/drive_c", "C:\\"},
      {prefix + "/dosdevices/c:/Games", "C:\\Games"},
      {other + "/Games/TH2", "D:\\Games\\TH2"},
      {scratch.path() + "/prefix/../elsewhere/Games", "D:\\Games"},
      {scratch.path(), "Z:" + z},
      {"D:\\Games\\TH2", "D:\\Games\\TH2"},  // a Windows path already
  };
  for (const Case& c : cases) EXPECT_EQ(platform::WindowsFormOfPath(c.path), c.windows) << c.path;
  // Relative to the current folder, which the scratch folder lies below.
  const std::string relative = std::filesystem::relative(prefix + "/drive_c/Games").string();
  ASSERT_NE(relative[0], '/') << relative;
  EXPECT_EQ(platform::WindowsFormOfPath(relative), "C:\\Games") << relative;
  // A prefix without dosdevices still has drive_c as C:.
  std::filesystem::remove_all(prefix + "/dosdevices");
  EXPECT_EQ(platform::WindowsFormOfPath(prefix + "/drive_c/Games/TH2"), "C:\\Games\\TH2");
  EXPECT_EQ(platform::WindowsFormOfPath(other), "Z:" + z + "\\elsewhere");
}

TEST_F(WinePrefix, NonAsciiFoldersRoundTripThroughTheFile) {
  const std::string folder =
      "C:\\Spiele\\Tarnhold II \xC3\x9C"
      "ber\xC3\xA4ll \xE6\x97\xA5";
  ASSERT_TRUE(platform::RegistryWriteString(kGameRegistryKey, kFolderValue, folder.c_str(),
                                            static_cast<uint32_t>(folder.size() + 1)));
  // Checks the stored text too, since a reader and writer sharing one mistake would still agree on
  // the round trip. Ü stands before a b, a hex digit, so it needs all four digits.
  EXPECT_NE(ReadFile(prefix + "/system.reg")
                .find("\"Install121Dir\"=\"C:\\\\Spiele\\\\Tarnhold II \\x00dcber\\x00e4ll "
                      "\\x65e5\""),
            std::string::npos)
      << ReadFile(prefix + "/system.reg");
  char value[276] = {};
  ASSERT_TRUE(platform::RegistryReadString(kGameRegistryKey, kFolderValue, value, 275));
  EXPECT_EQ(std::string(value), folder);
}

}  // namespace
