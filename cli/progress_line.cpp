/*
 * Shows progress on standard error, as a bar redrawn in place on a terminal or as separate lines
 * elsewhere. Draw remembers the last fraction so that End can repeat it for work that stopped
 * early.
 */
#include "cli/progress_line.h"

#include <unistd.h>

#include <cstdio>

namespace {
constexpr int kBarWidth = 40;
}  // namespace

ProgressLine::ProgressLine() : terminal(isatty(STDERR_FILENO) == 1) {}

void ProgressLine::Draw(float fraction) {
  last = fraction;
  char line[64];
  FormatProgressLine(fraction, line);
  if (terminal) {
    std::fprintf(stderr, "\r%s", line);
    drawn = true;
  } else {
    // 0.37 and 0.39 both give tenth 3, so the second prints nothing; 0.41 gives 4 and a new line.
    int tenth = static_cast<int>(fraction * 10.0f);
    if (tenth == lastPlainTenth) return;
    lastPlainTenth = tenth;
    std::fprintf(stderr, "%s\n", line);
  }
  std::fflush(stderr);
}

void ProgressLine::End(bool complete) {
  Draw(complete ? 1.0f : last);
  if (terminal && drawn) std::fputc('\n', stderr);
  std::fflush(stderr);
}

void FormatProgressLine(float fraction, char (&line)[64]) {
  if (fraction < 0.0f) fraction = 0.0f;
  if (fraction > 1.0f) fraction = 1.0f;
  // Cut off, not rounded: 0.99 fills 39 of the 40 places.
  int filled = static_cast<int>(kBarWidth * fraction);
  char bar[kBarWidth + 1];
  for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : ' ';
  bar[kBarWidth] = '\0';
  char percent[16] = {};
  std::snprintf(percent, sizeof percent, "%3.0f%%", fraction * 100.0f);
  std::snprintf(line, sizeof line, "[%s] %s", bar, percent);
}
