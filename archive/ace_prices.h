// What each step costs under the codes a block would use: the parse weighs
// its choices with these, taken from the code widths the statistics of the
// steps just before would give.
#pragma once

#include <cstdint>

#include "archive/ace_lz_symbols.h"

// Symbol counts of a run of tokens.
struct AceHistogram {
  uint32_t main[kAceMainSymbols] = {};
  uint32_t length[kAceLengthSymbols] = {};
  uint32_t tokens = 0;

  void Add(const AceToken& t) {
    main[t.symbol] += 1;
    if (t.symbol >= kAceRecentSymbol) length[t.lengthSymbol] += 1;
    tokens += 1;
  }
  void Clear() { *this = AceHistogram(); }
  void Merge(const AceHistogram& other) {
    for (int s = 0; s < kAceMainSymbols; ++s) main[s] += other.main[s];
    for (int s = 0; s < kAceLengthSymbols; ++s) length[s] += other.length[s];
    tokens += other.tokens;
  }
  // Bits of the tokens under the codes a block of them would get, without the header.
  uint64_t CodedBits() const;
};

// Prices in sixteenths of a bit.
constexpr uint32_t kAcePriceScale = 16;

struct AcePrices {
  uint32_t main[kAceMainSymbols];
  uint32_t length[kAceLengthSymbols];

  // The prices of the code widths `h` would get. A symbol that `h` never
  // saw keeps its neutral price (Initial): the next block is new data,
  // which may well use it, and a prohibitive price would hide it from a
  // parse that starts from these prices.
  void FromHistogram(const AceHistogram& h);
  // A neutral start for the first tokens: bytes at 8 bits, matches by size.
  void Initial();

  uint32_t Literal(unsigned char byte) const { return main[byte]; }
  uint32_t Rep(int slot, int32_t length) const {
    return main[kAceRecentSymbol + slot] + this->length[length - AceRepBase(slot)];
  }
  // The part of a new-distance match that does not depend on its length.
  uint32_t Distance(uint32_t distance) const {
    const int c = AceBitLength(distance);
    return main[kAceNewDistanceSymbol + c] + kAcePriceScale * static_cast<uint32_t>(AceDistanceExtraBits(c));
  }
  uint32_t NewLength(uint32_t distance, int32_t length) const { return this->length[length - AceNewBase(distance)]; }
};
