// Crc32Msb folded as in crc32_msb_fold.cpp, four blocks to each AVX-512
// register: the same two products for each 16-byte lane, four registers of
// four lanes side by side, 256 bytes a step. At the end the registers fold
// into one, and its 64 bytes go through the 16-byte folding.
#include "pack/crc32_msb_fold.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define CRC32_MSB_FOLDING_WIDE 1
#include <immintrin.h>
#endif

#ifdef CRC32_MSB_FOLDING_WIDE

namespace {

constexpr int kStride = 256;
constexpr uint64_t kByStrideHigh = Crc32MsbPowerModP(8 * kStride + 64), kByStrideLow = Crc32MsbPowerModP(8 * kStride);
constexpr uint64_t kByRegisterHigh = Crc32MsbPowerModP(512 + 64), kByRegisterLow = Crc32MsbPowerModP(512);

// As for the 16-byte folding, the AVX-512 code stays inside the functions
// that enable it, so that every build compiles this file.
#define CRC32_MSB_TARGET_WIDE __attribute__((target("avx512f,avx512bw,vpclmulqdq")))

// Byte j of each lane from byte 15 - j. (Written as 64-bit halves: GCC 12's
// broadcast from 128 bits warns inside its own header.)
CRC32_MSB_TARGET_WIDE inline __m512i LaneReverse() {
  const long long high = 0x0001020304050607LL, low = 0x08090A0B0C0D0E0FLL;
  return _mm512_set4_epi64(high, low, high, low);
}

// The 64 bytes at q as four 128-bit numbers, the first byte of each highest.
CRC32_MSB_TARGET_WIDE inline __m512i LoadFour(const unsigned char* q) {
  return _mm512_shuffle_epi8(_mm512_loadu_si512(q), LaneReverse());
}

// Each lane of x moved over the distance of the constants k, xor next
// (0x96: the xor of all three).
CRC32_MSB_TARGET_WIDE inline __m512i Fold(__m512i x, __m512i k, __m512i next) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x11), _mm512_clmulepi64_epi128(x, k, 0x00), next,
                                   0x96);
}

CRC32_MSB_TARGET_WIDE inline __m512i Constants(uint64_t high, uint64_t low) {
  return _mm512_set4_epi64(static_cast<long long>(high), static_cast<long long>(low), static_cast<long long>(high),
                           static_cast<long long>(low));
}

}  // namespace

CRC32_MSB_TARGET_WIDE uint32_t Crc32MsbFoldedWide(uint32_t reg, const unsigned char* p, uint32_t count) {
  const __m512i byStride = Constants(kByStrideHigh, kByStrideLow);
  const __m512i byRegister = Constants(kByRegisterHigh, kByRegisterLow);
  const __m512i start = _mm512_inserti32x4(_mm512_setzero_si512(), _mm_set_epi32(static_cast<int>(reg), 0, 0, 0), 0);
  __m512i x0 = _mm512_xor_si512(LoadFour(p), start);
  __m512i x1 = LoadFour(p + 64);
  __m512i x2 = LoadFour(p + 128);
  __m512i x3 = LoadFour(p + 192);
  p += kStride;
  count -= kStride;
  for (; count >= kStride; p += kStride, count -= kStride) {
    x0 = Fold(x0, byStride, LoadFour(p));
    x1 = Fold(x1, byStride, LoadFour(p + 64));
    x2 = Fold(x2, byStride, LoadFour(p + 128));
    x3 = Fold(x3, byStride, LoadFour(p + 192));
  }
  x1 = Fold(x0, byRegister, x1);
  x2 = Fold(x1, byRegister, x2);
  x3 = Fold(x2, byRegister, x3);
  for (; count >= 64; p += 64, count -= 64) x3 = Fold(x3, byRegister, LoadFour(p));
  // Back to memory order: 64 bytes of input again, from register 0.
  unsigned char last[64];
  _mm512_storeu_si512(last, _mm512_shuffle_epi8(x3, LaneReverse()));
  return Crc32MsbFolded(0, last, 64);
}

bool Crc32MsbCanFoldWide() {
  static const bool can = Crc32MsbCanFold() && __builtin_cpu_supports("avx512f") &&
                          __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("vpclmulqdq");
  return can;
}

#else

uint32_t Crc32MsbFoldedWide(uint32_t reg, const unsigned char* p, uint32_t count) {
  return Crc32MsbSliced(reg, p, count & ~63u);
}

bool Crc32MsbCanFoldWide() { return false; }

#endif
