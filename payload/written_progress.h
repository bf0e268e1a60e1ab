// The bar follows what has been written. An entry handed to the pack may
// still be compressing on another thread, so a report made after it was
// handed over is held until the pack has written it.
#pragma once

#include <cstdint>
#include <deque>

class WrittenProgress {
 public:
  void Reset();
  // A fraction that holds once `needed` pack entries are written (the
  // entries the pack had accepted when it was reported).
  void Report(float fraction, uint32_t needed);
  // The latest fraction that holds with `written` entries written.
  float Shown(uint32_t written);

 private:
  struct Held {
    uint32_t needed;
    float fraction;
  };
  // Oldest first, at most one per entry the pack has not written yet.
  std::deque<Held> held;
  float shown = 0.0f;
};
