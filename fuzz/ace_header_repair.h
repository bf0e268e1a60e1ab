// Gives ACE header frames matching CRCs again after a mutation, for the fuzz
// targets that read archives: without it almost every mutated header stops
// the reader at its checksum, and the code behind it is never reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/ace_crc.h"

namespace fuzz_support {

inline uint32_t GetLittleEndian(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = (v << 8) | b[at + static_cast<size_t>(k)];
  return v;
}

inline void PutLittleEndian(std::vector<uint8_t>& b, size_t at, int bytes, uint32_t v) {
  for (int k = 0; k < bytes; ++k) b[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
}

// Every header frame found by walking from the start (at most 256) gets the
// CRC of its bytes; the walk stops at a frame or packed bytes that run past
// the end. A file header's unpacked size above `maxUnpacked` is first brought
// below it, for targets whose loops run as long as an entry claims.
inline void RepairHeaderCrcs(std::vector<uint8_t>& b, uint32_t maxUnpacked = UINT32_MAX) {
  size_t pos = 0;
  for (int headers = 0; headers < 256 && pos + 4 <= b.size(); ++headers) {
    const size_t n = GetLittleEndian(b, pos + 2, 2);
    if (pos + 4 + n > b.size()) return;
    if (n >= 11 && b[pos + 4] == 1 && GetLittleEndian(b, pos + 11, 4) > maxUnpacked)
      PutLittleEndian(b, pos + 11, 4, GetLittleEndian(b, pos + 11, 4) % (maxUnpacked + 1u));
    const uint32_t crc = AceCrc32(kAceCrcStart, b.data() + pos + 4, static_cast<uint32_t>(n)) & 0xFFFF;
    b[pos] = static_cast<uint8_t>(crc);
    b[pos + 1] = static_cast<uint8_t>(crc >> 8);
    const size_t packed = (n >= 7 && (b[pos + 5] & 1)) ? GetLittleEndian(b, pos + 7, 4) : 0;
    pos += 4 + n;
    if (packed > b.size() - pos) return;
    pos += packed;
  }
}

}  // namespace fuzz_support
