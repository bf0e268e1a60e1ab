#include "payload/written_progress.h"

void WrittenProgress::Reset() {
  held.clear();
  shown = 0.0f;
}

void WrittenProgress::Report(float fraction, uint32_t needed) {
  if (!held.empty() && held.back().needed == needed)
    held.back().fraction = fraction;
  else
    held.push_back(Held{needed, fraction});
}

float WrittenProgress::Shown(uint32_t written) {
  while (!held.empty() && held.front().needed <= written) {
    shown = held.front().fraction;
    held.pop_front();
  }
  return shown;
}
