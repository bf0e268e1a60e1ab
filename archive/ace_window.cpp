#include "archive/ace_window.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "archive/ace_crc.h"
#include "archive/ace_reader.h"

namespace {
int gWindowBitsLimit = kAceMaxWindowBits;

// A window FreeAceWindow gave back while windows are kept, the size it was
// allocated with, and how many of its first bytes were written since it was
// last all zero. A smaller window is the start of a larger one.
bool gKeepWindow = false;
unsigned char* gSpare = nullptr;
int gSpareBits = 0;
size_t gSpareTouched = 0;
int gAllocatedBits = 0;  // the same two for the window in use
size_t gTouched = 0;

size_t WindowBytes(int bits) { return (size_t{1} << bits) + kAceWindowSlack; }

// Zeroed, so that references before the first byte produced read zeros
// rather than whatever the heap (or the archive read before) left there. A
// kept window needs clearing only as far as it was written.
unsigned char* NewWindow(int bits) {
  gTouched = 0;
  if (gSpare && gSpareBits >= bits) {
    unsigned char* window = gSpare;
    gSpare = nullptr;
    gAllocatedBits = gSpareBits;
    std::memset(window, 0, gSpareTouched);
    return window;
  }
  gAllocatedBits = bits;
  return static_cast<unsigned char*>(std::calloc(WindowBytes(bits), 1));
}

}  // namespace

void SetAceWindowBitsLimit(int bits) { gWindowBitsLimit = bits < kAceMaxWindowBits ? bits : kAceMaxWindowBits; }

void KeepAceWindow(bool keep) {
  gKeepWindow = keep;
  if (!keep) {
    std::free(gSpare);
    gSpare = nullptr;
  }
}

bool AllocateAceWindow() {
  FreeAceWindow();
  Ace.firstEntry = true;
  // Below the minimum no entry could be decoded; give up rather than loop.
  for (int bits = gWindowBitsLimit; bits >= kAceMinWindowBits; --bits) {
    Ace.window = NewWindow(bits);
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
  if (gKeepWindow && Ace.window) {
    std::free(gSpare);
    gSpare = Ace.window;
    gSpareBits = gAllocatedBits;
    gSpareTouched = gTouched;
  } else {
    std::free(Ace.window);
  }
  Ace.window = nullptr;
  Ace.windowBits = 0;
  Ace.windowMask = 0;
  Ace.windowPosition = 0;
}

uint32_t CopyIntoAceWindow(const unsigned char* source, uint32_t count, uint32_t crc) {
  const uint32_t size = Ace.windowMask + 1;
  while (count) {
    const uint32_t pos = Ace.windowPosition;
    const uint32_t piece = count < size - pos ? count : size - pos;
    crc = AceCrc32Copy(crc, source, piece, Ace.window + pos);
    if (pos + piece > gTouched) gTouched = pos + piece;
    Ace.windowPosition = (pos + piece) & Ace.windowMask;
    source += piece;
    count -= piece;
  }
  return crc;
}
