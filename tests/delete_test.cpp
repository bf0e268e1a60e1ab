#include <gtest/gtest.h>

#include "engine/installer_state.h"
#include "files/delete_file.h"
#include "platform/platform.h"
#include "test_support.h"

using namespace testing_support;

namespace {

int gSleeps = 0;
void CountSleep(uint32_t ms) {
  EXPECT_EQ(ms, 1000u);
  ++gSleeps;
}

struct FakeSleep {
  FakeSleep() {
    gSleeps = 0;
    platform::SetSleepHandler(CountSleep);
  }
  ~FakeSleep() { platform::SetSleepHandler(nullptr); }
};

TEST(ForceDeleteFile, RemovesReadOnlyFilesAndIgnoresMissingOnes) {
  ScratchDir scratch;
  WriteFile("box.msh", "mesh");
  MakeReadOnly("box.msh");
  ForceDeleteFile("box.msh");
  EXPECT_FALSE(FileExists("box.msh"));
  ForceDeleteFile("never-there.txt");  // nothing to do, nothing breaks
  EXPECT_FALSE(FileExists("never-there.txt"));
}

TEST(DeleteFileWithRetry, ReturnsAtOnceWhenThePathGoes) {
  ScratchDir scratch;
  FakeSleep sleep;
  WriteFile("old.txt", "x");
  EXPECT_TRUE(DeleteFileWithRetry("old.txt"));
  EXPECT_TRUE(DeleteFileWithRetry("old.txt"));  // already gone
  EXPECT_EQ(gSleeps, 0);
}

TEST(DeleteFileWithRetry, GivesUpAfterItsBoundOnAPathThatStays) {
  ScratchDir scratch;
  FakeSleep sleep;
  MakeDir("stubborn");  // a folder of that name cannot be deleted as a file
  EXPECT_FALSE(DeleteFileWithRetry("stubborn", 4));
  EXPECT_EQ(gSleeps, 3);  // a second between attempts, none after the last
  EXPECT_TRUE(FileExists("stubborn"));

  gSleeps = 0;
  EXPECT_FALSE(DeleteFileWithRetry("stubborn"));
  EXPECT_EQ(gSleeps, kDeleteAttempts - 1);
}

}  // namespace
