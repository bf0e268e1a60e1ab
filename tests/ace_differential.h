// Runs an archive through the real decoder and through the plain one, the
// same walk for both, and tells where they part: in any byte a chunk
// produces, any chunk's count, the error code after it, or an entry's data
// CRC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/ace_format.h"
#include "archive/ace_reader.h"

namespace ace_fixture {

struct WalkBounds {
  uint32_t chunk = 2048;               // bytes asked of each DecodeChunk
  int entries = 1 << 20;               // file entries decoded at most
  int chunks = 1 << 30;                // chunks per entry at most
  int windowBits = kAceMaxWindowBits;  // where the window's allocation starts
  AceReader* reader = nullptr;         // the real decoder's reader (null: a fresh one each walk)
};

// Empty when the two agree; otherwise what differed, first.
std::string CompareDecoders(const unsigned char* bytes, size_t size, const WalkBounds& bounds);

}  // namespace ace_fixture
