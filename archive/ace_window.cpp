#include "archive/ace_window.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "archive/ace_crc.h"
#include "archive/ace_reader_state.h"

namespace {

size_t WindowBytes(int bits) { return (size_t{1} << bits) + kAceWindowSlack; }

// Zeroed, so that references before the first byte produced read zeros
// rather than whatever the heap (or the archive read before) left there. A
// kept window needs clearing only as far as it was written.
unsigned char* NewWindow(AceReader& ace, int bits) {
  ace.touched = 0;
  if (ace.spare && ace.spareBits >= bits) {
    unsigned char* window = ace.spare;
    ace.spare = nullptr;
    ace.allocatedBits = ace.spareBits;
    std::memset(window, 0, ace.spareTouched);
    return window;
  }
  ace.allocatedBits = bits;
  return static_cast<unsigned char*>(std::calloc(WindowBytes(bits), 1));
}

}  // namespace

void SetAceWindowBitsLimit(AceReader& ace, int bits) {
  ace.windowBitsLimit = bits < kAceMaxWindowBits ? bits : kAceMaxWindowBits;
}

void KeepAceWindow(AceReader& ace, bool keep) {
  ace.keepWindow = keep;
  if (!keep) {
    std::free(ace.spare);
    ace.spare = nullptr;
  }
}

bool AllocateAceWindow(AceReader& ace) {
  FreeAceWindow(ace);
  ace.firstEntry = true;
  // Below the minimum no entry could be decoded; give up rather than loop.
  const int limit = ace.windowBitsLimit ? ace.windowBitsLimit : kAceMaxWindowBits;
  for (int bits = limit; bits >= kAceMinWindowBits; --bits) {
    ace.window = NewWindow(ace, bits);
    if (ace.window) {
      ace.windowBits = static_cast<int16_t>(bits);
      ace.windowMask = (1u << bits) - 1;
      ace.windowPosition = 0;
      return true;
    }
  }
  return false;
}

void FreeAceWindow(AceReader& ace) {
  if (ace.keepWindow && ace.window) {
    std::free(ace.spare);
    ace.spare = ace.window;
    ace.spareBits = ace.allocatedBits;
    ace.spareTouched = ace.touched;
  } else {
    std::free(ace.window);
  }
  ace.window = nullptr;
  ace.windowBits = 0;
  ace.windowMask = 0;
  ace.windowPosition = 0;
}

uint32_t CopyIntoAceWindow(AceReader& ace, const unsigned char* source, uint32_t count, uint32_t crc) {
  const uint32_t size = ace.windowMask + 1;
  while (count) {
    const uint32_t pos = ace.windowPosition;
    const uint32_t piece = count < size - pos ? count : size - pos;
    crc = AceCrc32Copy(crc, source, piece, ace.window + pos);
    if (pos + piece > ace.touched) ace.touched = pos + piece;
    ace.windowPosition = (pos + piece) & ace.windowMask;
    source += piece;
    count -= piece;
  }
  return crc;
}
