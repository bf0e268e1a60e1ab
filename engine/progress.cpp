#include "engine/progress.h"

#include <cstdlib>

#include "engine/installer_state.h"
#include "platform/platform.h"

namespace {
constexpr float kStageWeight[2] = {0.05f, 0.95f};
constexpr uint32_t kThrottleMs = 200;
constexpr float kForcingJump = 0.4f;
constexpr float kAlwaysRepaintAbove = 0.98f;
}  // namespace

void SetProgressStage(int32_t stage) {
  if (stage != 0 && stage != 1) return;
  for (int32_t i = 0; i < 2; ++i) Installer.StageProgress[i] = i < stage ? 1.0f : 0.0f;
  Installer.ProgressStage = stage;
  PumpMessages();
}

void SetProgress(float fraction) {
  if (fraction < 0.0f) fraction = 0.0f;
  if (fraction > 1.0f) fraction = 1.0f;
  Installer.StageProgress[Installer.ProgressStage] = fraction;

  uint32_t now = platform::TickCount();
  // The tick count wraps every 49 days; the signed difference copes with it.
  int32_t elapsed = static_cast<int32_t>(now - Installer.LastProgressTick);
  float jump = fraction - Installer.LastShownProgress;
  if (fraction <= kAlwaysRepaintAbove && (jump <= kForcingJump && -jump <= kForcingJump) &&
      std::abs(static_cast<int64_t>(elapsed)) <= kThrottleMs)
    return;

  Installer.LastProgressTick = now;
  Installer.LastShownProgress = fraction;
  PumpMessages();
}

float OverallProgress() {
  // volatile forces each step to be rounded to single precision, also on the
  // x87 unit of the 32-bit Windows build.
  volatile float first = kStageWeight[0] * Installer.StageProgress[0];
  volatile float second = kStageWeight[1] * Installer.StageProgress[1];
  volatile float sum = first + second;
  return sum;
}

void PumpMessages() { platform::PumpPendingEvents(Installer.MainWindow); }
