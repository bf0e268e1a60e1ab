#include <gtest/gtest.h>

#include <cerrno>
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
  const std::string box = scratch.At("box.msh"), never = scratch.At("never-there.txt");
  WriteFile(box, "mesh");
  MakeReadOnly(box);
  ForceDeleteFile(box.c_str());
  EXPECT_FALSE(FileExists(box));
  ForceDeleteFile(never.c_str());  // nothing to do, nothing breaks
  EXPECT_FALSE(FileExists(never));
}

TEST(DeleteFileWithRetry, ReturnsAtOnceWhenThePathGoes) {
  ScratchDir scratch;
  FakeSleep sleep;
  const std::string old = scratch.At("old.txt");
  WriteFile(old, "x");
  EXPECT_TRUE(DeleteFileWithRetry(old.c_str()));
  EXPECT_TRUE(DeleteFileWithRetry(old.c_str()));  // already gone
  EXPECT_EQ(gSleeps, 0);
}

// A file that will not go: busy, as one another program holds open on
// Windows, or with the error gStubbornError names.
std::string gStubborn;
int gStubbornError = EBUSY;
bool Stubborn(platform::FileOp op, const char* path) {
  if ((op != platform::FileOp::kRemove && op != platform::FileOp::kRename) || path != gStubborn) return false;
  errno = gStubbornError;
  return true;
}

TEST(DeleteFileWithRetry, GivesUpAfterItsBoundOnAPathThatStays) {
  ScratchDir scratch;
  FakeSleep sleep;
  gStubborn = scratch.At("stubborn");
  const char* stubborn = gStubborn.c_str();
  const std::string elsewhere = scratch.At("elsewhere");
  WriteFile(stubborn, "held");
  platform::SetFileFault(Stubborn);
  EXPECT_FALSE(DeleteFileWithRetry(stubborn, 4));
  EXPECT_EQ(gSleeps, 3);  // a second between attempts, none after the last
  EXPECT_TRUE(FileExists(stubborn));

  gSleeps = 0;
  EXPECT_FALSE(DeleteFileWithRetry(stubborn));
  EXPECT_EQ(gSleeps, kDeleteAttempts - 1);

  gSleeps = 0;
  EXPECT_FALSE(MoveFileWithRetry(stubborn, elsewhere.c_str(), 4));
  EXPECT_EQ(gSleeps, 3);
  platform::SetFileFault(nullptr);
  EXPECT_TRUE(MoveFileWithRetry(stubborn, elsewhere.c_str()));
  EXPECT_EQ(ReadFile(elsewhere), "held");
}

TEST(DeleteFileWithRetry, AFolderOrAStopRequestEndsTheWaitAtOnce) {
  ScratchDir scratch;
  FakeSleep sleep;
  gStubborn = scratch.At("stubborn");
  const char* stubborn = gStubborn.c_str();
  const std::string folder = scratch.At("folder"), missing = scratch.At("missing"), elsewhere = scratch.At("elsewhere"),
                    taken = scratch.At("taken");
  MakeDir(folder);  // waiting cannot turn a folder into a file
  EXPECT_FALSE(DeleteFileWithRetry(folder.c_str()));
  EXPECT_FALSE(MoveFileWithRetry(missing.c_str(), elsewhere.c_str()));
  WriteFile(taken, "x");
  WriteFile(stubborn, "held");
  EXPECT_FALSE(MoveFileWithRetry(stubborn, taken.c_str()));
  EXPECT_EQ(gSleeps, 0);

  platform::SetFileFault(Stubborn);
  platform::CatchStopSignals();
  std::raise(SIGINT);
  EXPECT_FALSE(DeleteFileWithRetry(stubborn));
  EXPECT_FALSE(MoveFileWithRetry(stubborn, elsewhere.c_str()));
  platform::ClearStopRequest();
  std::signal(SIGINT, SIG_DFL);
  platform::SetFileFault(nullptr);
  EXPECT_EQ(gSleeps, 0);
}

TEST(DeleteFileWithRetry, AFailureLeavesItsOwnReasonAndOneThatCannotPassIsNotWaitedFor) {
  ScratchDir scratch;
  FakeSleep sleep;
  // In a folder that may not be changed: every try is refused the same way.
  gStubborn = scratch.At("refused");
  gStubbornError = EACCES;
  const char* refused = gStubborn.c_str();
  const std::string elsewhere = scratch.At("elsewhere");
  WriteFile(refused, "kept");
  platform::SetFileFault(Stubborn);
#ifdef _WIN32
  const int waits = kDeleteAttempts - 1;  // a held file is refused alike there
#else
  const int waits = 0;
#endif
  errno = 0;
  EXPECT_FALSE(DeleteFileWithRetry(refused));
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(gSleeps, waits);
  gSleeps = 0;
  errno = 0;
  EXPECT_FALSE(MoveFileWithRetry(refused, elsewhere.c_str()));
  EXPECT_EQ(errno, EACCES);  // not the missing target's ENOENT
  EXPECT_EQ(gSleeps, waits);
  platform::SetFileFault(nullptr);
  gStubbornError = EBUSY;
  EXPECT_EQ(ReadFile(refused), "kept");
}

}  // namespace
