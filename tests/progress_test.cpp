#ifdef _WIN32
#include <windows.h>
#endif
#include <gtest/gtest.h>

#include "ui/installer_state.h"
#include "engine/progress.h"
#include "platform/platform.h"

namespace {

uint32_t gNow = 0;
int gPumps = 0;
uint32_t FakeTicks() { return gNow; }
void CountPump() { ++gPumps; }

class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInstallerState();
    gNow = 100000;
    gPumps = 0;
    platform::SetTickSource(FakeTicks);
    platform::SetPumpHook(CountPump);
  }
  void TearDown() override {
    platform::SetTickSource(nullptr);
    platform::SetPumpHook(nullptr);
  }
};

TEST_F(Progress, StagesSetEarlierStagesFullAndIgnoreOtherValues) {
  SetProgressStage(1);
  EXPECT_EQ(Installer.ProgressStage, 1);
  EXPECT_EQ(Installer.StageProgress[0], 1.0f);
  EXPECT_EQ(Installer.StageProgress[1], 0.0f);
  EXPECT_EQ(gPumps, 1);
  EXPECT_FLOAT_EQ(OverallProgress(), 0.05f);

  SetProgressStage(2);
  SetProgressStage(-1);
  EXPECT_EQ(Installer.ProgressStage, 1);
  EXPECT_EQ(gPumps, 1);

  SetProgressStage(0);
  EXPECT_EQ(Installer.StageProgress[0], 0.0f);
  EXPECT_EQ(OverallProgress(), 0.0f);
}

TEST_F(Progress, ClampsAndThrottlesRepaints) {
  SetProgressStage(0);
  gPumps = 0;

  SetProgress(-0.5f);
  EXPECT_EQ(Installer.StageProgress[0], 0.0f);
  SetProgress(1.5f);  // above 0.98: repaints at once
  EXPECT_EQ(Installer.StageProgress[0], 1.0f);
  EXPECT_EQ(gPumps, 2);  // the first report repaints too (ticks far from 0)

  // 0.30 repaints (time has passed); 50 ms later 0.31 does not; 0.75 jumps.
  gNow += 1000;
  SetProgress(0.30f);
  EXPECT_EQ(gPumps, 3);
  gNow += 50;
  SetProgress(0.31f);
  EXPECT_EQ(gPumps, 3);
  EXPECT_EQ(Installer.StageProgress[0], 0.31f);  // stored even without a repaint
  SetProgress(0.75f);
  EXPECT_EQ(gPumps, 4);
  EXPECT_EQ(Installer.LastShownProgress, 0.75f);

  // After 201 ms a small step repaints; exactly 200 does not.
  gNow += 200;
  SetProgress(0.76f);
  EXPECT_EQ(gPumps, 4);
  gNow += 1;
  SetProgress(0.77f);
  EXPECT_EQ(gPumps, 5);
}

TEST_F(Progress, TickWrapCountsByTheSignedDifference) {
  SetProgressStage(1);
  Installer.LastShownProgress = 0.5f;
  Installer.LastProgressTick = 0xFFFFFFF0u;
  gNow = 0x10;  // 32 ms later across the wrap
  gPumps = 0;
  SetProgress(0.51f);
  EXPECT_EQ(gPumps, 0);
  gNow = 0x100;  // 272 ms later
  SetProgress(0.52f);
  EXPECT_EQ(gPumps, 1);
}

TEST_F(Progress, OverallFractionIsComputedInSinglePrecision) {
  SetProgressStage(1);
  SetProgress(0.5f);
  float overall = OverallProgress();
  // The nearest single-precision value to 0.525 lies just below it.
  EXPECT_EQ(overall, 0.525f);
  EXPECT_LT(static_cast<double>(overall), 0.525);
  EXPECT_EQ(static_cast<int>(364 * overall), 191);  // the bar's 78 + 191 = 269
}

#ifdef _WIN32
TEST_F(Progress, PumpingKeepsAQuitRequestQueued) {
  platform::SetPumpHook(nullptr);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  PostThreadMessageA(GetCurrentThreadId(), WM_USER + 7, 0, 0);
  PostQuitMessage(3);
  PumpMessages();
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
}
#endif

}  // namespace
