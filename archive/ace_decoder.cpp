// The ACE decompressor: stored copies through the window, and the LZ77
// method with its block-wise canonical codes.
//
// An entry's packed bytes may end before its output does (a cut or edited
// archive). The decoder then stops at the first symbol or block header whose
// bits reach past the last real packed byte, with kAceReadError: no byte is
// produced from bits the archive does not hold.
#include <cassert>
#include <cstring>

#include "archive/ace_bit_stream.h"
#include "archive/ace_crc.h"
#include "archive/ace_format.h"
#include "archive/ace_huffman.h"
#include "archive/ace_reader.h"
#include "archive/ace_window.h"

// The hot loop's helpers, inlined whole into each variant of it below.
#if defined(__GNUC__)
#define ACE_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define ACE_ALWAYS_INLINE inline
#endif

namespace {

// Lookup entries: the symbol above, its width in the low bits.
constexpr uint32_t kWidthBits = kAceLookupWidthBits;
constexpr uint32_t kWidthMask = (1u << kWidthBits) - 1;
constexpr uint32_t kIndexShift = 64 - kAceTableBits;  // the top table bits of a 64-bit look-ahead

inline AceBitReader ReaderAtAce(AceReader& ace) {
  AceBitReader bits(ace.inputBuffer, ace, ReadPacked);
  bits.Load(static_cast<uint32_t>(ace.wordIndex), ace.bitIndex, ace.inputReal);
  return bits;
}

// Takes a copy, so that the caller's reader never has its address taken and
// can live in registers.
inline void StoreToAce(AceReader& ace, AceBitReader bits) {
  bits.Store(&ace.wordIndex, &ace.bitIndex, &ace.code, &ace.inputReal);
}

// Code widths for symbols 0..highest, sent as pre-coded differences modulo P
// with runs of repeats, then the lookup table from them.
// The code's table starts cleared and takes the pre-code's table in its first
// entries; only those can differ from 0, so they alone are kept.
bool ReadCodeWidths(AceReader& ace, AceBitReader& bits, uint16_t* lookup, uint8_t* widths, int highest) {
  std::memset(widths, 0, static_cast<size_t>(highest));
  uint16_t table[kAcePreCodeTableSize] = {};
  int n = static_cast<int>(bits.Take(kAceWidthCountBits));
  if (n > highest) n = highest;
  const uint32_t base = bits.Take(kAceWidthBaseBits);
  const uint32_t p = bits.Take(kAcePreCodeHighestBits);
  uint8_t* pre = ace.preWidths;
  for (uint32_t k = 0; k <= p; ++k) pre[k] = static_cast<uint8_t>(bits.Take(kAcePreCodeWidthBits));
  if (!BuildDecodeTable(kAcePreCodeBits, static_cast<int>(p), pre, table)) return false;

  // The pre-code's symbols with their widths, for one lookup each.
  uint8_t preLookup[kAcePreCodeTableSize];
  for (uint32_t k = 0; k < kAcePreCodeTableSize; ++k)
    preLookup[k] = static_cast<uint8_t>((table[k] << 4) | pre[table[k]]);
  static_assert(kAcePreCodeMaxHighest < 16 && kAcePreCodeBits < 16, "a pre-code symbol and width share a byte");

  int i = 0;
  while (i <= n) {
    // Enough bits at hand for a pre-code symbol and an escape's run.
    if (bits.Available() < kAcePreCodeBits + kAceEscapeRunBits) {
      if (bits.Due()) bits.Refill();
      bits.Fill();
    }
    const uint32_t entry = preLookup[bits.Top() >> (64 - kAcePreCodeBits)];
    const uint32_t u = entry >> 4;
    bits.Consume(entry & 15);
    if (u < p) {
      widths[i++] = static_cast<uint8_t>(u);
      continue;
    }
    // The escape: a run of zero differences, that is of repeated widths.
    uint32_t run = static_cast<uint32_t>(bits.Top() >> (64 - kAceEscapeRunBits)) + kAceEscapeRunMin;
    bits.Consume(kAceEscapeRunBits);
    for (; run != 0 && i <= n; --run) widths[i++] = 0;
  }
  // Differences modulo P: each difference and the width before it are below
  // P, so one subtraction reduces their sum.
  if (p != 0)
    for (i = 1; i <= n; ++i) {
      const uint32_t sum = static_cast<uint32_t>(widths[i - 1]) + widths[i];
      widths[i] = static_cast<uint8_t>(sum >= p ? sum - p : sum);
    }
  for (i = 0; i <= n; ++i)
    if (widths[i] != 0) widths[i] = static_cast<uint8_t>(widths[i] + base);
  return BuildDecodeTable(kAceTableBits, n, widths, table, lookup, kAcePreCodeTableSize);
}

enum class BlockHeader { kRead, kBadCode, kOverran };

// Both codes and the block's symbol count, read from where the reader's bits
// stand. A code that does not fit its table leaves the symbol count 0.
BlockHeader ReadBlockHeader(AceReader& ace) {
  AceBitReader bits = ReaderAtAce(ace);
  const bool ok = ReadCodeWidths(ace, bits, ace.mainLookup, ace.mainWidths, kAceMainHighest) &&
                  ReadCodeWidths(ace, bits, ace.lengthLookup, ace.lengthWidths, kAceLengthHighest);
  if (ok) ace.blockSymbols = static_cast<uint16_t>(bits.Take(kAceBlockCountBits));
  const bool overran = bits.Overran();
  StoreToAce(ace, bits);
  if (overran) return BlockHeader::kOverran;
  if (!ok) return BlockHeader::kBadCode;
  return BlockHeader::kRead;
}

inline void Copy8(unsigned char* to, const unsigned char* from) {
  uint64_t v;
  std::memcpy(&v, from, 8);
  std::memcpy(to, &v, 8);
}

// Copies `length` bytes to `to` from `behind` bytes before it in the same
// buffer (1 <= behind), with the effect of a byte-by-byte copy in increasing
// order, so that a near source repeats what the copy produces. Works in whole
// 8-byte pieces and may write up to 7 bytes past the end.
inline void CopyWithin(unsigned char* to, uint32_t behind, uint32_t length) {
  const unsigned char* from = to - behind;
  if (behind >= 8) {
    // Each piece reads bytes that are final: 8 or more behind what it writes.
    for (uint32_t k = 0; k < length; k += 8) Copy8(to + k, from + k);
  } else if (behind == 1) {
    const uint64_t repeated = *from * 0x0101010101010101ull;
    for (uint32_t k = 0; k < length; k += 8) std::memcpy(to + k, &repeated, 8);
  } else {
    // The source repeats its first `behind` bytes: the repeat is built in a
    // register from them, byte by byte (a wider load of bytes written just
    // before, by several stores, would wait for them to reach the cache),
    // and stored 8 bytes at a time, a whole number of repeats apart.
    static constexpr uint8_t kStride[8] = {0, 8, 8, 6, 8, 5, 6, 7};  // the greatest multiple of 8 or less
    uint64_t repeat = 0;
    for (uint32_t k = 0; k < behind; ++k) repeat |= static_cast<uint64_t>(from[k]) << (8 * k);
    repeat |= repeat << (8 * behind);
    if (behind < 4) repeat |= repeat << (16 * behind);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    repeat = __builtin_bswap64(repeat);
#endif
    const uint32_t stride = kStride[behind];
    for (uint32_t k = 0; k < length; k += stride) std::memcpy(to + k, &repeat, 8);
  }
}

// The LZ77 chunk is decoded straight into the destination; the window still
// holds the bytes before the chunk (it receives the chunk's bytes when the
// chunk ends). A match reaches back `back` bytes from out + fill: into the
// chunk, into the window behind it (position `start` is where the chunk
// begins in it), or across both.
struct ChunkOutput {
  unsigned char* out;
  uint32_t size;  // bytes of the destination; the fast copies stay within it
  const unsigned char* window;
  uint32_t mask;
  uint32_t start;
};

// The byte at `offset` from the chunk's start, negative offsets lying in the
// window before it.
inline unsigned char ChunkByte(const ChunkOutput& c, int64_t offset) {
  return offset >= 0 ? c.out[offset] : c.window[(c.start + static_cast<uint32_t>(offset)) & c.mask];
}

inline void Copy16(unsigned char* to, const unsigned char* from) {
  unsigned char v[16];
  std::memcpy(v, from, 16);
  std::memcpy(to, v, 16);
}

// A match copy goes in pieces of 16 bytes; it may overrun by its first two
// pieces, or by its last.
constexpr uint32_t kCopyPiece = 16;
constexpr uint32_t kCopyOverrun = 32;
static_assert(kAceWindowSlack >= kCopyOverrun, "a last piece may read past the window's end");

// Copies a match of `length` bytes from `back` bytes behind out + fill (back
// taken modulo the window size, as the format's masked positions do).
inline void CopyMatch(const ChunkOutput& c, uint32_t fill, uint32_t back, uint32_t length) {
  assert(length <= kAceLongestMatch && back >= 1 && back <= c.mask + 1);
  unsigned char* to = c.out + fill;
  if (fill + length + kCopyOverrun <= c.size) {
    // The source in the chunk, or wholly in one piece of the window before
    // it; chosen without a branch, since either is as likely.
    const bool inChunk = back <= fill;
    const uint32_t from = (c.start + fill - back) & c.mask;  // in the window, when not in the chunk
    const unsigned char* source = inChunk ? to - back : c.window + from;
    const bool wide = inChunk ? back >= kCopyPiece : back - fill >= length && from + length <= c.mask + 1;
    if (wide) {
      // Pieces 16 or more behind what they write, or from the other buffer,
      // read only final bytes; bytes read past the window's end (its slack)
      // land past the match.
      // Two pieces first: most matches end within them, without a loop.
      Copy16(to, source);
      Copy16(to + 16, source + 16);
      for (uint32_t k = 32; k < length; k += 16) Copy16(to + k, source + k);
      return;
    }
    if (inChunk) {
      CopyWithin(to, back, length);
      return;
    }
  }
  // Near the destination's end, across the window's end, or across the
  // chunk's start: byte by byte.
  const int64_t source = static_cast<int64_t>(fill) - back;
  for (uint32_t k = 0; k < length; ++k) to[k] = ChunkByte(c, source + k);
}

uint32_t CopyStored(AceReader& ace, unsigned char* destination, uint32_t n) {
  uint32_t total = 0;
  while (n != 0 && ace.remaining > 0) {
    uint32_t k = n < kAceStoredPiece ? n : kAceStoredPiece;
    if (static_cast<uint32_t>(ace.remaining) < k) k = static_cast<uint32_t>(ace.remaining);
    const uint32_t got = ReadPacked(ace, destination + total, k);
    if (got == 0) {
      // The packed bytes ended before the entry did.
      if (ace.errorCode == kAceOk) ace.errorCode = kAceReadError;
      break;
    }
    total += got;
    n -= got;
    ace.remaining -= static_cast<int32_t>(got);
  }
  // So that a later LZ77 entry of a solid archive can refer to these bytes.
  ace.dataCrc = CopyIntoAceWindow(ace, destination, total, ace.dataCrc);
  return total;
}

// The most bits one pass of the loop below consumes: a run of literals from
// one fill (at most 63 bits), or a match (11 + 21 + 11 bits).
constexpr uint32_t kMostBitsPerPass = 64;

// Below this position a pass needs neither a refill nor a check against the
// end of the real packed bytes.
inline uint32_t QuietUntil(uint32_t realBits) {
  const uint32_t safe = realBits > kMostBitsPerPass ? realBits - kMostBitsPerPass : 0;
  return safe < 32 * kAceRefillWord ? safe : 32 * kAceRefillWord;
}

// The recent distances, most recent first: r0 is the ring's slot at the
// distance index, r1 the one before, and so on.
struct RecentDistances {
  uint32_t r0, r1, r2, r3;
  uint32_t index;  // the ring's distance index
};

// The distance of match symbol `s` (256 or more), its distance bits read
// and the recent distances moved on as the format does; returns the base
// length. The bits of the main symbol are consumed already, and at least 21
// bits are at hand.
ACE_ALWAYS_INLINE uint32_t MatchDistance(uint32_t s, AceBitReader& bits, RecentDistances& recent, uint32_t* distance) {
  uint32_t d;
  if (s < kAceNewDistanceSymbol) {
    // Selects rather than branches: r is as unforeseeable as the data.
    const uint32_t r = s - kAceRecentSymbol;
    d = r == 0 ? recent.r0 : r == 1 ? recent.r1 : r == 2 ? recent.r2 : recent.r3;
    recent.r3 = r >= 3 ? recent.r2 : recent.r3;
    recent.r2 = r >= 2 ? recent.r1 : recent.r2;
    recent.r1 = r >= 1 ? recent.r0 : recent.r1;
    recent.r0 = d;
    *distance = d;
    return AceRecentBaseLength(r);
  }
  const uint32_t cls = s - kAceNewDistanceSymbol;
  if (cls < 2) {
    d = cls;
  } else {
    d = (1u << (cls - 1)) + static_cast<uint32_t>(bits.Top() >> (64 - (cls - 1)));
    bits.Consume(cls - 1);
  }
  // A new distance takes the next slot, over the oldest.
  recent.r3 = recent.r2;
  recent.r2 = recent.r1;
  recent.r1 = recent.r0;
  recent.r0 = d;
  recent.index = (recent.index + 1) & 3;
  *distance = d;
  return AceNewBaseLength(d);
}

// The most bits one symbol takes: a main code, distance bits, a length code.
constexpr uint32_t kMostBitsPerSymbol = kAceTableBits + kAceMaxDistanceBits + kAceTableBits;

ACE_ALWAYS_INLINE uint32_t DecodeLz77Body(AceReader& a, unsigned char* destination, uint32_t n) {
  // The chunk takes the place of as many window bytes, so it must not be
  // longer than the window.
  if (n > a.windowMask + 1) n = a.windowMask + 1;
  int32_t fillLimit = static_cast<int32_t>(n) - static_cast<int32_t>(kAceLongestMatch);
  if (a.remaining < fillLimit) fillLimit = a.remaining;
  a.fillLimit = fillLimit;
  a.fillCount = 0;
  if (a.remaining <= 0 || fillLimit <= 0) return 0;

  const ChunkOutput c{destination, n, a.window, a.windowMask, a.windowPosition};
  const uint16_t* const mainLookup = a.mainLookup;
  const uint16_t* const lengthLookup = a.lengthLookup;
  const uint32_t limit = static_cast<uint32_t>(fillLimit);
  uint32_t fill = 0;
  uint32_t blockSymbols = a.blockSymbols;
  RecentDistances recent{a.recent[a.distanceIndex & 3], a.recent[(a.distanceIndex - 1) & 3],
                         a.recent[(a.distanceIndex - 2) & 3], a.recent[(a.distanceIndex - 3) & 3], a.distanceIndex};
  bool badCode = false;

  AceBitReader bits = ReaderAtAce(a);
  uint32_t quiet = QuietUntil(bits.RealBits());
  // The next main-code entry when it was looked up ahead (the bits it came
  // from are still unconsumed).
  bool haveEntry = false;
  uint32_t entry = 0;
  while (fill < limit) {
    bool careful = false;
    if (bits.Position() >= quiet) {
      if (bits.Due()) {
        bits.Refill();
        if (a.errorCode != kAceOk) break;  // a continuation header failed
        quiet = QuietUntil(bits.RealBits());
      }
      careful = bits.Position() + kMostBitsPerPass > bits.RealBits();
    }
    if (blockSymbols == 0) {
      StoreToAce(a, bits);
      a.blockSymbols = 0;
      const BlockHeader header = ReadBlockHeader(a);
      bits = ReaderAtAce(a);
      quiet = QuietUntil(bits.RealBits());
      if (header == BlockHeader::kOverran) {
        a.errorCode = kAceReadError;
        break;
      }
      if (header == BlockHeader::kBadCode) {
        badCode = true;
        break;
      }
      if (a.errorCode != kAceOk) break;
      // A symbol follows at once, even in a block of count 0 (whose count
      // then wraps). The header moved the position on.
      blockSymbols = a.blockSymbols;
      haveEntry = false;
      careful = bits.Position() + kMostBitsPerPass > bits.RealBits();
    }
    if (!careful) {
      // A stretch of symbols whose bits all lie before `quiet` and within the
      // block: no refill, end of input or new block can come up, so each
      // symbol goes without those checks.
      const uint32_t blockLeft = ((blockSymbols - 1) & 0xFFFF) + 1;  // a count of 0 wraps round to 65536
      const uint32_t room = (quiet - bits.Position()) / kMostBitsPerSymbol;
      const uint32_t stretch = room < blockLeft ? room : blockLeft;
      if (stretch != 0) {
        uint32_t left = stretch;
        bits.Fill();
        entry = mainLookup[bits.Top() >> kIndexShift];
        while (left != 0 && fill < limit) {
          --left;
          const uint32_t s = entry >> kWidthBits;
          bits.Consume(entry & kWidthMask);
          if (s < kAceLiteralCount) {
            c.out[fill++] = static_cast<unsigned char>(s);
          } else {
            uint32_t d;
            const uint32_t base = MatchDistance(s, bits, recent, &d);
            // The length code is at hand without a fill after a recent
            // distance (no distance bits) and after most new ones.
            if (bits.Available() < kAceTableBits) bits.Fill();
            const uint32_t lengthEntry = lengthLookup[bits.Top() >> kIndexShift];
            bits.Consume(lengthEntry & kWidthMask);
            const uint32_t length = (lengthEntry >> kWidthBits) + base;
            // The same after a match, unless a main and a length code of 11
            // bits each left fewer bits than a lookup takes.
            if (bits.Available() < kAceTableBits) bits.Fill();
            entry = mainLookup[bits.Top() >> kIndexShift];
            bits.Fill();
            CopyMatch(c, fill, (d & c.mask) + 1, length);
            fill += length;
            continue;
          }
          // Each symbol starts with 32 or more bits at hand, so 21 or more
          // remain after a literal: the next entry is looked up ahead of the
          // fill, which leaves the bits on top as they are.
          entry = mainLookup[bits.Top() >> kIndexShift];
          bits.Fill();
        }
        blockSymbols = (blockSymbols - (stretch - left)) & 0xFFFF;
        haveEntry = false;
        continue;
      }
    }
    // At least 32 bits at hand: a main symbol and its distance bits. A fill
    // leaves the bits on top as they are, so an entry looked up ahead stays.
    bits.Fill();
    if (!haveEntry) entry = mainLookup[bits.Top() >> kIndexShift];
    haveEntry = false;
    if ((entry >> kWidthBits) < kAceLiteralCount) {
      // A run of literals, as many as the bits at hand hold (at least two),
      // without going back to the loop's checks between them.
      // Literals before the chunk or the block ends (a block count of 0 wraps
      // round to 65536).
      const uint32_t blockLeft = ((blockSymbols - 1) & 0xFFFF) + 1;
      uint32_t budget = limit - fill < blockLeft ? limit - fill : blockLeft;
      const uint32_t first = fill;
      for (;;) {
        bits.Consume(entry & kWidthMask);
        if (careful && bits.Overran()) break;
        c.out[fill++] = static_cast<unsigned char>(entry >> kWidthBits);
        if (--budget == 0 || bits.Available() < kAceTableBits) break;
        entry = mainLookup[bits.Top() >> kIndexShift];
        if ((entry >> kWidthBits) >= kAceLiteralCount) {
          haveEntry = true;
          break;
        }
      }
      blockSymbols = (blockSymbols - (fill - first)) & 0xFFFF;
      if (careful && bits.Overran()) {
        a.errorCode = kAceReadError;
        break;
      }
      continue;
    }
    const uint32_t s = entry >> kWidthBits;
    bits.Consume(entry & kWidthMask);
    blockSymbols = (blockSymbols - 1) & 0xFFFF;
    uint32_t d;
    const uint32_t base = MatchDistance(s, bits, recent, &d);
    if (s >= kAceNewDistanceSymbol) bits.Fill();
    // A recent distance has no distance bits: 21 or more bits are at hand
    // for the length, without a fill between the two lookups.
    const uint32_t lengthEntry = lengthLookup[bits.Top() >> kIndexShift];
    bits.Consume(lengthEntry & kWidthMask);
    if (careful && bits.Overran()) {
      a.errorCode = kAceReadError;
      break;
    }
    // The next symbol's entry, looked up before the copy so that the two
    // overlap, when its bits are at hand (nearly always). Only while the
    // block lasts, since a new block brings new tables.
    if (blockSymbols != 0 && bits.Available() >= kAceTableBits) {
      entry = mainLookup[bits.Top() >> kIndexShift];
      haveEntry = true;
    }
    const uint32_t length = (lengthEntry >> kWidthBits) + base;
    CopyMatch(c, fill, (d & c.mask) + 1, length);
    fill += length;
  }
  StoreToAce(a, bits);
  a.blockSymbols = static_cast<uint16_t>(blockSymbols);
  a.distanceIndex = recent.index;
  a.recent[recent.index & 3] = recent.r0;
  a.recent[(recent.index - 1) & 3] = recent.r1;
  a.recent[(recent.index - 2) & 3] = recent.r2;
  a.recent[(recent.index - 3) & 3] = recent.r3;
  // The window takes the bytes produced; its position moves by them alone.
  a.dataCrc = CopyIntoAceWindow(a, destination, fill, a.dataCrc);
  if (badCode) {
    // A code that does not fit: the chunk ends here, holding the window's
    // old bytes where new ones were due.
    for (uint32_t k = fill; k < limit; ++k) destination[k] = c.window[(c.start + k) & c.mask];
    a.dataCrc = AceCrc32(a.dataCrc, destination + fill, limit - fill);
    fill = limit;
  }
  a.fillCount = static_cast<int32_t>(fill);
  a.remaining -= static_cast<int32_t>(fill);
  return fill;
}

// The symbol loop is a chain of variable shifts; BMI2's shifts take one
// instruction each, without the count in a fixed register, and cut the time
// by about 3 % on mixed data.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
__attribute__((target("bmi2"))) uint32_t DecodeLz77Bmi2(AceReader& ace, unsigned char* destination, uint32_t n) {
  return DecodeLz77Body(ace, destination, n);
}
uint32_t DecodeLz77Plain(AceReader& ace, unsigned char* destination, uint32_t n) {
  return DecodeLz77Body(ace, destination, n);
}
uint32_t DecodeLz77(AceReader& ace, unsigned char* destination, uint32_t n) {
  static const bool bmi2 = __builtin_cpu_supports("bmi2");
  return bmi2 ? DecodeLz77Bmi2(ace, destination, n) : DecodeLz77Plain(ace, destination, n);
}
#else
uint32_t DecodeLz77(AceReader& ace, unsigned char* destination, uint32_t n) {
  return DecodeLz77Body(ace, destination, n);
}
#endif

}  // namespace

void InitEntry(AceReader& a) {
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
    if (AceDictionaryBits(a.header.methodParameter) > a.windowBits) {
      a.errorCode = kAceNoMemory;
      return;
    }
    a.inputReal = ReadPacked(a, a.inputBuffer, kAceInputBytes);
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

uint32_t DecodeChunk(AceReader& ace, unsigned char* destination, uint32_t n) {
  if (ace.errorCode != kAceOk || !ace.window || !ace.inputBuffer) return 0;
  uint32_t count = 0;
  if (ace.method == kAceMethodStored) {
    count = CopyStored(ace, destination, n);
  } else if (ace.method == kAceMethodLz77) {
    count = DecodeLz77(ace, destination, n);
  } else {
    ace.errorCode = kAceRefused;
  }
  return count;
}
