/*
 * Draws the install's progress on standard error through a hook called by the platform's event
 * pump. StartProgressLine resets the drawing state before it sets the hook. EndProgressLine draws
 * once more, and clears InstallRunning only afterwards, because Draw does nothing without that
 * flag.
 */
#include "cli/progress_line.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "engine/installer_state.h"
#include "engine/progress.h"
#include "platform/platform.h"

namespace {

constexpr int kBarWidth = 40;
bool gTerminal = false;
bool gDrawn = false;
int gLastPlainTenth = -1;

void Draw() {
  if (!Installer.InstallRunning) return;
  float fraction = OverallProgress();
  char line[64];
  FormatProgressLine(fraction, line);
  if (gTerminal) {
    std::fprintf(stderr, "\r%s", line);
    gDrawn = true;
  } else {
    // Cut down to the tenth reached: 0.31 and 0.37 both give 3 and share one line. The starting -1
    // lets tenth 0 print too.
    int tenth = static_cast<int>(fraction * 10.0f);
    if (tenth == gLastPlainTenth) return;
    gLastPlainTenth = tenth;
    std::fprintf(stderr, "%s\n", line);
  }
  std::fflush(stderr);
}

}  // namespace

void FormatProgressLine(float fraction, char (&line)[64]) {
  if (fraction < 0.0f) fraction = 0.0f;
  if (fraction > 1.0f) fraction = 1.0f;
  int filled = static_cast<int>(kBarWidth * fraction);
  char bar[kBarWidth + 1];
  for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : ' ';
  bar[kBarWidth] = '\0';
  char percent[16] = {};
  std::snprintf(percent, sizeof percent, "%3.0f%%", fraction * 100.0f);
  std::snprintf(line, sizeof line, "[%s] %s", bar, percent);
}

void StartProgressLine() {
  gTerminal = isatty(STDERR_FILENO) == 1;
  gDrawn = false;
  gLastPlainTenth = -1;
  Installer.InstallRunning = true;
  platform::SetPumpHook(Draw);
}

void EndProgressLine() {
  Draw();
  platform::SetPumpHook(nullptr);
  Installer.InstallRunning = false;
  if (gTerminal && gDrawn) std::fputc('\n', stderr);
  std::fflush(stderr);
}
