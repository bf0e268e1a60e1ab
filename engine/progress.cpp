#include "engine/progress.h"

#include <cstdlib>

#include "platform/platform.h"

namespace {
constexpr float kStageWeight[2] = {0.05f, 0.95f};
constexpr uint32_t kThrottleMs = 200;
constexpr float kForcingJump = 0.4f;
constexpr float kAlwaysRepaintAbove = 0.98f;
}  // namespace

void SetProgressStage(ProgressModel& model, int32_t stage) {
  if (stage != 0 && stage != 1) return;
  for (int32_t i = 0; i < 2; ++i) model.StageProgress[i] = i < stage ? 1.0f : 0.0f;
  model.ProgressStage = stage;
  PumpMessages(model);
}

void SetProgress(ProgressModel& model, float fraction) {
  if (fraction < 0.0f) fraction = 0.0f;
  if (fraction > 1.0f) fraction = 1.0f;
  model.StageProgress[model.ProgressStage] = fraction;

  uint32_t now = platform::TickCount();
  // The tick count wraps every 49 days; the signed difference copes with it.
  int32_t elapsed = static_cast<int32_t>(now - model.LastProgressTick);
  float jump = fraction - model.LastShownProgress;
  if (fraction <= kAlwaysRepaintAbove && (jump <= kForcingJump && -jump <= kForcingJump) &&
      std::abs(static_cast<int64_t>(elapsed)) <= kThrottleMs)
    return;

  model.LastProgressTick = now;
  model.LastShownProgress = fraction;
  PumpMessages(model);
}

float OverallProgress(const ProgressModel& model) {
  // volatile forces each step to be rounded to single precision, also on the
  // x87 unit of the 32-bit Windows build.
  volatile float first = kStageWeight[0] * model.StageProgress[0];
  volatile float second = kStageWeight[1] * model.StageProgress[1];
  volatile float sum = first + second;
  return sum;
}

void PumpMessages(ProgressModel& model) {
  if (model.show) model.show(OverallProgress(model));
}
