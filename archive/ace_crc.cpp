// AceCrc32: the reflected CRC-32 (polynomial 0xEDB88320) without a final
// inversion. Sliced sixteen bytes at a time; the first table is the classic
// byte-at-a-time table, table k advances a byte through k further zero bytes.
// On x86 processors with carry-less multiplication, longer runs are folded
// 16 bytes at a time first.
#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ACE_CRC_FOLDING 1
#include <immintrin.h>
#endif

#include "archive/ace_crc.h"

namespace {

constexpr int kSlices = 16;
constexpr uint32_t kPolynomial = 0xEDB88320u;

// Built by the compiler: no set-up, nothing to race on.
struct SliceTables {
  uint32_t t[kSlices][256];
  constexpr SliceTables() : t{} {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t reg = i;
      for (int bit = 0; bit < 8; ++bit) reg = (reg & 1) ? (reg >> 1) ^ kPolynomial : reg >> 1;
      t[0][i] = reg;
    }
    for (int k = 1; k < kSlices; ++k)
      for (int i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
};

constexpr SliceTables kTables;
constexpr const uint32_t (&kTable)[kSlices][256] = kTables.t;
static_assert(kTables.t[0][1] == 0x77073096u && kTables.t[0][255] == 0x2D02EF8Du, "the classic CRC-32 table");

inline uint32_t LoadLittle32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}

uint32_t SlicedCrc32(uint32_t reg, const unsigned char* p, uint32_t count);

#ifdef ACE_CRC_FOLDING
// Folding works on the bits as a polynomial over GF(2), first bit highest:
// 16 bytes A followed by F more bits are congruent modulo the CRC polynomial
// to A·x^F, and A·x^F reduces to two carry-less products of A's halves with
// x^(F+63) mod P and x^(F-1) mod P (the extra -1 because a product of two
// reflected 64-bit values comes out one place short). Since the register
// after any bytes is a linear function of them, the last folded block run
// through the table from register 0 gives the register of all of them, and
// a starting register is the same as its value xored into the first 4 bytes.
// The constants are those powers of x reduced, bit-reflected into 64 bits.
// x = x folded over F bits (by the constants at k), xor the 16 bytes at q.
// Vectors go by pointer: a 32-bit build enables SSE only in these functions.
__attribute__((target("pclmul,sse2"))) inline void FoldIn(__m128i* x, const __m128i* k, const void* q) {
  const __m128i folded = _mm_xor_si128(_mm_clmulepi64_si128(*x, *k, 0x00), _mm_clmulepi64_si128(*x, *k, 0x11));
  *x = _mm_xor_si128(folded, _mm_loadu_si128(static_cast<const __m128i*>(q)));
}

// Loads 16 bytes, and with kCopy stores them at the same offset in `to`.
template <bool kCopy>
__attribute__((target("sse2"))) inline const void* Take16(const unsigned char* p, unsigned char* to, size_t at) {
  if (kCopy)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)));
  return p + at;
}

// The register after the first count & ~15 bytes (count >= 64); with kCopy
// those bytes are copied to `to` as they are read.
template <bool kCopy>
__attribute__((target("pclmul,sse2"))) uint32_t FoldedCrc32(uint32_t reg, const unsigned char* p, uint32_t count,
                                                            unsigned char* to) {
  const __m128i by128 = _mm_set_epi32(static_cast<int>(0x9ba54c6fu), 0, 0x65673b46, 0);  // F = 128
  const __m128i by512 = _mm_set_epi32(static_cast<int>(0xcad38e8fu), 0, 0x653d9822, 0);  // F = 512
  // Four blocks side by side, each folded over the other three.
  auto at = [](const void* q) { return reinterpret_cast<const __m128i*>(q); };
  __m128i x0 = _mm_xor_si128(_mm_loadu_si128(at(Take16<kCopy>(p, to, 0))), _mm_cvtsi32_si128(static_cast<int>(reg)));
  __m128i x1 = _mm_loadu_si128(at(Take16<kCopy>(p, to, 16)));
  __m128i x2 = _mm_loadu_si128(at(Take16<kCopy>(p, to, 32)));
  __m128i x3 = _mm_loadu_si128(at(Take16<kCopy>(p, to, 48)));
  size_t done = 64;
  for (; count - done >= 64; done += 64) {
    FoldIn(&x0, &by512, Take16<kCopy>(p, to, done));
    FoldIn(&x1, &by512, Take16<kCopy>(p, to, done + 16));
    FoldIn(&x2, &by512, Take16<kCopy>(p, to, done + 32));
    FoldIn(&x3, &by512, Take16<kCopy>(p, to, done + 48));
  }
  FoldIn(&x0, &by128, &x1);
  FoldIn(&x0, &by128, &x2);
  FoldIn(&x0, &by128, &x3);
  for (; count - done >= 16; done += 16) FoldIn(&x0, &by128, Take16<kCopy>(p, to, done));
  unsigned char last[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), x0);
  return SlicedCrc32(0, last, 16);
}

