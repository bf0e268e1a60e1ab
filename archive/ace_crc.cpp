// AceCrc32: the reflected CRC-32 (polynomial 0xEDB88320) without a final
// inversion. Sliced eight bytes at a time; the first table is the classic
// byte-at-a-time table, table k advances a byte through k further zero bytes.
#include <cstring>

#include "archive/ace_reader.h"

namespace {

uint32_t gTable[8][256];
bool gTableBuilt = false;

inline uint32_t LoadLittle32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}

}  // namespace

void BuildAceCrcTable() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t reg = i;
    for (int bit = 0; bit < 8; ++bit) reg = (reg & 1) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
    gTable[0][i] = reg;
  }
  for (int k = 1; k < 8; ++k)
    for (int i = 0; i < 256; ++i) gTable[k][i] = (gTable[k - 1][i] >> 8) ^ gTable[0][gTable[k - 1][i] & 0xFF];
  gTableBuilt = true;
}

uint32_t AceCrc32(uint32_t reg, const void* bytes, uint32_t count) {
  // The archiver and the tests checksum without setting up a reader.
  if (!gTableBuilt) BuildAceCrcTable();
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  while (count >= 8) {
    const uint32_t one = LoadLittle32(p) ^ reg;
    const uint32_t two = LoadLittle32(p + 4);
    reg = gTable[7][one & 0xFF] ^ gTable[6][(one >> 8) & 0xFF] ^ gTable[5][(one >> 16) & 0xFF] ^ gTable[4][one >> 24] ^
          gTable[3][two & 0xFF] ^ gTable[2][(two >> 8) & 0xFF] ^ gTable[1][(two >> 16) & 0xFF] ^ gTable[0][two >> 24];
    p += 8;
    count -= 8;
  }
  while (count--) reg = (reg >> 8) ^ gTable[0][(reg ^ *p++) & 0xFF];
  return reg;
}
