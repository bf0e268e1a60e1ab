// AceCrc32: the reflected CRC-32 of ACE archives (polynomial 0xEDB88320, no
// final inversion), over headers and entry data. Not the pack's Crc32Msb.
#pragma once

#include <cstdint>

constexpr uint32_t kAceCrcStart = 0xFFFFFFFFu;

// Continues `reg` over `count` bytes; pass kAceCrcStart to begin. The tables
// are constant, so any thread may call it at any time.
uint32_t AceCrc32(uint32_t reg, const void* bytes, uint32_t count);

// The same, copying the bytes to `copy` (which they must not overlap) in the
// same pass: the copy costs next to nothing beside the CRC's multiplies.
uint32_t AceCrc32Copy(uint32_t reg, const void* bytes, uint32_t count, void* copy);
