#include "pack/crc32_msb.h"

#include "pack/names.h"

namespace {

struct Crc32MsbTable {
  uint32_t entry[256];
  constexpr Crc32MsbTable() : entry{} {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t reg = i << 24;
      for (int bit = 0; bit < 8; ++bit) reg = (reg & 0x80000000u) ? (reg << 1) ^ 0x04C11DB7u : reg << 1;
      entry[i] = reg;
    }
  }
};

constexpr Crc32MsbTable kTable;

inline uint32_t Step(uint32_t reg, unsigned char byte) { return (reg << 8) ^ kTable.entry[(reg >> 24) ^ byte]; }

}  // namespace

uint32_t Crc32Msb(const void* data, uint32_t length, uint32_t seed) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  uint32_t reg = ~seed;
  for (uint32_t i = 0; i < length; ++i) reg = Step(reg, bytes[i]);
  return ~reg;
}

uint32_t Crc32MsbLower(const char* text, uint32_t seed) {
  if (!text) return seed;
  uint32_t reg = ~seed;
  for (const char* p = text; *p; ++p) reg = Step(reg, static_cast<unsigned char>(LowerAscii(*p)));
  return ~reg;
}

uint32_t Crc32MsbTableEntry(int i) { return kTable.entry[i & 0xFF]; }
