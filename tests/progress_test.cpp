#ifdef _WIN32
#include <windows.h>
#endif
#include <gtest/gtest.h>

#include "engine/progress.h"
#include "platform/platform.h"

namespace {

uint32_t gNow = 0;
uint32_t FakeTicks() { return gNow; }

// A model whose front end counts its repaints and notes what it was shown.
class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    gNow = 100000;
    platform::SetTickSource(FakeTicks);
    model.show = [this](float fraction) {
      ++pumps;
      shown = fraction;
    };
  }
  void TearDown() override { platform::SetTickSource(nullptr); }

  ProgressModel model;
  int pumps = 0;
  float shown = -1.0f;
};

TEST_F(Progress, StagesSetEarlierStagesFullAndIgnoreOtherValues) {
  SetProgressStage(model, 1);
  EXPECT_EQ(model.ProgressStage, 1);
  EXPECT_EQ(model.StageProgress[0], 1.0f);
  EXPECT_EQ(model.StageProgress[1], 0.0f);
  EXPECT_EQ(pumps, 1);
  EXPECT_FLOAT_EQ(OverallProgress(model), 0.05f);
  EXPECT_EQ(shown, OverallProgress(model));  // the front end is shown the overall fraction

  SetProgressStage(model, 2);
  SetProgressStage(model, -1);
  EXPECT_EQ(model.ProgressStage, 1);
  EXPECT_EQ(pumps, 1);

  SetProgressStage(model, 0);
  EXPECT_EQ(model.StageProgress[0], 0.0f);
  EXPECT_EQ(OverallProgress(model), 0.0f);
}

TEST_F(Progress, ClampsAndThrottlesRepaints) {
  SetProgressStage(model, 0);
  pumps = 0;

  SetProgress(model, -0.5f);
  EXPECT_EQ(model.StageProgress[0], 0.0f);
  SetProgress(model, 1.5f);  // above 0.98: repaints at once
  EXPECT_EQ(model.StageProgress[0], 1.0f);
  EXPECT_EQ(pumps, 2);  // the first report repaints too (ticks far from 0)

  // 0.30 repaints (time has passed); 50 ms later 0.31 does not; 0.75 jumps.
  gNow += 1000;
  SetProgress(model, 0.30f);
  EXPECT_EQ(pumps, 3);
  gNow += 50;
  SetProgress(model, 0.31f);
  EXPECT_EQ(pumps, 3);
  EXPECT_EQ(model.StageProgress[0], 0.31f);  // stored even without a repaint
  SetProgress(model, 0.75f);
  EXPECT_EQ(pumps, 4);
  EXPECT_EQ(model.LastShownProgress, 0.75f);

  // After 201 ms a small step repaints; exactly 200 does not.
  gNow += 200;
  SetProgress(model, 0.76f);
  EXPECT_EQ(pumps, 4);
  gNow += 1;
  SetProgress(model, 0.77f);
  EXPECT_EQ(pumps, 5);
}

TEST_F(Progress, TickWrapCountsByTheSignedDifference) {
  SetProgressStage(model, 1);
  model.LastShownProgress = 0.5f;
  model.LastProgressTick = 0xFFFFFFF0u;
  gNow = 0x10;  // 32 ms later across the wrap
  pumps = 0;
  SetProgress(model, 0.51f);
  EXPECT_EQ(pumps, 0);
  gNow = 0x100;  // 272 ms later
  SetProgress(model, 0.52f);
  EXPECT_EQ(pumps, 1);
}

TEST_F(Progress, OverallFractionIsComputedInSinglePrecision) {
  SetProgressStage(model, 1);
  SetProgress(model, 0.5f);
  float overall = OverallProgress(model);
  EXPECT_EQ(shown, overall);
  // The nearest single-precision value to 0.525 lies just below it.
  EXPECT_EQ(overall, 0.525f);
  EXPECT_LT(static_cast<double>(overall), 0.525);
  EXPECT_EQ(static_cast<int>(364 * overall), 191);  // the bar's 78 + 191 = 269
}

#ifdef _WIN32
TEST_F(Progress, PumpingKeepsAQuitRequestQueued) {
  // The window's front end: the model's repaint lets the messages run.
  model.show = [](float) { platform::PumpPendingEvents(nullptr); };
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  PostThreadMessageA(GetCurrentThreadId(), WM_USER + 7, 0, 0);
  PostQuitMessage(3);
  PumpMessages(model);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
}
#endif

}  // namespace
