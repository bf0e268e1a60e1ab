#include "archive/ace_window.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "archive/ace_reader.h"

namespace {
int gWindowBitsLimit = kAceMaxWindowBits;
}  // namespace

void SetAceWindowBitsLimit(int bits) { gWindowBitsLimit = bits < kAceMaxWindowBits ? bits : kAceMaxWindowBits; }

bool AllocateAceWindow() {
  FreeAceWindow();
  Ace.firstEntry = true;
  // Below the minimum no entry could be decoded; give up rather than loop.
  for (int bits = gWindowBitsLimit; bits >= kAceMinWindowBits; --bits) {
    // Zeroed once, so that references before the first byte produced read
    // zeros rather than whatever the heap held.
    Ace.window = static_cast<unsigned char*>(std::calloc((size_t{1} << bits) + kAceWindowSlack, 1));
    if (Ace.window) {
      Ace.windowBits = static_cast<int16_t>(bits);
      Ace.windowMask = (1u << bits) - 1;
      Ace.windowPosition = 0;
      return true;
    }
  }
  return false;
}

void FreeAceWindow() {
  std::free(Ace.window);
  Ace.window = nullptr;
  Ace.windowBits = 0;
  Ace.windowMask = 0;
  Ace.windowPosition = 0;
}

void CopyIntoAceWindow(const unsigned char* source, uint32_t count) {
  const uint32_t size = Ace.windowMask + 1;
  while (count) {
    const uint32_t pos = Ace.windowPosition;
    const uint32_t piece = count < size - pos ? count : size - pos;
    std::memcpy(Ace.window + pos, source, piece);
    Ace.windowPosition = (pos + piece) & Ace.windowMask;
    source += piece;
    count -= piece;
  }
}

void CopyOutOfAceWindow(unsigned char* destination, uint32_t start, uint32_t count) {
  const uint32_t size = Ace.windowMask + 1;
  assert(Ace.window && start < size && count <= size);
  const uint32_t first = count < size - start ? count : size - start;
  std::memcpy(destination, Ace.window + start, first);
  std::memcpy(destination + first, Ace.window, count - first);
}
