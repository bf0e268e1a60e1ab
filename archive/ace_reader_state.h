// The fields of one reader's state. Kept apart so that code using the reader
// reads ace_reader.h alone. A reader starts zeroed (`AceReader ace{};`); its
// owner passes it to every call and it frees its buffers when it goes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/ace_format.h"

class Stream;

// The header last read; main- and file-header fields share the record.
struct AceHeader {
  uint16_t headerCrc;
  uint16_t size;  // N: bytes after the first four
  uint8_t type;   // 0 main, 1 file
  uint16_t flags;
  // main header
  char signature[7];
  uint8_t versionNeeded, versionMade, host, volumeNumber;
  uint32_t creationTime;
  uint16_t reserved1, reserved2;
  uint32_t reserved3;
  uint8_t textLength;
  // file header
  uint32_t packedSize, unpackedSize, fileTime, attributes, dataCrc;
  uint8_t method, quality;
  uint16_t methodParameter, reserved;
  uint16_t nameLength;  // as stored: it may exceed restLength or kAceNameMax
  // The text (main) or name and remaining bytes (file) after the fixed
  // fields, as far as the kept bytes go; `restLength` bytes are valid.
  unsigned char rest[kAceHeaderKeep];
  uint32_t restLength;
};

// The scratch buffer takes header bytes past the kept ones, piece by piece.
constexpr uint32_t kAceScratchBytes = 1024;

struct AceReader {
  AceReader();
  ~AceReader();
  AceReader(const AceReader&) = delete;
  AceReader& operator=(const AceReader&) = delete;

  Stream* input;
  AceHeader header;
  unsigned char* headerBuffer;  // kAceHeaderKeep bytes
  unsigned char* scratch;       // kAceScratchBytes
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
  // The window's allocation: where it starts from (SetAceWindowBitsLimit),
  // whether a freed window is kept for the next set-up (KeepAceWindow), the
  // size it was allocated with and how many of its first bytes were written
  // since it was last all zero; the same for a kept one.
  int windowBitsLimit;
  bool keepWindow;
  int allocatedBits;
  size_t touched;
  unsigned char* spare;
  int spareBits;
  size_t spareTouched;
  uint8_t method;  // the current entry's method, taken when it is prepared

  // Bit reader over the packed bytes, seen as kAceInputWords little-endian words.
  unsigned char* inputBuffer;  // kAceInputBytes
  int16_t wordIndex;           // the word holding the next unread bit
  uint32_t bitIndex;           // bits of that word already used, from its top
  uint32_t code;               // the next 32 unread bits, first in the top bit
  uint32_t inputReal;          // bytes of the buffer that are real packed bytes, from its start

  uint16_t blockSymbols;  // main-code symbols left in the current block
  // The two tables with each symbol's width in the low bits, so that one
  // lookup gives both; rebuilt with every block header.
  uint16_t mainLookup[kAceTableSize];
  uint16_t lengthLookup[kAceTableSize];
  uint8_t mainWidths[kAceMaxSymbols];
  uint8_t lengthWidths[kAceMaxSymbols];
  uint8_t preWidths[kAcePreCodeSymbols];
  uint32_t recent[kAceRecentCount];  // recent distances, a ring
  uint32_t distanceIndex;
  int32_t fillCount;  // bytes produced so far in the current chunk
  int32_t fillLimit;  // where the chunk stops
};

// Change an alphabet, the table bits or the buffer sizes above, and these say
// which array no longer holds what is written into it.
static_assert(sizeof(AceReader::mainWidths) > kAceMainHighest, "a width per main symbol");
static_assert(sizeof(AceReader::lengthWidths) > kAceLengthHighest, "a width per length symbol");
static_assert(sizeof(AceReader::preWidths) > kAcePreCodeMaxHighest, "a width per pre-code symbol");
static_assert(sizeof(AceReader::mainLookup) / sizeof(uint16_t) == kAceTableSize, "one entry per table index");
static_assert(kAceMainHighest <= 0xFFFF, "symbols fit the 16-bit tables and the lookups' low half");
static_assert(sizeof(AceHeader::rest) == kAceHeaderKeep, "the rest of a header is at most the kept bytes");
