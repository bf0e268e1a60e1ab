#include "payload/payload.h"

#include "pack/crc32_msb.h"

const char kPayloadTooLargeFault[] = "the payload is 2 GiB or larger";

bool PayloadIntact(const Payload& payload) {
  return payload.data != nullptr && payload.size <= kMaxPayloadSize &&
         Crc32Msb(payload.data, payload.size, 0) == payload.checksum;
}
