// The payload an installer carries: one ACE archive, borrowed where it lies
// (a resource, a file read by a test), and the checksum fixed when the
// installer was built.
#pragma once

#include <cstdint>

struct Payload {
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  uint32_t checksum = 0;  // Crc32Msb (seed 0) of the exact bytes
};

// The reader counts positions and the decoder what is left in signed 32-bit
// values: a larger payload cannot be walked.
constexpr uint32_t kMaxPayloadSize = 0x7FFFFFFFu;
extern const char kPayloadTooLargeFault[];

// The largest entry the driver holds in memory. Far above any file a patch
// carries, and low enough that a 32-bit process can still hold the entry, the
// pack writer's copy and its compressed output.
constexpr uint32_t kMaxEntrySize = 256u << 20;

// Whether the bytes are there and match their checksum.
bool PayloadIntact(const Payload& payload);
