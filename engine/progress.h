// The two-stage progress model of the install. The model only decides when
// the front end gets to show it: at each repaint it calls the front end's
// callback with the overall fraction (the window pumps its messages there,
// th2patch13 redraws its line). Restore and verify, which have no stages,
// call the same kind of callback with their own fraction.
#pragma once

#include <cstdint>
#include <functional>

// Told the overall fraction done, 0 to 1, whenever it is to be shown.
using ProgressCallback = std::function<void(float fraction)>;

struct ProgressModel {
  int32_t ProgressStage = 0;
  float StageProgress[2] = {};
  float LastShownProgress = 0.0f;
  uint32_t LastProgressTick = 0;
  ProgressCallback show;  // may be empty
};

// Starts stage 0 (payload check) or 1 (extraction) and repaints; other
// values are ignored.
void SetProgressStage(ProgressModel& model, int32_t stage);

// Reports the current stage's fraction (clamped to 0..1); repaints at most
// about five times a second, at once on a jump above 0.4 or above 0.98.
void SetProgress(ProgressModel& model, float fraction);

// 0.05 x stage 0 + 0.95 x stage 1, in single precision.
float OverallProgress(const ProgressModel& model);

// Shows the model now: the front end's callback with the overall fraction.
void PumpMessages(ProgressModel& model);
