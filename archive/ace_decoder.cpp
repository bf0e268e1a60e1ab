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
#include "archive/ace_inline.h"
#include "archive/ace_reader.h"
#include "archive/ace_window.h"

namespace {

// Lookup entries: the symbol above, its width in the low bits.
constexpr uint32_t kWidthBits = kAceLookupWidthBits;
constexpr uint32_t kWidthMask = (1u << kWidthBits) - 1;
constexpr uint32_t kIndexShift = 64 - kAceTableBits;  // the top table bits of a 64-bit look-ahead

inline AceBitReader ReaderAtAce(AceReader& ace) {
  AceBitReader bits(ace.inputBuffer, ace);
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

// Both codes and the block's symbol count, read from where the reader's bit reader
// stands. A code that does not fit its table leaves the symbol count 0.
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

// ---- the LZ77 loop ------------------------------------------------------------
//
// Two loops share the work of a chunk, as in a deflate decoder: a fast loop
// that runs while every symbol it may meet lies wholly in the input buffer's
// real bits and in the current block, with no check but the chunk's end, and
// a careful loop for the rest (refills, block headers, the last bits before
// the packed bytes end), one symbol at a time with every check. The careful
// loop hands back to the fast one as soon as a stretch fits again.

// The most bits one symbol takes: a main code, distance bits, a length code.
constexpr uint32_t kMostBitsPerSymbol = kAceTableBits + kAceMaxDistanceBits + kAceTableBits;

// A block's symbol count is kept in 16 bits and a symbol follows its header
// at once, so a count of 0 wraps round to this many.
constexpr uint32_t kWrappedBlockSymbols = 0x10000;
static_assert(kAceBlockCountBits < 16, "a count read from a header is below the wrap");

// Up to this position the fast loop's symbols need neither a refill nor a
// check against the end of the real packed bytes: the refill is due only past
// it, and Overran() is false up to it.
inline uint32_t QuietUntil(uint32_t realBits) {
  return realBits < 32 * kAceRefillWord ? realBits : 32 * kAceRefillWord;
}

// The recent distances, most recent first: r0 is the ring's slot at the
// distance index, r1 the one before, and so on.
struct RecentDistances {
  uint32_t r0, r1, r2, r3;
  uint32_t index;  // the ring's distance index
};

// The ring as the reader keeps it between chunks, read in that order and written back.
inline RecentDistances RecentAtAce(const AceReader& ace) {
  const uint32_t i = ace.distanceIndex;
  return {ace.recent[i & 3], ace.recent[(i - 1) & 3], ace.recent[(i - 2) & 3], ace.recent[(i - 3) & 3], i};
}
inline void StoreToAce(AceReader& ace, const RecentDistances& recent) {
  const uint32_t i = recent.index;
  ace.distanceIndex = i;
  ace.recent[i & 3] = recent.r0;
  ace.recent[(i - 1) & 3] = recent.r1;
  ace.recent[(i - 2) & 3] = recent.r2;
  ace.recent[(i - 3) & 3] = recent.r3;
}

// What the two loops hand each other.
struct Lz77State {
  AceReader& ace;
  AceBitReader bits;
  uint32_t quiet;         // QuietUntil of the reader's real bits
  uint32_t fill;          // bytes produced into the chunk
  uint32_t blockSymbols;  // main symbols left in the block; 0: a header comes next
  RecentDistances recent;
};

// Why the careful loop stopped.
enum class Lz77Stop { kFastAgain, kChunkFull, kFailed, kBadCode };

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

// How many symbols the fast loop may decode from here: each may take
// kMostBitsPerSymbol bits, and all must end by `quiet` and within the block.
ACE_ALWAYS_INLINE uint32_t FastSymbols(const AceBitReader& bits, uint32_t quiet, uint32_t blockSymbols) {
  const uint32_t position = bits.Position();
  const uint32_t room = position < quiet ? (quiet - position) / kMostBitsPerSymbol : 0;
  return room < blockSymbols ? room : blockSymbols;
}

// The fast loop: stretches of symbols that FastSymbols vouches for, until
// none fits or the chunk is full.
ACE_ALWAYS_INLINE void DecodeFast(Lz77State& state, const ChunkOutput& c, uint32_t limit) {
  // The hot state in locals, none of them with its address taken, so that the
  // byte stores into the chunk cannot be taken to change them.
  const uint16_t* const mainLookup = state.ace.mainLookup;
  const uint16_t* const lengthLookup = state.ace.lengthLookup;
  const uint32_t quiet = state.quiet;
  AceBitReader bits = state.bits;
  RecentDistances recent = state.recent;
  uint32_t fill = state.fill;
  uint32_t blockSymbols = state.blockSymbols;
  // Each symbol starts with 32 or more bits at hand, and its main-code entry
  // looked up ahead (the bits it came from still unconsumed); the block, and
  // so the table, stays the same throughout.
  bits.Fill();
  uint32_t entry = mainLookup[bits.Top() >> kIndexShift];
  for (uint32_t stretch; (stretch = FastSymbols(bits, quiet, blockSymbols)) != 0 && fill < limit;) {
    uint32_t left = stretch;
    while (left != 0 && fill < limit) {
      --left;
      const uint32_t sym = entry >> kWidthBits;
      bits.Consume(entry & kWidthMask);
      if (sym < kAceLiteralCount) {
        c.out[fill++] = static_cast<unsigned char>(sym);
        // 21 or more bits remain after a literal: the next entry is looked
        // up ahead of the fill, which leaves the bits on top as they are.
        entry = mainLookup[bits.Top() >> kIndexShift];
        bits.Fill();
        continue;
      }
      uint32_t d;
      const uint32_t base = MatchDistance(sym, bits, recent, &d);
      // The length code is at hand without a fill after a recent distance
      // (no distance bits) and after most new ones.
      if (bits.Available() < kAceTableBits) bits.Fill();
      const uint32_t lengthEntry = lengthLookup[bits.Top() >> kIndexShift];
      bits.Consume(lengthEntry & kWidthMask);
      const uint32_t length = (lengthEntry >> kWidthBits) + base;
      // The next entry, looked up before the copy so that the two overlap;
      // its bits are at hand unless a main and a length code of 11 bits
      // each left fewer than a lookup takes.
      if (bits.Available() < kAceTableBits) bits.Fill();
      entry = mainLookup[bits.Top() >> kIndexShift];
      bits.Fill();
      CopyMatch(c, fill, (d & c.mask) + 1, length);
      fill += length;
    }
    blockSymbols -= stretch - left;
  }
  state.bits = bits;
  state.recent = recent;
  state.fill = fill;
  state.blockSymbols = blockSymbols;
}

// Reads the next block header into the reader's tables and s.blockSymbols; returns
// kFastAgain when the block may be decoded.
Lz77Stop StartBlock(Lz77State& s) {
  AceReader& a = s.ace;
  StoreToAce(a, s.bits);
  a.blockSymbols = 0;
  const BlockHeader header = ReadBlockHeader(a);
  s.bits = ReaderAtAce(a);
  s.quiet = QuietUntil(s.bits.RealBits());
  if (header == BlockHeader::kOverran) {
    a.errorCode = kAceReadError;
    return Lz77Stop::kFailed;
  }
  if (header == BlockHeader::kBadCode) return Lz77Stop::kBadCode;
  if (a.errorCode != kAceOk) return Lz77Stop::kFailed;
  s.blockSymbols = a.blockSymbols != 0 ? a.blockSymbols : kWrappedBlockSymbols;
  return Lz77Stop::kFastAgain;
}

// One symbol with every check; false when its bits reach past the real
// packed bytes (nothing is then produced from it).
bool DecodeCarefully(Lz77State& s, const ChunkOutput& c) {
  AceBitReader& bits = s.bits;
  // At least 32 bits at hand: a main code and its distance bits.
  bits.Fill();
  const uint32_t entry = s.ace.mainLookup[bits.Top() >> kIndexShift];
  const uint32_t sym = entry >> kWidthBits;
  bits.Consume(entry & kWidthMask);
  --s.blockSymbols;
  if (sym < kAceLiteralCount) {
    if (bits.Overran()) return false;
    c.out[s.fill++] = static_cast<unsigned char>(sym);
    return true;
  }
  uint32_t d;
  const uint32_t base = MatchDistance(sym, bits, s.recent, &d);
  if (bits.Available() < kAceTableBits) bits.Fill();
  const uint32_t lengthEntry = s.ace.lengthLookup[bits.Top() >> kIndexShift];
  bits.Consume(lengthEntry & kWidthMask);
  if (bits.Overran()) return false;
  const uint32_t length = (lengthEntry >> kWidthBits) + base;
  CopyMatch(c, s.fill, (d & c.mask) + 1, length);
  s.fill += length;
  return true;
}

// The careful loop: refills when due, reads block headers, and decodes one
// symbol at a time until the fast loop can take over again, the chunk is
// full, or the input fails.
ACE_NOINLINE Lz77Stop DecodeCareful(Lz77State& s, const ChunkOutput& c, uint32_t limit) {
  while (s.fill < limit) {
    if (s.bits.Due()) {
      s.bits.Refill();
      if (s.ace.errorCode != kAceOk) return Lz77Stop::kFailed;  // a continuation header failed
      s.quiet = QuietUntil(s.bits.RealBits());
    }
    // A symbol follows a header at once, whichever loop decodes it.
    if (s.blockSymbols == 0) {
      const Lz77Stop header = StartBlock(s);
      if (header != Lz77Stop::kFastAgain) return header;
    }
    if (FastSymbols(s.bits, s.quiet, s.blockSymbols) != 0) return Lz77Stop::kFastAgain;
    if (!DecodeCarefully(s, c)) {
      s.ace.errorCode = kAceReadError;
      return Lz77Stop::kFailed;
    }
  }
  return Lz77Stop::kChunkFull;
}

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
  const uint32_t limit = static_cast<uint32_t>(fillLimit);
  Lz77State s{a, ReaderAtAce(a), 0, 0, a.blockSymbols, RecentAtAce(a)};
  s.quiet = QuietUntil(s.bits.RealBits());
  Lz77Stop stop;
  do {
    DecodeFast(s, c, limit);
    stop = DecodeCareful(s, c, limit);
  } while (stop == Lz77Stop::kFastAgain);

  uint32_t fill = s.fill;
  StoreToAce(a, s.bits);
  a.blockSymbols = static_cast<uint16_t>(s.blockSymbols);
  StoreToAce(a, s.recent);
  // The window takes the bytes produced; its position moves by them alone.
  a.dataCrc = CopyIntoAceWindow(a, destination, fill, a.dataCrc);
  if (stop == Lz77Stop::kBadCode) {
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
