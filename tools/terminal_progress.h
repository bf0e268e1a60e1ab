// A one-line progress display for the tools, on standard error and redrawn
// in place; it stays silent when standard error is not a terminal, so logs
// and pipes get no carriage returns.
#pragma once

#include <cstdint>

class TerminalProgress {
 public:
  // `tool` and `verb` start the line: "acepack: extracting  42% ...".
  TerminalProgress(const char* tool, const char* verb);
  ~TerminalProgress();
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  // `done` of `total` bytes, after `entries` entries. Redraws only when the
  // shown percentage changes.
  void Update(uint64_t done, uint64_t total, uint32_t entries);
  // Ends the line (also done by the destructor).
  void Finish();

 private:
  const char* tool_;
  const char* verb_;
  bool enabled_;
  bool drawn_ = false;
  int shownPercent_ = -1;
};
