// The ACE decompressor: the window, stored copies through it, and the LZ77
// method with its block-wise canonical codes.
#include <cstdlib>
#include <cstring>

#include "archive/ace_huffman.h"
#include "archive/ace_reader.h"
#include "archive/ace_window.h"

namespace {

constexpr int kTableBits = 11;
constexpr int kPreCodeBits = 7;
constexpr uint32_t kRefillWord = 1022;  // the word index that triggers a refill
constexpr uint32_t kLongestMatch = 259;
constexpr int kHighestMain = 282;
constexpr int kHighestLength = 255;

int gWindowBitsLimit = kAceMaxWindowBits;

inline uint32_t LoadWord(const unsigned char* buffer, uint32_t index) {
  uint32_t v;
  std::memcpy(&v, buffer + 4 * index, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}

// The bit reader, held in locals while it works and kept in Ace in between.
// Ace holds the position as word index and bit index; here the unread bits
// sit in a 64-bit buffer instead, first bit on top and zeros below the
// `avail` valid ones, taken in a word at a time. After Fill() at least 32
// bits are valid, enough for any field (at most 21 bits) or for a main
// symbol followed by its distance bits (11 + 21).
//
// The buffer is refilled when word 1024 is wanted, which is later than the
// moment the word index reaches 1022; Store() catches up, so that every
// refill still happens within the same call, and nothing reads the packed
// bytes in between. The words taken are those the word-index reader would
// have seen: words 1022 and 1023 before the refill equal words 0 and 1 after it.
struct Bits {
  unsigned char* buffer;
  uint64_t bits;
  uint32_t avail;  // 0..64
  uint32_t next;   // the word that enters `bits` next, 2..1024

  void Load() {
    buffer = Ace.inputBuffer;
    // Between calls the word index is at most 1021, so both words exist.
    const uint32_t wordIndex = static_cast<uint32_t>(Ace.wordIndex);
    const uint32_t bitIndex = Ace.bitIndex;
    bits = ((static_cast<uint64_t>(LoadWord(buffer, wordIndex)) << 32) | LoadWord(buffer, wordIndex + 1)) << bitIndex;
    avail = 64 - bitIndex;
    next = wordIndex + 2;
  }
  void Store() {
    uint32_t position = 32 * next - avail;  // in bits from the buffer's start
    if (position >= 32 * kRefillWord) {
      Refill();
      position -= 32 * kRefillWord;
    }
    const uint32_t wordIndex = position / 32;
    const uint32_t bitIndex = position % 32;
    Ace.wordIndex = static_cast<int16_t>(wordIndex);
    Ace.bitIndex = bitIndex;
    Ace.code = bitIndex == 0
                   ? LoadWord(buffer, wordIndex)
                   : (LoadWord(buffer, wordIndex) << bitIndex) | (LoadWord(buffer, wordIndex + 1) >> (32 - bitIndex));
  }
  void Fill() {
    if (avail >= 32) return;
    if (next == 1024) {
      Refill();
      next = 2;
    }
    bits |= static_cast<uint64_t>(LoadWord(buffer, next)) << (32 - avail);
    avail += 32;
    ++next;
  }
  // The top k bits, 1 <= k <= avail.
  uint32_t Peek(uint32_t k) const { return static_cast<uint32_t>(bits >> (64 - k)); }
  void Consume(uint32_t k) {
    bits <<= k;
    avail -= k;
  }
  uint32_t Take(uint32_t k) {
    Fill();
    const uint32_t v = Peek(k);
    Consume(k);
    return v;
  }
  // Words 1022 and 1023 become 0 and 1; the rest as far as packed bytes go.
  // Words the packed bytes do not reach keep their stale contents.
  void Refill() {
    std::memmove(buffer, buffer + 4 * kRefillWord, 8);
    ReadPacked(buffer + 8, 4088);
  }
};

// Code widths for symbols 0..highest, sent as pre-coded differences modulo P
// with runs of repeats, then the lookup table from them.
bool ReadCodeWidths(Bits& bits, uint16_t* table, uint8_t* widths, int highest) {
  std::memset(widths, 0, static_cast<size_t>(highest));
  std::memset(table, 0, sizeof(uint16_t) << kTableBits);
  int n = static_cast<int>(bits.Take(9));
  if (n > highest) n = highest;
  const uint32_t base = bits.Take(4);
  const uint32_t p = bits.Take(4);
  uint8_t* pre = Ace.preWidths;
  for (uint32_t k = 0; k <= p; ++k) pre[k] = static_cast<uint8_t>(bits.Take(3));
  if (!BuildDecodeTable(kPreCodeBits, static_cast<int>(p), pre, table)) return false;

  int i = 0;
  while (i <= n) {
    bits.Fill();
    const uint16_t u = table[bits.Peek(kPreCodeBits)];
    bits.Consume(pre[u]);
    if (u < p) {
      widths[i++] = static_cast<uint8_t>(u);
      continue;
    }
    // The escape: a run of zero differences, that is of repeated widths.
    for (uint32_t run = bits.Take(4) + 4; run != 0 && i <= n; --run) widths[i++] = 0;
  }
  if (p != 0)
    for (i = 1; i <= n; ++i) widths[i] = static_cast<uint8_t>((widths[i - 1] + widths[i]) % p);
  for (i = 0; i <= n; ++i)
    if (widths[i] != 0) widths[i] = static_cast<uint8_t>(widths[i] + base);
  return BuildDecodeTable(kTableBits, n, widths, table);
}

// Both codes and the block's symbol count. False when a code does not fit its
// table; the symbol count then stays 0.
bool ReadBlockHeader() {
  Bits bits;
  bits.Load();
  const bool ok = ReadCodeWidths(bits, Ace.mainTable, Ace.mainWidths, kHighestMain) &&
                  ReadCodeWidths(bits, Ace.lengthTable, Ace.lengthWidths, kHighestLength);
  if (ok) {
    Ace.blockSymbols = static_cast<uint16_t>(bits.Take(15));
    for (int i = 0; i < (1 << kTableBits); ++i) {
      Ace.mainLookup[i] = Ace.mainTable[i] | (static_cast<uint32_t>(Ace.mainWidths[Ace.mainTable[i]]) << 16);
      Ace.lengthLookup[i] = Ace.lengthTable[i] | (static_cast<uint32_t>(Ace.lengthWidths[Ace.lengthTable[i]]) << 16);
    }
  }
  bits.Store();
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

// Copies `count` bytes of the window from `start` on, wrapping at its end.
void CopyOutOfWindow(unsigned char* destination, uint32_t start, uint32_t count) {
  const uint32_t size = Ace.windowMask + 1;
  const uint32_t first = count < size - start ? count : size - start;
  std::memcpy(destination, Ace.window + start, first);
  std::memcpy(destination + first, Ace.window, count - first);
}

void CopyIntoWindow(const unsigned char* source, uint32_t count) {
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

uint32_t CopyStored(unsigned char* destination, uint32_t n) {
  uint32_t total = 0;
  while (n != 0 && Ace.remaining > 0) {
    uint32_t k = n < 1024 ? n : 1024;
    if (static_cast<uint32_t>(Ace.remaining) < k) k = static_cast<uint32_t>(Ace.remaining);
    const uint32_t got = ReadPacked(destination + total, k);
    if (got == 0) break;
    total += got;
    n -= got;
    Ace.remaining -= static_cast<int32_t>(got);
  }
  // So that a later LZ77 entry of a solid archive can refer to these bytes.
  CopyIntoWindow(destination, total);
  return total;
}

uint32_t DecodeLz77(unsigned char* destination, uint32_t n) {
  AceReader& a = Ace;
  // The chunk is gathered in the window before it is copied out, so it must
  // not be longer than the window.
  if (n > a.windowMask + 1) n = a.windowMask + 1;
  int32_t fillLimit = static_cast<int32_t>(n) - static_cast<int32_t>(kLongestMatch);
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
  uint32_t recent[4];
  for (uint32_t k = 0; k < 4; ++k) recent[k] = a.recent[(a.distanceIndex - k) & 3];
  uint32_t distanceIndex = a.distanceIndex;
  Bits bits;
  bits.Load();
  while (fill < fillLimit) {
    if (blockSymbols == 0) {
      bits.Store();
      const bool ok = ReadBlockHeader();
      bits.Load();
      if (!ok) {
        // A code that does not fit: the chunk ends here, holding the
        // window's old bytes where new ones were due.
        fill = fillLimit;
        break;
      }
      blockSymbols = a.blockSymbols;
    }
    bits.Fill();
    const uint32_t entry = a.mainLookup[bits.Peek(kTableBits)];
    const uint32_t s = entry & 0xFFFF;
    bits.Consume(entry >> 16);
    blockSymbols = (blockSymbols - 1) & 0xFFFF;
    if (s < 256) {
      window[pos] = static_cast<unsigned char>(s);
      pos = (pos + 1) & mask;
      ++fill;
      continue;
    }
    uint32_t d;
    uint32_t base;
    if (s < 260) {
      // A recent distance, moved to the front; the ring's slot index stays.
      const uint32_t r = s - 256;
      d = recent[r];
      for (uint32_t k = r; k != 0; --k) recent[k] = recent[k - 1];
      recent[0] = d;
      base = r < 2 ? 2 : 3;
    } else {
      const uint32_t c = s - 260;
      d = c < 2 ? c : (1u << (c - 1)) + bits.Take(c - 1);
      // A new distance takes the next slot, over the oldest.
      recent[3] = recent[2];
      recent[2] = recent[1];
      recent[1] = recent[0];
      recent[0] = d;
      distanceIndex = (distanceIndex + 1) & 3;
      base = d <= 255 ? 2 : d <= 8191 ? 3 : 4;
    }
    bits.Fill();
    const uint32_t lengthEntry = a.lengthLookup[bits.Peek(kTableBits)];
    const uint32_t t = lengthEntry & 0xFFFF;
    bits.Consume(lengthEntry >> 16);
    const uint32_t length = t + base;
    fill += static_cast<int32_t>(length);
    pos = CopyMatch(window, mask, pos, d + 1, length);
  }
  bits.Store();
  a.blockSymbols = static_cast<uint16_t>(blockSymbols);
  a.distanceIndex = distanceIndex;
  for (uint32_t k = 0; k < 4; ++k) a.recent[(distanceIndex - k) & 3] = recent[k];
  a.windowPosition = pos;
  a.fillCount = fill;
  CopyOutOfWindow(destination, start, static_cast<uint32_t>(fill));
  a.remaining -= fill;
  return static_cast<uint32_t>(fill);
}

}  // namespace

void SetAceWindowBitsLimit(int bits) { gWindowBitsLimit = bits < kAceMaxWindowBits ? bits : kAceMaxWindowBits; }

bool AllocateAceWindow() {
  FreeAceWindow();
  Ace.firstEntry = true;
  // Below the minimum no entry could be decoded; give up rather than loop.
  for (int bits = gWindowBitsLimit; bits >= kAceMinWindowBits; --bits) {
    // Zeroed once, so that references before the first byte produced read
    // zeros rather than whatever the heap held.
    Ace.window = static_cast<unsigned char*>(std::calloc(size_t{1} << bits, 1));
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
  a.dataCrc = 0xFFFFFFFFu;
  a.remaining = static_cast<int32_t>(a.header.unpackedSize);
  if (a.method == 1) {
    if ((a.header.methodParameter & 15) + 10 > a.windowBits) {
      a.errorCode = kAceNoMemory;
      return;
    }
    ReadPacked(a.inputBuffer, 4096);
    a.wordIndex = 0;
    a.bitIndex = 0;
    a.code = LoadWord(a.inputBuffer, 0);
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
  if (Ace.method == 0) {
    count = CopyStored(destination, n);
  } else if (Ace.method == 1) {
    count = DecodeLz77(destination, n);
  } else {
    Ace.errorCode = kAceRefused;
  }
  Ace.dataCrc = AceCrc32(Ace.dataCrc, destination, count);
  return count;
}
