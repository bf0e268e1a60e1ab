// The implementations behind Crc32Msb, each callable on its own, so that the
// tests can check every one against the others and the benchmark can time
// them side by side. Crc32Msb picks the fastest the processor supports.
#pragma once

#include <cstdint>

enum class Crc32MsbPath {
  kBytewise,    // one table lookup per byte
  kSliced,      // sixteen bytes per step through sixteen tables
  kFolded,      // carry-less multiplication, 64 bytes per step (x86 with PCLMUL)
  kFoldedWide,  // the same four blocks to a vector, 256 bytes per step (AVX-512 with VPCLMULQDQ)
};

// Whether this build and this processor can run `path`.
bool Crc32MsbHasPath(Crc32MsbPath path);

// Crc32Msb through one implementation; `path` must be available.
uint32_t Crc32MsbVia(Crc32MsbPath path, const void* data, uint32_t length, uint32_t seed);
