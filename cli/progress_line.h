// The terminal progress bar, drawn whenever the engine shows its progress.
#pragma once

// One bar on standard error: redrawn in place on a terminal, plain lines
// (one per tenth) otherwise.
class ProgressLine {
 public:
  ProgressLine();
  // Draws `fraction` (0 to 1); the engine's progress callback.
  void Draw(float fraction);
  // Draws the full bar when the work is `complete` (otherwise the last
  // fraction once more) and ends the bar's line.
  void End(bool complete);

 private:
  bool terminal;
  float last = 0.0f;
  bool drawn = false;
  int lastPlainTenth = -1;
};

// The bar text for a fraction, e.g. "[########            ]  40%".
void FormatProgressLine(float fraction, char (&line)[64]);
