/*
 * Decodes stored and LZ77 entries of an ACE archive chunk by chunk, with its state in one global,
 * so it serves one archive at a time. SetUp comes first, then InitEntry once a file header has
 * been read, then DecodeChunk as often as needed. For LZ77, packed bytes pass from ReadPacked
 * through a 4096-byte buffer and the bit reader to the symbol loop, which writes into the circular
 * window and then copies the result out. Stored bytes enter the window too, so that a later solid
 * entry can copy from them. Errors travel through the shared reader's errorCode.
 */
#include "ace_plain_decoder.h"

#include <cstring>
#include <vector>

#include "ace_plain_table.h"
#include "archive/ace_crc.h"
#include "archive/ace_format.h"
#include "archive/ace_reader.h"

namespace ace_plain {
namespace {

struct State {
  AceReader* reader = nullptr;  // the real reader, whose headers, packed bytes and error code are shared
  std::vector<unsigned char> window;
  uint32_t mask = 0;
  uint32_t position = 0;
  uint32_t touched = 0;  // window bytes written since they were last zero
  bool firstEntry = true;
  uint8_t method = 0;
  int32_t remaining = 0;
  uint32_t dataCrc = 0;

  unsigned char input[kAceInputBytes] = {};
  uint32_t realBytes = 0;  // bytes of `input` that are real packed bytes
  uint32_t wordIndex = 0;
  uint32_t bitIndex = 0;
  uint32_t code = 0;

