// The two halves of Crc32Msb's fast path: the sliced table walk, and the
// folding with carry-less multiplication that runs first where it can. Both
// take and give the register itself (not complemented).
#pragma once

#include <cstdint>

// Continues the register over the bytes, sixteen at a time.
uint32_t Crc32MsbSliced(uint32_t reg, const unsigned char* p, uint32_t count);

// Whether this processor and build can fold (x86 with PCLMUL and SSSE3).
bool Crc32MsbCanFold();

// The register after the first count & ~15 bytes; count >= 64, and only
// when Crc32MsbCanFold.
uint32_t Crc32MsbFolded(uint32_t reg, const unsigned char* p, uint32_t count);
