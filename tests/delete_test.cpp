#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "files/delete_file.h"
#include "platform/platform.h"
#include "test_support.h"
#include "ui/installer_state.h"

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

// A file that will not go, as one another program holds open on Windows.
bool Stubborn(platform::FileOp op, const char* path) {
  return (op == platform::FileOp::kRemove || op == platform::FileOp::kRename) && std::string(path) == "stubborn";
}

TEST(DeleteFileWithRetry, GivesUpAfterItsBoundOnAPathThatStays) {
  ScratchDir scratch;
  FakeSleep sleep;
  WriteFile("stubborn", "held");
  platform::SetFileFault(Stubborn);
  EXPECT_FALSE(DeleteFileWithRetry("stubborn", 4));
  EXPECT_EQ(gSleeps, 3);  // a second between attempts, none after the last
  EXPECT_TRUE(FileExists("stubborn"));

  gSleeps = 0;
  EXPECT_FALSE(DeleteFileWithRetry("stubborn"));
  EXPECT_EQ(gSleeps, kDeleteAttempts - 1);

  gSleeps = 0;
  EXPECT_FALSE(MoveFileWithRetry("stubborn", "elsewhere", 4));
  EXPECT_EQ(gSleeps, 3);
  platform::SetFileFault(nullptr);
  EXPECT_TRUE(MoveFileWithRetry("stubborn", "elsewhere"));
  EXPECT_EQ(ReadFile("elsewhere"), "held");
}

TEST(DeleteFileWithRetry, AFolderOrAStopRequestEndsTheWaitAtOnce) {
  ScratchDir scratch;
  FakeSleep sleep;
  MakeDir("folder");  // waiting cannot turn a folder into a file
  EXPECT_FALSE(DeleteFileWithRetry("folder"));
  EXPECT_FALSE(MoveFileWithRetry("missing", "elsewhere"));
  WriteFile("taken", "x");
  WriteFile("stubborn", "held");
  EXPECT_FALSE(MoveFileWithRetry("stubborn", "taken"));
  EXPECT_EQ(gSleeps, 0);

  platform::SetFileFault(Stubborn);
  platform::CatchStopSignals();
  std::raise(SIGINT);
  EXPECT_FALSE(DeleteFileWithRetry("stubborn"));
  EXPECT_FALSE(MoveFileWithRetry("stubborn", "elsewhere"));
  platform::ClearStopRequest();
  std::signal(SIGINT, SIG_DFL);
  platform::SetFileFault(nullptr);
  EXPECT_EQ(gSleeps, 0);
}

}  // namespace