  uint32_t blockSymbols = 0;  // 16 bits, wrapping
  uint16_t mainTable[kAceTableSize] = {};
  uint16_t lengthTable[kAceTableSize] = {};
  uint8_t mainWidths[kAceMaxSymbols] = {};
  uint8_t lengthWidths[kAceMaxSymbols] = {};
  uint8_t preWidths[kAcePreCodeSymbols] = {};
  uint32_t recent[4] = {};
  uint32_t distanceIndex = 0;
};

State g;

AceReader& Shared() { return *g.reader; }

uint32_t Word(uint32_t index) {
  const unsigned char* p = g.input + 4 * index;
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Rebuilds the 32 bits at the read position, the next bit on top. With bitIndex 12, the upper 20
// bits come from this word and the lower 12 from the next. At bitIndex 0 the second shift would be
// by 32, which is undefined, hence the test.
void ComputeCode() {
  g.code = Word(g.wordIndex) << g.bitIndex;
  if (g.bitIndex != 0) g.code |= Word(g.wordIndex + 1) >> (32 - g.bitIndex);
}

// Words 1022 and 1023 become 0 and 1, the rest is read anew. The packed
// bytes go on being real only if the whole buffer was.
void Refill() {
  g.wordIndex -= 1022;
  std::memmove(g.input, g.input + 4088, 8);
  const uint32_t got = ReadPacked(Shared(), g.input + 8, 4088);
  const uint32_t carried = g.realBytes > 4088 ? g.realBytes - 4088 : 0;
  // A full buffer carries 8 real bytes and stays full if 4088 more arrive. With 4090 real bytes, 2
  // are carried and nothing is added.
  g.realBytes = g.realBytes == 4096 ? carried + got : carried;
}

uint32_t Peek(uint32_t k) { return g.code >> (32 - k); }

void Consume(uint32_t k) {
  g.bitIndex += k;
  g.wordIndex += g.bitIndex / 32;
  g.bitIndex %= 32;
  // No step takes more than 21 bits, so the index moves on by one word at most and cannot jump
  // over 1022. Refilling here keeps the following word in the buffer for ComputeCode.
  if (g.wordIndex == 1022) Refill();
  ComputeCode();
}

uint32_t Take(uint32_t k) {
  const uint32_t v = Peek(k);
  Consume(k);
  return v;
}

// Whether the bits consumed so far reach past the real packed bytes.
bool Overran() { return 32 * g.wordIndex + g.bitIndex > 8 * g.realBytes; }

bool ReadCodeWidths(uint16_t* table, uint8_t* widths, int highest) {
  for (int i = 0; i < highest; ++i) widths[i] = 0;
  for (uint32_t i = 0; i < kAceTableSize; ++i) table[i] = 0;
  // The highest symbol that has a width, not a count, so the loops below include n.
  int n = static_cast<int>(Take(9));
  if (n > highest) n = highest;
  const uint32_t base = Take(4);
  const uint32_t p = Take(4);
  for (uint32_t k = 0; k <= p; ++k) g.preWidths[k] = static_cast<uint8_t>(Take(3));
  if (!BuildDecodeTable(7, static_cast<int>(p), g.preWidths, table)) return false;
  int i = 0;
  while (i <= n) {
    const uint16_t u = table[Peek(7)];
    Consume(g.preWidths[u]);
    // Symbols below p are width residues; p itself stands for a run of 4 to 19 zero residues, cut
    // off at n.
    if (u < p) {
      widths[i] = static_cast<uint8_t>(u);
      i += 1;
    } else {
      const uint32_t run = Take(4) + 4;
      for (uint32_t r = 0; r < run; ++r) {
        if (i > n) break;
        widths[i] = 0;
        i += 1;
      }
    }
  }
  // Residues are differences modulo p, so a zero repeats the width before it. With p 5 and base 2,
  // residues 3, 4, 0, 1 sum to 3, 2, 2, 3 and end as widths 5, 4, 4, 5. The base is added
  // afterwards, and not to zeros, which mark unused symbols.
  if (p != 0)
    for (i = 1; i <= n; ++i) widths[i] = static_cast<uint8_t>((widths[i - 1] + widths[i]) % p);
  for (i = 0; i <= n; ++i)
    if (widths[i] != 0) widths[i] = static_cast<uint8_t>(widths[i] + base);
  return BuildDecodeTable(11, n, widths, table);
}

void PutByte(unsigned char byte) {
  g.window[g.position] = byte;
  // A high-water mark: it stops at the window's size once the position has wrapped, and SetUp
  // clears just this much.
  if (g.position + 1 > g.touched) g.touched = g.position + 1;
  g.position = (g.position + 1) & g.mask;
}

uint32_t CopyStored(unsigned char* destination, uint32_t n) {
  uint32_t total = 0;
  while (n != 0 && g.remaining > 0) {
    uint32_t k = n < 1024 ? n : 1024;
    if (static_cast<uint32_t>(g.remaining) < k) k = static_cast<uint32_t>(g.remaining);
    const uint32_t got = ReadPacked(Shared(), destination + total, k);
    if (got == 0) {
      // Nothing came although bytes are still due. An error already set by the read is kept.
      if (Shared().errorCode == kAceOk) Shared().errorCode = kAceReadError;
      break;
    }
    total += got;
    n -= got;
    g.remaining -= static_cast<int32_t>(got);
  }
  for (uint32_t k = 0; k < total; ++k) PutByte(destination[k]);
  return total;
}

uint32_t DecodeLz77(unsigned char* destination, uint32_t n) {
  if (n > g.mask + 1) n = g.mask + 1;
  // The longest match is 255 + 4 = 259 bytes. For n 4096 the limit is 3837, so the last symbol
  // starts at 3836 at the latest and ends by 4095, inside the destination. A chunk of 259 bytes or
  // fewer decodes nothing.
  int32_t fillLimit = static_cast<int32_t>(n) - 259;
  if (g.remaining < fillLimit) fillLimit = g.remaining;
  if (g.remaining <= 0 || fillLimit <= 0) return 0;
  const uint32_t start = g.position;
  int32_t fill = 0;
  while (fill < fillLimit) {
    if (Shared().errorCode != kAceOk) break;
    if (g.blockSymbols == 0) {
      bool ok = ReadCodeWidths(g.mainTable, g.mainWidths, 282) && ReadCodeWidths(g.lengthTable, g.lengthWidths, 255);
      if (ok) g.blockSymbols = Take(15);
      // Tested before ok, so that widths made of bits past the packed data count as a read error
      // and not as a bad table.
      if (Overran()) {
        Shared().errorCode = kAceReadError;
        break;
      }
      if (!ok) {
        fill = fillLimit;  // the window's old bytes stand for the rest
        break;
      }
      if (Shared().errorCode != kAceOk) break;
    }
    const uint32_t s = g.mainTable[Peek(11)];
    Consume(g.mainWidths[s]);
    // A block count of 0 wraps to 65535 at its first symbol, so such a block holds 65536 symbols.
    g.blockSymbols = (g.blockSymbols - 1) & 0xFFFF;
    if (s <= 255) {
      if (Overran()) {
        Shared().errorCode = kAceReadError;
        break;
      }
      PutByte(static_cast<unsigned char>(s));
      fill += 1;
      continue;
    }
    uint32_t d;
    uint32_t base;
    if (s <= 259) {
      const uint32_t r = s - 256;
      // distanceIndex is the newest slot and r counts back from it. The chosen distance becomes
      // the newest and the later ones close the gap: with index 1 and r 2, slot 3 is taken, slots
      // 0 and 1 move to 3 and 0, and the distance lands in 1.
      const uint32_t slot = (g.distanceIndex - r) & 3;
      d = g.recent[slot];
      for (uint32_t k = slot; k != g.distanceIndex; k = (k + 1) & 3) g.recent[k] = g.recent[(k + 1) & 3];
      g.recent[g.distanceIndex] = d;
      base = r <= 1 ? 2 : 3;
    } else {
      // Distances are held less one, so 0 means the byte just written. Symbol 265 gives c 5, thus
      // 16 plus four more bits: 16 to 31.
      const uint32_t c = s - 260;
      if (c <= 1)
        d = c;
      else
        d = (1u << (c - 1)) + Take(c - 1);
      // The slot after the newest is the oldest of the four, so a new distance replaces that one.
      g.distanceIndex = (g.distanceIndex + 1) & 3;
      g.recent[g.distanceIndex] = d;
      base = d <= 255 ? 2 : d <= 8191 ? 3 : 4;
    }
    const uint32_t t = g.lengthTable[Peek(11)];
    Consume(g.lengthWidths[t]);
    if (Overran()) {
      Shared().errorCode = kAceReadError;
      break;
    }
    const uint32_t length = t + base;
    fill += static_cast<int32_t>(length);
    // The source may run into bytes this same match has just written, so the copy must go one byte
    // at a time: d 0 with length 5 repeats the last byte five times.
    uint32_t source = (g.position - (d + 1)) & g.mask;
    for (uint32_t k = 0; k < length; ++k) {
      PutByte(g.window[source]);
      source = (source + 1) & g.mask;
    }
  }
  for (int32_t k = 0; k < fill; ++k) destination[k] = g.window[(start + static_cast<uint32_t>(k)) & g.mask];
  // A match is written whole even across the entry's end, so this can fall below zero; the next
  // call then returns 0.
  g.remaining -= fill;
  return static_cast<uint32_t>(fill);
}

}  // namespace

void SetUp(AceReader& reader) {
  g.reader = &reader;
  const int windowBits = reader.windowBits;
  const size_t size = size_t{1} << windowBits;
  // Zeroed like a fresh allocation; of a window used before, only what was
  // written needs it again. A smaller window is the start of a larger one.
  if (g.window.size() < size) {
    g.window.assign(size, 0);
  } else {
    std::memset(g.window.data(), 0, g.touched);
  }
  g.touched = 0;
  g.mask = static_cast<uint32_t>(size - 1);
  g.position = 0;
  g.firstEntry = true;
  std::memset(g.input, 0, sizeof g.input);
}

void CleanUp() {}

void InitEntry() {
  if (Shared().header.flags & 0x4000) {
    Shared().errorCode = kAceRefused;
    return;
  }
  g.method = Shared().header.method;
  g.dataCrc = 0xFFFFFFFFu;
  g.remaining = static_cast<int32_t>(Shared().header.unpackedSize);
  if (g.method == 1) {
    // A parameter whose low four bits are 10 asks for a 2^20-byte dictionary, which the window
    // must be able to hold.
    if ((Shared().header.methodParameter & 15) + 10 > static_cast<int>(Shared().windowBits)) {
      Shared().errorCode = kAceNoMemory;
      return;
    }
    g.realBytes = ReadPacked(Shared(), g.input, 4096);
    g.wordIndex = 0;
    g.bitIndex = 0;
    ComputeCode();
    // Makes the first decoding step read a fresh pair of code tables.
    g.blockSymbols = 0;
  }
  // A solid entry goes on where the last one stopped, with the older bytes in reach; the recent
  // distances start afresh either way.
  if (!Shared().solid || g.firstEntry) g.position = 0;
  for (uint32_t& r : g.recent) r = 0;
  g.distanceIndex = 0;
  g.firstEntry = false;
}

uint32_t DecodeChunk(unsigned char* destination, uint32_t n) {
  if (Shared().errorCode != kAceOk) return 0;
  uint32_t count = 0;
  if (g.method == 0)
    count = CopyStored(destination, n);
  else if (g.method == 1)
    count = DecodeLz77(destination, n);
  else
    Shared().errorCode = kAceRefused;
  g.dataCrc = AceCrc32(g.dataCrc, destination, count);
  return count;
}

uint32_t DataCrc() { return g.dataCrc; }

}  // namespace ace_plain
