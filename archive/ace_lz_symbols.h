// How the encoder turns LZ77 steps into method 1's symbols (the numbers are
// the format's, in ace_format.h): a literal, a match through one of the
// recent distances, or a match with a new distance sent by its bit length.
#pragma once

#include <cstdint>

#include "archive/ace_format.h"

inline int AceBitLength(uint32_t v) { return v == 0 ? 0 : 32 - __builtin_clz(v); }

// Match lengths are signed here: they are compared with counts of bytes left.
inline int32_t AceNewBase(uint32_t distance) { return static_cast<int32_t>(AceNewBaseLength(distance)); }
inline int32_t AceRepBase(int slot) { return static_cast<int32_t>(AceRecentBaseLength(static_cast<uint32_t>(slot))); }
// The longest match each kind can code: its base plus the largest length symbol.
inline int32_t AceNewLongest(uint32_t distance) { return AceNewBase(distance) + kAceLengthHighest; }
inline int32_t AceRepLongest(int slot) { return AceRepBase(slot) + kAceLengthHighest; }
constexpr int32_t kAceMatchMost = static_cast<int32_t>(kAceLongestMatch);

// A new distance d goes as symbol kAceNewDistanceSymbol + c, c its bit
// length, followed by the c - 1 bits below its top bit (none for c < 2).
inline int AceDistanceExtraBits(int c) { return c < 2 ? 0 : c - 1; }

// The recent distances, most recent first. The decoder keeps them as a ring
// with a moving index; this is the same order, read from that index back.
struct AceRecent {
  uint32_t d[kAceRecentCount] = {};

  // A match through slot r: that distance moves to the front.
  void Use(int r) {
    const uint32_t v = d[r];
    for (int k = r; k > 0; --k) d[k] = d[k - 1];
    d[0] = v;
  }
  // A match with a new distance: it enters at the front, the oldest leaves.
  void Push(uint32_t distance) {
    for (int k = kAceRecentCount - 1; k > 0; --k) d[k] = d[k - 1];
    d[0] = distance;
  }
};

// One coded step, as the block writer needs it.
struct AceToken {
  uint16_t symbol;        // main-code symbol
  uint16_t lengthSymbol;  // length-code symbol (matches only)
  uint32_t extra;         // the bits below a new distance's top bit
};

inline AceToken AceLiteralToken(unsigned char byte) { return {byte, 0, 0}; }
inline AceToken AceRepToken(int slot, int32_t length) {
  return {static_cast<uint16_t>(kAceRecentSymbol + slot), static_cast<uint16_t>(length - AceRepBase(slot)), 0};
}
inline AceToken AceNewToken(uint32_t distance, int32_t length) {
  const int c = AceBitLength(distance);
  const uint32_t extra = c >= 2 ? distance - (1u << (c - 1)) : 0;
  return {static_cast<uint16_t>(kAceNewDistanceSymbol + c), static_cast<uint16_t>(length - AceNewBase(distance)),
          extra};
}
