// The ACE decompressor: the window, stored copies through it, and the LZ77
// method with its block-wise canonical codes.
#include <cassert>
#include <cstring>

#include "archive/ace_bit_stream.h"
#include "archive/ace_crc.h"
#include "archive/ace_format.h"
#include "archive/ace_huffman.h"
#include "archive/ace_reader.h"
#include "archive/ace_window.h"

namespace {

AceBitReader ReaderAtAce() {
  AceBitReader bits(Ace.inputBuffer, ReadPacked);
  bits.Load(static_cast<uint32_t>(Ace.wordIndex), Ace.bitIndex);
  return bits;
}

void StoreToAce(AceBitReader& bits) { bits.Store(&Ace.wordIndex, &Ace.bitIndex, &Ace.code); }

// Code widths for symbols 0..highest, sent as pre-coded differences modulo P
// with runs of repeats, then the lookup table from them.
bool ReadCodeWidths(AceBitReader& bits, uint16_t* table, uint8_t* widths, int highest) {
  std::memset(widths, 0, static_cast<size_t>(highest));
  std::memset(table, 0, sizeof(uint16_t) * kAceTableSize);
  int n = static_cast<int>(bits.Take(kAceWidthCountBits));
  if (n > highest) n = highest;
  const uint32_t base = bits.Take(kAceWidthBaseBits);
  const uint32_t p = bits.Take(kAcePreCodeHighestBits);
  uint8_t* pre = Ace.preWidths;
  for (uint32_t k = 0; k <= p; ++k) pre[k] = static_cast<uint8_t>(bits.Take(kAcePreCodeWidthBits));
  if (!BuildDecodeTable(kAcePreCodeBits, static_cast<int>(p), pre, table)) return false;

  int i = 0;
  while (i <= n) {
    bits.Fill();
    const uint16_t u = table[bits.Peek(kAcePreCodeBits)];
    bits.Consume(pre[u]);
    if (u < p) {
      widths[i++] = static_cast<uint8_t>(u);
      continue;
    }
    // The escape: a run of zero differences, that is of repeated widths.
    for (uint32_t run = bits.Take(kAceEscapeRunBits) + kAceEscapeRunMin; run != 0 && i <= n; --run) widths[i++] = 0;
  }
  if (p != 0)
    for (i = 1; i <= n; ++i) widths[i] = static_cast<uint8_t>((widths[i - 1] + widths[i]) % p);
  for (i = 0; i <= n; ++i)
    if (widths[i] != 0) widths[i] = static_cast<uint8_t>(widths[i] + base);
  return BuildDecodeTable(kAceTableBits, n, widths, table);
}

// Both codes and the block's symbol count. False when a code does not fit its
// table; the symbol count then stays 0.
bool ReadBlockHeader() {
  AceBitReader bits = ReaderAtAce();
  const bool ok = ReadCodeWidths(bits, Ace.mainTable, Ace.mainWidths, kAceMainHighest) &&
                  ReadCodeWidths(bits, Ace.lengthTable, Ace.lengthWidths, kAceLengthHighest);
  if (ok) {
    Ace.blockSymbols = static_cast<uint16_t>(bits.Take(kAceBlockCountBits));
    for (uint32_t i = 0; i < kAceTableSize; ++i) {
      Ace.mainLookup[i] = Ace.mainTable[i] | (static_cast<uint32_t>(Ace.mainWidths[Ace.mainTable[i]]) << 16);
      Ace.lengthLookup[i] = Ace.lengthTable[i] | (static_cast<uint32_t>(Ace.lengthWidths[Ace.lengthTable[i]]) << 16);
    }
  }
  StoreToAce(bits);
  return ok;
}

inline void Copy8(unsigned char* to, const unsigned char* from) {
  uint64_t v;
  std::memcpy(&v, from, 8);
  std::memcpy(to, &v, 8);
}

inline void Copy4(unsigned char* to, const unsigned char* from) {
  uint32_t v;
  std::memcpy(&v, from, 4);
  std::memcpy(to, &v, 4);
}

// Copies `length` bytes from `back` bytes behind pos, with the effect of a
// byte-by-byte copy in increasing order (so an overlapping source repeats
// what it produces); returns the new pos. Writes no byte of the window
// outside the match: the bytes ahead of it are the oldest of the window,
// which a later match may still read.
inline uint32_t CopyMatch(unsigned char* window, uint32_t mask, uint32_t pos, uint32_t back, uint32_t length) {
  assert(pos <= mask && length <= kAceLongestMatch && length <= mask + 1 && ((mask + 1) & mask) == 0);
  uint32_t src = (pos - back) & mask;
  const uint32_t size = mask + 1;
  if (pos + length > size || src + length > size) {
    for (; length; --length) {
      window[pos] = window[src];
      pos = (pos + 1) & mask;
      src = (src + 1) & mask;
    }
    return pos;
  }
  unsigned char* to = window + pos;
  const unsigned char* from = window + src;
  const uint32_t apart = src < pos ? pos - src : src - pos;
  if (apart >= 8) {
    // Every piece reads only bytes already final: those written by earlier
    // pieces (8 or more behind) or those not touched by this copy. The last
    // piece ends exactly at the match's end and may rewrite bytes of the one
    // before it with the same values.
    if (length >= 8) {
      uint32_t k = 0;
      for (; k + 8 < length; k += 8) Copy8(to + k, from + k);
      Copy8(to + length - 8, from + length - 8);
    } else if (length >= 4) {
      Copy4(to, from);
      Copy4(to + length - 4, from + length - 4);
    } else {
      for (uint32_t k = 0; k < length; ++k) to[k] = from[k];
    }
  } else if (src + 1 == pos) {
    std::memset(to, *from, length);
  } else {
    for (uint32_t k = 0; k < length; ++k) to[k] = from[k];
  }
  return (pos + length) & mask;
}

uint32_t CopyStored(unsigned char* destination, uint32_t n) {
  uint32_t total = 0;
  while (n != 0 && Ace.remaining > 0) {
    uint32_t k = n < kAceStoredPiece ? n : kAceStoredPiece;
    if (static_cast<uint32_t>(Ace.remaining) < k) k = static_cast<uint32_t>(Ace.remaining);
    const uint32_t got = ReadPacked(destination + total, k);
    if (got == 0) break;
    total += got;
    n -= got;
    Ace.remaining -= static_cast<int32_t>(got);
  }
  // So that a later LZ77 entry of a solid archive can refer to these bytes.
  CopyIntoAceWindow(destination, total);
  return total;
}

uint32_t DecodeLz77(unsigned char* destination, uint32_t n) {
  AceReader& a = Ace;
  // The chunk is gathered in the window before it is copied out, so it must
  // not be longer than the window.
  if (n > a.windowMask + 1) n = a.windowMask + 1;
  int32_t fillLimit = static_cast<int32_t>(n) - static_cast<int32_t>(kAceLongestMatch);
  if (a.remaining < fillLimit) fillLimit = a.remaining;
  a.fillLimit = fillLimit;
  a.fillCount = 0;
  if (a.remaining <= 0 || fillLimit <= 0) return 0;

  const uint32_t start = a.windowPosition;
  unsigned char* const window = a.window;
  const uint32_t mask = a.windowMask;
  uint32_t pos = start;
  int32_t fill = 0;
  uint32_t blockSymbols = a.blockSymbols;
  // The recent distances in locals, most recent first: recent[k] here is
  // the ring's slot (distance index - k) mod 4.
  uint32_t recent[kAceRecentCount];
  for (uint32_t k = 0; k < kAceRecentCount; ++k) recent[k] = a.recent[(a.distanceIndex - k) & 3];
  uint32_t distanceIndex = a.distanceIndex;
  AceBitReader bits = ReaderAtAce();
  while (fill < fillLimit) {
    if (blockSymbols == 0) {
      StoreToAce(bits);
      const bool ok = ReadBlockHeader();
      bits = ReaderAtAce();
      if (!ok) {
        // A code that does not fit: the chunk ends here, holding the
        // window's old bytes where new ones were due.
        fill = fillLimit;
        break;
      }
      blockSymbols = a.blockSymbols;
    }
    bits.Fill();
    const uint32_t entry = a.mainLookup[bits.Peek(kAceTableBits)];
    const uint32_t s = entry & 0xFFFF;
    bits.Consume(entry >> 16);
    blockSymbols = (blockSymbols - 1) & 0xFFFF;
    if (s < kAceLiteralCount) {
      window[pos] = static_cast<unsigned char>(s);
      pos = (pos + 1) & mask;
      ++fill;
      continue;
    }
    uint32_t d;
    uint32_t base;
    if (s < kAceNewDistanceSymbol) {
      // A recent distance, moved to the front; the ring's slot index stays.
      const uint32_t r = s - kAceRecentSymbol;
      d = recent[r];
      for (uint32_t k = r; k != 0; --k) recent[k] = recent[k - 1];
      recent[0] = d;
      base = AceRecentBaseLength(r);
    } else {
      const uint32_t c = s - kAceNewDistanceSymbol;
      d = c < 2 ? c : (1u << (c - 1)) + bits.Take(c - 1);
      // A new distance takes the next slot, over the oldest.
      recent[3] = recent[2];
      recent[2] = recent[1];
      recent[1] = recent[0];
      recent[0] = d;
      distanceIndex = (distanceIndex + 1) & 3;
      base = AceNewBaseLength(d);
    }
    bits.Fill();
    const uint32_t lengthEntry = a.lengthLookup[bits.Peek(kAceTableBits)];
    const uint32_t t = lengthEntry & 0xFFFF;
    bits.Consume(lengthEntry >> 16);
    const uint32_t length = t + base;
    fill += static_cast<int32_t>(length);
    pos = CopyMatch(window, mask, pos, d + 1, length);
  }
  StoreToAce(bits);
  a.blockSymbols = static_cast<uint16_t>(blockSymbols);
  a.distanceIndex = distanceIndex;
  for (uint32_t k = 0; k < kAceRecentCount; ++k) a.recent[(distanceIndex - k) & 3] = recent[k];
  a.windowPosition = pos;
  a.fillCount = fill;
  CopyOutOfAceWindow(destination, start, static_cast<uint32_t>(fill));
  a.remaining -= fill;
  return static_cast<uint32_t>(fill);
}

}  // namespace

