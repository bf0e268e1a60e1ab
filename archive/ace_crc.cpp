// AceCrc32: the reflected CRC-32 (polynomial 0xEDB88320) without a final
// inversion. Sliced sixteen bytes at a time; the first table is the classic
// byte-at-a-time table, table k advances a byte through k further zero bytes.
#include <cstring>

#include "archive/ace_reader.h"

namespace {

constexpr int kSlices = 16;
uint32_t gTable[kSlices][256];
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
  for (int k = 1; k < kSlices; ++k)
    for (int i = 0; i < 256; ++i) gTable[k][i] = (gTable[k - 1][i] >> 8) ^ gTable[0][gTable[k - 1][i] & 0xFF];
  gTableBuilt = true;
}

uint32_t AceCrc32(uint32_t reg, const void* bytes, uint32_t count) {
  // The archiver and the tests checksum without setting up a reader.
  if (!gTableBuilt) BuildAceCrcTable();
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  while (count >= 16) {
    const uint32_t a = LoadLittle32(p) ^ reg;
    const uint32_t b = LoadLittle32(p + 4);
    const uint32_t c = LoadLittle32(p + 8);
    const uint32_t d = LoadLittle32(p + 12);
    reg = gTable[15][a & 0xFF] ^ gTable[14][(a >> 8) & 0xFF] ^ gTable[13][(a >> 16) & 0xFF] ^ gTable[12][a >> 24] ^
          gTable[11][b & 0xFF] ^ gTable[10][(b >> 8) & 0xFF] ^ gTable[9][(b >> 16) & 0xFF] ^ gTable[8][b >> 24] ^
          gTable[7][c & 0xFF] ^ gTable[6][(c >> 8) & 0xFF] ^ gTable[5][(c >> 16) & 0xFF] ^ gTable[4][c >> 24] ^
          gTable[3][d & 0xFF] ^ gTable[2][(d >> 8) & 0xFF] ^ gTable[1][(d >> 16) & 0xFF] ^ gTable[0][d >> 24];
    p += 16;
    count -= 16;
  }
  while (count--) reg = (reg >> 8) ^ gTable[0][(reg ^ *p++) & 0xFF];
  return reg;
}
