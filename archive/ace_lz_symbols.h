// How the encoder maps LZ77 steps onto method 1's symbols: literals, the
// four recent distances, new distances by bit length, and lengths counted
// from a base that depends on the distance.
#pragma once

#include <cstdint>

constexpr uint32_t kAceWindowBits = 20;
constexpr uint32_t kAceWindowSize = 1u << kAceWindowBits;
constexpr uint16_t kAceDictionaryParameter = kAceWindowBits - 10;

constexpr int kAceMainHighest = 282;
constexpr int kAceLengthHighest = 255;
constexpr int kAceMainSymbols = kAceMainHighest + 1;
constexpr int kAceLengthSymbols = kAceLengthHighest + 1;
constexpr int kAceRepSymbol = 256;       // 256..259: the recent distances, most recent first
constexpr int kAceDistanceSymbol = 260;  // 260 + bit length of a new distance
constexpr int kAceRecentCount = 4;
constexpr int32_t kAceLongestMatch = 259;
constexpr uint32_t kAceBlockSymbolsMax = 0x7FFF;  // the block header's 15-bit count

inline int AceBitLength(uint32_t v) { return v == 0 ? 0 : 32 - __builtin_clz(v); }

// Base lengths: the shortest match each kind of step can code.
inline int32_t AceNewBase(uint32_t distance) { return distance <= 255 ? 2 : distance <= 8191 ? 3 : 4; }
inline int32_t AceRepBase(int slot) { return slot < 2 ? 2 : 3; }

// The longest match each kind can code: its base plus the largest length symbol.
inline int32_t AceNewLongest(uint32_t distance) { return AceNewBase(distance) + kAceLengthHighest; }
inline int32_t AceRepLongest(int slot) { return AceRepBase(slot) + kAceLengthHighest; }

// A new distance d is sent as symbol 260 + c, c its bit length, followed by
// the c - 1 bits below its top bit (none for c < 2).
inline int AceDistanceExtraBits(int c) { return c < 2 ? 0 : c - 1; }

// The recent distances, most recent first. The decoder keeps them as a ring
// with a moving index; this is the same order, read from that index back.
struct AceRecent {
  uint32_t d[kAceRecentCount] = {};

  // A match with recent slot r: that distance moves to the front.
  void Use(int r) {
    const uint32_t v = d[r];
    for (int k = r; k > 0; --k) d[k] = d[k - 1];
    d[0] = v;
  }
  // A match with a new distance: it enters at the front, the oldest leaves.
  void Push(uint32_t distance) {
    d[3] = d[2];
    d[2] = d[1];
    d[1] = d[0];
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
  return {static_cast<uint16_t>(kAceRepSymbol + slot), static_cast<uint16_t>(length - AceRepBase(slot)), 0};
}
inline AceToken AceNewToken(uint32_t distance, int32_t length) {
  const int c = AceBitLength(distance);
  const uint32_t extra = c >= 2 ? distance - (1u << (c - 1)) : 0;
  return {static_cast<uint16_t>(kAceDistanceSymbol + c), static_cast<uint16_t>(length - AceNewBase(distance)), extra};
}
