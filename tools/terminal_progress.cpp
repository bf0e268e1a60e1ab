/*
 * Draws the progress line by returning the cursor to its start and writing over the old text. The
 * constructor decides once whether standard error is a terminal, and without one nothing is drawn,
 * so Finish has no line to end.
 */
#include "tools/terminal_progress.h"

#include <cstdio>
#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

TerminalProgress::TerminalProgress(const char* tool, const char* verb)
    : tool_(tool), verb_(verb), enabled_(isatty(fileno(stderr)) != 0) {}

TerminalProgress::~TerminalProgress() { Finish(); }

void TerminalProgress::Update(uint64_t done, uint64_t total, uint32_t entries) {
  if (!enabled_) return;
  // An empty job counts as finished, which also avoids dividing by zero; 1 of 3 bytes gives 33.
  const int percent = total == 0 ? 100 : static_cast<int>(done >= total ? 100 : done * 100 / total);
  if (percent == shownPercent_) return;
  shownPercent_ = percent;
  std::fprintf(stderr, "\r%s: %s %3d%% (%u entries)", tool_, verb_, percent, entries);
  std::fflush(stderr);
  drawn_ = true;
}

void TerminalProgress::Finish() {
  if (!drawn_) return;
  std::fputc('\n', stderr);
  std::fflush(stderr);
  drawn_ = false;
}
