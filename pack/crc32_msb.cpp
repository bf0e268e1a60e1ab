/*
 * Computes an MSB-first CRC-32 by several routes that give the same result, chosen by length and
 * processor. Fastest, Folded, Crc32MsbSliced and Bytewise form a chain, each taking the whole
 * blocks it can and passing the rest on. These work on the raw register; the public functions that
 * take a seed complement it on the way in and the register on the way out.
 */
#include "pack/crc32_msb.h"

#include <cstring>

#include "pack/crc32_msb_fold.h"
#include "pack/crc32_msb_paths.h"
#include "pack/names.h"

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7u;
constexpr int kSlices = 16;

// Built by the compiler. Table 0 is the classic byte-at-a-time table; table k
// advances a byte through k further zero bytes.
struct SliceTables {
  uint32_t t[kSlices][256];
  constexpr SliceTables() : t{} {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t reg = i << 24;
      // Entry 1 shows the loop: seven shifts bring its bit to the top, and the eighth drops it and
      // leaves the polynomial, 0x04C11DB7.
      for (int bit = 0; bit < 8; ++bit) reg = (reg & 0x80000000u) ? (reg << 1) ^ kPolynomial : reg << 1;
      t[0][i] = reg;
    }
    // Feeding one more zero byte is Step with byte 0, applied to the entry of the table before.
    for (int k = 1; k < kSlices; ++k)
      for (int i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
  }
};

constexpr SliceTables kTables;
constexpr const uint32_t (&kTable)[kSlices][256] = kTables.t;
static_assert(kTables.t[0][1] == 0x04C11DB7u && kTables.t[0][255] == 0xB1F740B4u, "the MSB-first CRC-32 table");

inline uint32_t Step(uint32_t reg, unsigned char byte) { return (reg << 8) ^ kTable[0][(reg >> 24) ^ byte]; }

inline uint32_t LoadBig32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

uint32_t Bytewise(uint32_t reg, const unsigned char* p, uint32_t count) {
  while (count--) reg = Step(reg, *p++);
  return reg;
}

// The 16-byte folding and what is left after it.
uint32_t Folded(uint32_t reg, const unsigned char* p, uint32_t count) {
  // Crc32MsbFolded loads four 16-byte blocks before it looks at the count, so it must not get
  // fewer than 64 bytes. It consumes whole blocks only: of 100 bytes it takes 96 and leaves 4.
  if (count >= 64 && Crc32MsbCanFold()) {
    reg = Crc32MsbFolded(reg, p, count);
    p += count & ~15u;
    count &= 15;
  }
  return Crc32MsbSliced(reg, p, count);
}

// The fastest the processor supports: long runs folded 64 bytes to a
// vector, the rest 16, the last bytes and everything on other processors
// sixteen bytes a step through the tables.
uint32_t Fastest(uint32_t reg, const unsigned char* p, uint32_t count) {
  // For 1000 bytes the wide path covers 960; the 40 left are too few for Folded's vectors, so the
  // tables take 32 and Bytewise the last 8.
  if (count >= 256 && Crc32MsbCanFoldWide()) {
    reg = Crc32MsbFoldedWide(reg, p, count);
    p += count & ~63u;
    count &= 63;
  }
  return Folded(reg, p, count);
}

}  // namespace

uint32_t Crc32MsbSliced(uint32_t reg, const unsigned char* p, uint32_t count) {
  for (; count >= 16; p += 16, count -= 16) {
    // Byte j of the sixteen has 15 - j bytes after it: table 15 - j.
    const uint32_t a = LoadBig32(p) ^ reg;
    const uint32_t b = LoadBig32(p + 4);
    const uint32_t c = LoadBig32(p + 8);
    const uint32_t d = LoadBig32(p + 12);
    reg = kTable[15][a >> 24] ^ kTable[14][(a >> 16) & 0xFF] ^ kTable[13][(a >> 8) & 0xFF] ^ kTable[12][a & 0xFF] ^
          kTable[11][b >> 24] ^ kTable[10][(b >> 16) & 0xFF] ^ kTable[9][(b >> 8) & 0xFF] ^ kTable[8][b & 0xFF] ^
          kTable[7][c >> 24] ^ kTable[6][(c >> 16) & 0xFF] ^ kTable[5][(c >> 8) & 0xFF] ^ kTable[4][c & 0xFF] ^
          kTable[3][d >> 24] ^ kTable[2][(d >> 16) & 0xFF] ^ kTable[1][(d >> 8) & 0xFF] ^ kTable[0][d & 0xFF];
  }
  return Bytewise(reg, p, count);
}

// The complements cancel between calls, so passing one result as the next seed continues the CRC
// over data that comes in pieces.
uint32_t Crc32Msb(const void* data, uint32_t length, uint32_t seed) {
  return ~Fastest(~seed, static_cast<const unsigned char*>(data), length);
}

uint32_t Crc32MsbLower(const char* text, uint32_t seed) {
  // An empty text gives the seed back as well, since its two complements cancel.
  if (!text) return seed;
  uint32_t reg = ~seed;
  for (const char* p = text; *p; ++p) reg = Step(reg, static_cast<unsigned char>(LowerAscii(*p)));
  return ~reg;
}

// The mask keeps any index inside the table: 256 reads entry 0.
uint32_t Crc32MsbTableEntry(int i) { return kTable[0][i & 0xFF]; }

bool Crc32MsbHasPath(Crc32MsbPath path) {
  switch (path) {
    case Crc32MsbPath::kBytewise:
    case Crc32MsbPath::kSliced:
      return true;
    case Crc32MsbPath::kFolded:
      return Crc32MsbCanFold();
    case Crc32MsbPath::kFoldedWide:
      return Crc32MsbCanFoldWide();
  }
  return false;
}

// Does not report an unsupported path: the folded ones then fall back to slower code with the same
// result. Ask Crc32MsbHasPath first to know which code runs.
uint32_t Crc32MsbVia(Crc32MsbPath path, const void* data, uint32_t length, uint32_t seed) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  switch (path) {
    case Crc32MsbPath::kBytewise:
      return ~Bytewise(~seed, p, length);
    case Crc32MsbPath::kSliced:
      return ~Crc32MsbSliced(~seed, p, length);
    case Crc32MsbPath::kFolded:
      return ~Folded(~seed, p, length);
    case Crc32MsbPath::kFoldedWide:
      break;
  }
  return ~Fastest(~seed, p, length);
}
