// The payload a program carries: RCDATA 130 and the checksum the build
// computed over the exact bytes (the th2_payload library defines it).
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "platform/resource_ids.h"

extern const uint32_t kPayloadChecksum;

// The embedded bytes and their checksum; false (and no bytes) when the
// program carries none.
inline bool FindEmbeddedPayload(const unsigned char** data, uint32_t* size, uint32_t* checksum) {
  *checksum = kPayloadChecksum;
  if (platform::FindResourceData(kPayloadResource, data, size)) return true;
  *data = nullptr;
  *size = 0;
  return false;
}