bool CanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  return can;
}

#if defined(__x86_64__)
// The same folding four blocks to a register, with 512-bit carry-less
// multiplication where the processor has it: 256 bytes a round instead of 64.
// (64-bit builds only: a 32-bit Windows stack is not aligned for these
// registers.)
#define ACE_CRC_WIDE_FOLDING 1
#define ACE_WIDE_TARGET __attribute__((target("vpclmulqdq,avx512f,avx512vl,pclmul,sse2")))

ACE_WIDE_TARGET inline __m512i Fold512(__m512i x, __m512i k, __m512i next) {
  const __m512i folded = _mm512_xor_si512(_mm512_clmulepi64_epi128(x, k, 0x00), _mm512_clmulepi64_epi128(x, k, 0x11));
  return _mm512_xor_si512(folded, next);
}

// The same fold constants in all four lanes. (Built element by element, and
// lanes taken out with a mask: the plain broadcast, widening and extraction
// intrinsics trip a false warning of GCC 12.)
ACE_WIDE_TARGET inline __m512i InEveryLane(uint32_t high, uint32_t low) {
  const int h = static_cast<int>(high), l = static_cast<int>(low);
  return _mm512_set_epi32(h, 0, l, 0, h, 0, l, 0, h, 0, l, 0, h, 0, l, 0);
}

// Loads 64 bytes, and with kCopy stores them at the same offset in `to`.
template <bool kCopy>
ACE_WIDE_TARGET inline __m512i Take64(const unsigned char* p, unsigned char* to, size_t at) {
  const __m512i v = _mm512_loadu_si512(p + at);
  if (kCopy) _mm512_storeu_si512(to + at, v);
  return v;
}

// The register after the first count & ~15 bytes (count >= 256); with kCopy
// those bytes are copied to `to` as they are read.
template <bool kCopy>
ACE_WIDE_TARGET uint32_t WideFoldedCrc32(uint32_t reg, const unsigned char* p, uint32_t count, unsigned char* to) {
  const __m512i by2048 = InEveryLane(0x03f9f863u, 0x7cc8e1e7u);  // F = 2048
  const __m512i by512 = InEveryLane(0xcad38e8fu, 0x653d9822u);
  // Lane 0 over 384 bits, lane 1 over 256, lane 2 over 128: onto lane 3.
  const __m512i byLanes = _mm512_set_epi32(0, 0, 0, 0, static_cast<int>(0x9ba54c6fu), 0, 0x65673b46, 0, 0x01b5fd1d, 0,
                                           static_cast<int>(0x9570d495u), 0, 0x2a283862, 0, 0x69ccfc0d, 0);
  const __m128i by128 = _mm_set_epi32(static_cast<int>(0x9ba54c6fu), 0, 0x65673b46, 0);
  // Four 64-byte blocks side by side, each folded over the other three.
  const __m512i start = _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<int>(reg));
  __m512i x0 = _mm512_xor_si512(Take64<kCopy>(p, to, 0), start);
  __m512i x1 = Take64<kCopy>(p, to, 64);
  __m512i x2 = Take64<kCopy>(p, to, 128);
  __m512i x3 = Take64<kCopy>(p, to, 192);
  size_t done = 256;
  for (; count - done >= 256; done += 256) {
    x0 = Fold512(x0, by2048, Take64<kCopy>(p, to, done));
    x1 = Fold512(x1, by2048, Take64<kCopy>(p, to, done + 64));
    x2 = Fold512(x2, by2048, Take64<kCopy>(p, to, done + 128));
    x3 = Fold512(x3, by2048, Take64<kCopy>(p, to, done + 192));
  }
  x0 = Fold512(x0, by512, x1);
  x0 = Fold512(x0, by512, x2);
  x0 = Fold512(x0, by512, x3);
  for (; count - done >= 64; done += 64) x0 = Fold512(x0, by512, Take64<kCopy>(p, to, done));
  const __m512i lanes =
      _mm512_xor_si512(_mm512_clmulepi64_epi128(x0, byLanes, 0x00), _mm512_clmulepi64_epi128(x0, byLanes, 0x11));
  const __mmask8 all = 0xFF;
  __m128i x =
      _mm_xor_si128(_mm512_maskz_extracti32x4_epi32(all, x0, 3), _mm512_maskz_extracti32x4_epi32(all, lanes, 0));
  x = _mm_xor_si128(x, _mm512_maskz_extracti32x4_epi32(all, lanes, 1));
  x = _mm_xor_si128(x, _mm512_maskz_extracti32x4_epi32(all, lanes, 2));
  for (; count - done >= 16; done += 16) FoldIn(&x, &by128, Take16<kCopy>(p, to, done));
  unsigned char last[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), x);
  return SlicedCrc32(0, last, 16);
}

