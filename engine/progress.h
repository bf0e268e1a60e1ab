// The two-stage progress model of the install and the one message pump used
// during long work.
#pragma once

#include <cstdint>

// Starts stage 0 (payload check) or 1 (extraction) and repaints; other
// values are ignored.
void SetProgressStage(int32_t stage);

// Reports the current stage's fraction (clamped to 0..1); repaints at most
// about five times a second, at once on a jump above 0.4 or above 0.98.
void SetProgress(float fraction);

// 0.05 x stage 0 + 0.95 x stage 1, in single precision.
float OverallProgress();

// Invalidates the main window and lets every queued message run. A quit
// request is never swallowed.
void PumpMessages();
