// The parts of Crc32Msb's fast path: the sliced table walk, and the folding
// with carry-less multiplication that runs first where it can, 16 bytes to
// a vector or, with AVX-512, 64. All take and give the register itself (not
// complemented).
#pragma once

#include <cstdint>

// Continues the register over the bytes, sixteen at a time.
uint32_t Crc32MsbSliced(uint32_t reg, const unsigned char* p, uint32_t count);

// Whether this processor and build can fold (x86 with PCLMUL and SSSE3).
bool Crc32MsbCanFold();

// The register after the first count & ~15 bytes; count >= 64, and only
// when Crc32MsbCanFold.
uint32_t Crc32MsbFolded(uint32_t reg, const unsigned char* p, uint32_t count);

// Whether this processor and build can fold four blocks to a vector
// (AVX-512 with VPCLMULQDQ, and what Crc32MsbCanFold needs).
bool Crc32MsbCanFoldWide();

// The register after the first count & ~63 bytes; count >= 256, and only
// when Crc32MsbCanFoldWide.
uint32_t Crc32MsbFoldedWide(uint32_t reg, const unsigned char* p, uint32_t count);

// x^n mod P, for the folding constants: worked out by the compiler.
constexpr uint64_t Crc32MsbPowerModP(int n) {
  uint32_t r = 1;
  for (int i = 0; i < n; ++i) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
  return r;
}