bool CanFoldWide() {
  static const bool can = __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512f") &&
                          __builtin_cpu_supports("avx512vl") && CanFold();
  return can;
}
#endif
#endif

}  // namespace

namespace {

// With kCopy, the bytes are copied to `to` in the same pass.
template <bool kCopy>
uint32_t Crc32(uint32_t reg, const unsigned char* p, uint32_t count, unsigned char* to) {
#ifdef ACE_CRC_WIDE_FOLDING
  if (count >= 256 && CanFoldWide()) {
    reg = WideFoldedCrc32<kCopy>(reg, p, count, to);
    const uint32_t done = count & ~15u;
    p += done;
    if (kCopy) to += done;
    count &= 15;
  }
#endif
#ifdef ACE_CRC_FOLDING
  if (count >= 64 && CanFold()) {
    reg = FoldedCrc32<kCopy>(reg, p, count, to);
    const uint32_t done = count & ~15u;
    p += done;
    if (kCopy) to += done;
    count &= 15;
  }
#endif
  if (kCopy) std::memcpy(to, p, count);
  return SlicedCrc32(reg, p, count);
}

}  // namespace

uint32_t AceCrc32(uint32_t reg, const void* bytes, uint32_t count) {
  return Crc32<false>(reg, static_cast<const unsigned char*>(bytes), count, nullptr);
}

uint32_t AceCrc32Copy(uint32_t reg, const void* bytes, uint32_t count, void* copy) {
  return Crc32<true>(reg, static_cast<const unsigned char*>(bytes), count, static_cast<unsigned char*>(copy));
}

namespace {

uint32_t SlicedCrc32(uint32_t reg, const unsigned char* p, uint32_t count) {
  while (count >= 16) {
    const uint32_t a = LoadLittle32(p) ^ reg;
    const uint32_t b = LoadLittle32(p + 4);
    const uint32_t c = LoadLittle32(p + 8);
    const uint32_t d = LoadLittle32(p + 12);
    reg = kTable[15][a & 0xFF] ^ kTable[14][(a >> 8) & 0xFF] ^ kTable[13][(a >> 16) & 0xFF] ^ kTable[12][a >> 24] ^
          kTable[11][b & 0xFF] ^ kTable[10][(b >> 8) & 0xFF] ^ kTable[9][(b >> 16) & 0xFF] ^ kTable[8][b >> 24] ^
          kTable[7][c & 0xFF] ^ kTable[6][(c >> 8) & 0xFF] ^ kTable[5][(c >> 16) & 0xFF] ^ kTable[4][c >> 24] ^
          kTable[3][d & 0xFF] ^ kTable[2][(d >> 8) & 0xFF] ^ kTable[1][(d >> 16) & 0xFF] ^ kTable[0][d >> 24];
    p += 16;
    count -= 16;
  }
  while (count--) reg = (reg >> 8) ^ kTable[0][(reg ^ *p++) & 0xFF];
  return reg;
}

}  // namespace
