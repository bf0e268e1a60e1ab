// The fields of the process-wide reader state. Kept apart so that code using
// the reader reads ace_reader.h alone.
#pragma once

#include <cstdint>

struct AceReader {
  Stream* input;
  AceHeader header;
  unsigned char* headerBuffer;  // 2040 bytes
  unsigned char* scratch;       // 1024 bytes
  uint32_t packedLeft;
  bool solid;
  uint8_t volumeNumber;
  int32_t errorCode;
  bool crcFailed;

  // Decompressor (the decoder adds its own fields below).
  uint32_t dataCrc;  // AceCrc32 register over the current entry's bytes so far
  int32_t remaining;
};
