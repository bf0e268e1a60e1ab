// Crc32Msb folded with carry-less multiplication. The bytes are a polynomial
// over GF(2), first bit highest. Sixteen bytes A followed by F more bits
// contribute A·x^F, and modulo the CRC polynomial P that is
//   H·(x^(F+64) mod P) + L·(x^F mod P)
// for A's high and low halves H and L: two carry-less products of at most 95
// bits, which xor straight into the block F bits further on. Folded down to
// one last block, that block read through the table from register 0 gives the
// register of everything folded into it, and a starting register is the same
// as its value xored into the first four bytes.
#include "pack/crc32_msb_fold.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define CRC32_MSB_FOLDING 1
#include <immintrin.h>
#endif

namespace {

#ifdef CRC32_MSB_FOLDING

// Four blocks are folded side by side, 64 bytes a step, so that the
// multiplier's latency overlaps; at the end they fold into one, a block apart.
constexpr int kStride = 64;
constexpr uint64_t kByStrideHigh = Crc32MsbPowerModP(8 * kStride + 64), kByStrideLow = Crc32MsbPowerModP(8 * kStride);
constexpr uint64_t kByBlockHigh = Crc32MsbPowerModP(128 + 64), kByBlockLow = Crc32MsbPowerModP(128);

// Vectors go by pointer and the SSE code stays inside functions that enable
// it, so a 32-bit build without SSE by default still compiles this file.
#define CRC32_MSB_TARGET __attribute__((target("pclmul,ssse3")))

// The sixteen bytes at q as one 128-bit number, the first byte highest.
CRC32_MSB_TARGET inline __m128i LoadBlock(const unsigned char* q) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), reverse);
}

// *x moved over the distance of the constants *k, xor the block *next.
CRC32_MSB_TARGET inline void Fold(__m128i* x, const __m128i* k, const __m128i* next) {
  const __m128i high = _mm_clmulepi64_si128(*x, *k, 0x11);
  const __m128i low = _mm_clmulepi64_si128(*x, *k, 0x00);
  *x = _mm_xor_si128(_mm_xor_si128(high, low), *next);
}

// The same with the block read at q.
CRC32_MSB_TARGET inline void FoldIn(__m128i* x, const __m128i* k, const unsigned char* q) {
  const __m128i next = LoadBlock(q);
  Fold(x, k, &next);
}

#endif

}  // namespace

#ifdef CRC32_MSB_FOLDING

CRC32_MSB_TARGET uint32_t Crc32MsbFolded(uint32_t reg, const unsigned char* p, uint32_t count) {
  const __m128i byStride = _mm_set_epi64x(static_cast<long long>(kByStrideHigh), static_cast<long long>(kByStrideLow));
  const __m128i byBlock = _mm_set_epi64x(static_cast<long long>(kByBlockHigh), static_cast<long long>(kByBlockLow));
  __m128i x0 = _mm_xor_si128(LoadBlock(p), _mm_set_epi32(static_cast<int>(reg), 0, 0, 0));
  __m128i x1 = LoadBlock(p + 16);
  __m128i x2 = LoadBlock(p + 32);
  __m128i x3 = LoadBlock(p + 48);
  p += kStride;
  count -= kStride;
  for (; count >= kStride; p += kStride, count -= kStride) {
    FoldIn(&x0, &byStride, p);
    FoldIn(&x1, &byStride, p + 16);
    FoldIn(&x2, &byStride, p + 32);
    FoldIn(&x3, &byStride, p + 48);
  }
  Fold(&x0, &byBlock, &x1);
  Fold(&x0, &byBlock, &x2);
  Fold(&x0, &byBlock, &x3);
  for (; count >= 16; p += 16, count -= 16) FoldIn(&x0, &byBlock, p);
  // Back to memory order: the block is then sixteen bytes of input again.
  unsigned char last[16];
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), _mm_shuffle_epi8(x0, reverse));
  return Crc32MsbSliced(0, last, 16);
}

bool Crc32MsbCanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  return can;
}

#else

uint32_t Crc32MsbFolded(uint32_t reg, const unsigned char* p, uint32_t count) {
  return Crc32MsbSliced(reg, p, count & ~15u);
}

bool Crc32MsbCanFold() { return false; }

#endif
