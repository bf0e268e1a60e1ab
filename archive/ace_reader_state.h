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

  unsigned char* window;  // 2^windowBits bytes, written circularly
  int16_t windowBits;
  uint32_t windowMask;
  uint32_t windowPosition;  // where the next produced byte goes
  bool firstEntry;          // no entry prepared since the window was allocated
  uint8_t method;           // the current entry's method, taken when it is prepared

  // Bit reader over the packed bytes, seen as 1024 little-endian words.
  unsigned char* inputBuffer;  // 4096 bytes
  int16_t wordIndex;           // the word holding the next unread bit
  uint32_t bitIndex;           // bits of that word already used, from its top
  uint32_t code;               // the next 32 unread bits, first in the top bit

  uint16_t blockSymbols;  // main-code symbols left in the current block
  uint16_t mainTable[2048];
  uint16_t lengthTable[2048];
  uint8_t mainWidths[288];
  uint8_t lengthWidths[288];
  uint8_t preWidths[16];
  uint32_t recent[4];  // recent distances, a ring
  uint32_t distanceIndex;
  int32_t fillCount;  // bytes produced so far in the current chunk
  int32_t fillLimit;  // where the chunk stops
};
