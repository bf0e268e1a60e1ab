// Writing the embedded readme to the temporary folder or its fallback.
#include "texts/readme.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/install.h"
#include "platform/platform.h"
#include "test_support.h"

using testing_support::MakeDir;
using testing_support::ReadFile;
using testing_support::ScratchDir;

namespace {

// The resource ends in a zero byte, as the real readme does.
const unsigned char kReadme[] = "{\\rtf1 readme\r\n}";

// A null value stands for an unset variable, which lets TearDown restore a TEMP that was not there
// before.
void SetTemp(const char* value) {
#ifdef _WIN32
  _putenv_s("TEMP", value ? value : "");
#else
  if (value)
    setenv("TEMP", value, 1);
  else
    unsetenv("TEMP");
#endif
}

class Readme : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* temp = platform::GetEnv("TEMP");
    hadTemp_ = temp != nullptr;
    // Copied, because the pointer need not stay good once SetTemp changes the environment.
    if (temp) savedTemp_ = temp;
    platform::RegisterResource(kReadmeResource, kReadme, sizeof kReadme);
  }
  void TearDown() override { SetTemp(hadTemp_ ? savedTemp_.c_str() : nullptr); }

  // What the file holds after text-mode writing of the resource.
  static std::string Expected() {
    // The explicit length keeps the closing zero byte, which building from a plain C string would
    // lose.
    std::string bytes(reinterpret_cast<const char*>(kReadme), sizeof kReadme);
#ifdef _WIN32
    // Text mode writes \n as \r\n, so \r\n ends up as \r\r\n. One replacement is enough for the
    // single line break.
    bytes.replace(bytes.find("\r\n"), 2, "\r\r\n");
#endif
    return bytes;
  }

  bool hadTemp_ = false;
  std::string savedTemp_;
};

TEST(ReadmePath, OneSeparatorNumberedNamesAndAFitCheck) {
  char path[platform::kPathSize];
  ASSERT_TRUE(BuildReadmePath("C:\\temp", path));
  EXPECT_STREQ(path, "C:\\temp\\TEMP_TH2_v13_Readme.rtf");
  ASSERT_TRUE(BuildReadmePath("C:\\temp\\", path));
  EXPECT_STREQ(path, "C:\\temp\\TEMP_TH2_v13_Readme.rtf");
  ASSERT_TRUE(BuildReadmePath("c:", path));
  EXPECT_STREQ(path, "c:\\TEMP_TH2_v13_Readme.rtf");
  ASSERT_TRUE(BuildReadmePath("/tmp", '/', 2, path, sizeof path));
  EXPECT_STREQ(path, "/tmp/TEMP_TH2_v13_Readme_2.rtf");
  ASSERT_TRUE(BuildReadmePath("/tmp/", '/', kReadmeNames, path, sizeof path));
  EXPECT_STREQ(path, "/tmp/TEMP_TH2_v13_Readme_99.rtf");
  std::string justFits(259 - 24, 'x');
  EXPECT_TRUE(BuildReadmePath(justFits.c_str(), path));
  EXPECT_EQ(std::string(path).size(), 259u);
  EXPECT_FALSE(BuildReadmePath((justFits + "y").c_str(), path));
  EXPECT_FALSE(BuildReadmePath(justFits.c_str(), '\\', 2, path, sizeof path)) << "the numbered name is longer";
}

// A file already at the name (another user's, or the last press's) is left
// as it is; each write makes a new file under the next free name.
TEST_F(Readme, GoesToTempUnderANameThatWasFree) {
  ScratchDir scratch;
  SetTemp((scratch.path() + "\\").c_str());
  const std::string planted(100000, 'o');
  testing_support::WriteFile(scratch.path() + "\\TEMP_TH2_v13_Readme.rtf", planted);
  char path[platform::kPathSize];
  for (const char* name : {"TEMP_TH2_v13_Readme_2.rtf", "TEMP_TH2_v13_Readme_3.rtf"}) {
    ASSERT_TRUE(WriteReadmeFile(path));
    EXPECT_EQ(std::string(path), scratch.path() + "\\" + name);
    EXPECT_EQ(ReadFile(path), Expected());
  }
  EXPECT_EQ(ReadFile(scratch.path() + "\\TEMP_TH2_v13_Readme.rtf"), planted);
}

TEST_F(Readme, EveryNameTakenIsAFolderNotWritable) {
  ScratchDir scratch;
  char path[platform::kPathSize];
  for (int copy = 1; copy <= kReadmeNames; ++copy) {
    ASSERT_TRUE(BuildReadmePath(scratch.path().c_str(), '\\', copy, path, sizeof path));
    testing_support::WriteFile(path, "taken");
  }
  errno = 0;
  EXPECT_EQ(WriteNewReadme(scratch.path().c_str(), '\\', path, sizeof path), ReadmeWrite::kCannotCreate);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadFile(scratch.path() + "\\TEMP_TH2_v13_Readme_99.rtf"), "taken");
}

// Natively, "c:" is the drive_c of the Wine prefix the test points at; under
// Wine it is the prefix's own drive C.
class ReadmeFallback : public Readme {
 protected:
  void SetUp() override {
    Readme::SetUp();
#ifndef _WIN32
    std::filesystem::create_directories(scratch_.path() + "/prefix/drive_c");
    setenv("WINEPREFIX", (scratch_.path() + "/prefix").c_str(), 1);
#endif
    // Comes after WINEPREFIX is set, since that decides where c: leads. A file left by an earlier
    // run must not pass for a new one.
    platform::RemoveFile("c:\\TEMP_TH2_v13_Readme.rtf");
  }
  void TearDown() override {
    platform::RemoveFile("c:\\TEMP_TH2_v13_Readme.rtf");
#ifndef _WIN32
    unsetenv("WINEPREFIX");
#endif
    Readme::TearDown();
  }
  ScratchDir scratch_;
};

TEST_F(ReadmeFallback, UnsetOrMissingTempGoesBelowC) {
  // The cast gives both elements one type; a bare nullptr beside a string literal would not form a
  // list.
  for (const char* temp : {static_cast<const char*>(nullptr), "C:\\no such folder\\really"}) {
    SCOPED_TRACE(temp ? temp : "unset");
    SetTemp(temp);
    char path[platform::kPathSize];
    ASSERT_TRUE(WriteReadmeFile(path));
    EXPECT_STREQ(path, "c:\\TEMP_TH2_v13_Readme.rtf");
    EXPECT_EQ(ReadFile(path), Expected());
    // Removed so that the second round has to write the file anew.
    platform::RemoveFile(path);
  }
}

}  // namespace