void InitEntry() {
  AceReader& a = Ace;
  if (!a.window || !a.inputBuffer) {
    a.errorCode = kAceNoMemory;
    return;
  }
  if (a.header.flags & kAceFlagRefused) {
    a.errorCode = kAceRefused;
    return;
  }
  a.method = a.header.method;
  a.dataCrc = kAceCrcStart;
  a.remaining = static_cast<int32_t>(a.header.unpackedSize);
  if (a.method == kAceMethodLz77) {
    if ((a.header.methodParameter & kAceParameterMask) + kAceMinWindowBits > a.windowBits) {
      a.errorCode = kAceNoMemory;
      return;
    }
    ReadPacked(a.inputBuffer, kAceInputBytes);
    a.wordIndex = 0;
    a.bitIndex = 0;
    a.code = LoadAceWord(a.inputBuffer, 0);
    a.blockSymbols = 0;
  }
  if (!a.solid || a.firstEntry) a.windowPosition = 0;
  for (uint32_t& r : a.recent) r = 0;
  a.distanceIndex = 0;
  a.firstEntry = false;
}

uint32_t DecodeChunk(unsigned char* destination, uint32_t n) {
  if (Ace.errorCode != kAceOk || !Ace.window || !Ace.inputBuffer) return 0;
  uint32_t count = 0;
  if (Ace.method == kAceMethodStored) {
    count = CopyStored(destination, n);
  } else if (Ace.method == kAceMethodLz77) {
    count = DecodeLz77(destination, n);
  } else {
    Ace.errorCode = kAceRefused;
  }
  Ace.dataCrc = AceCrc32(Ace.dataCrc, destination, count);
  return count;
}
