// The ACE archive reader and decompressor: one process-wide state, `Ace`,
// reading one archive at a time from a Stream.
#pragma once

#include <cstdint>

#include "archive/ace_format.h"
#include "archive/stream.h"

// Values of AceReader::errorCode. Once it is not 0, every loop of the reader,
// the decoder and the extraction stops at its next check.
enum AceError : int32_t {
  kAceOk = 0,
  kAceNoMemory = 1,       // a buffer could not be allocated, or the dictionary exceeds the window
  kAceReadError = 6,      // a read of packed bytes failed, or a continuation header is bad
  kAceShortWrite = 7,     // an entry's output stream took fewer bytes than given
  kAceCrcMismatch = 9,    // no other error, but some entry's data CRC differed
  kAceRefused = 10,       // flag bit 14, or a method other than 0 and 1
  kAceInterrupted = 255,  // the process received the interrupt signal
};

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

struct AceReader;
extern AceReader Ace;

// Set-up for reading `input`: the reader's buffers and the window. False (with errorCode kAceNoMemory) when a buffer
// cannot be had.
bool SetUpAceReader(Stream* input);
void CleanUpAceReader();

// The window allocation starts at kAceMaxWindowBits unless lowered (e.g. by
// tests of the dictionary check) and goes down on failure, but not below
// kAceMinWindowBits: then the set-up fails with kAceNoMemory.
void SetAceWindowBitsLimit(int bits);

bool ReadHeader(bool checkCrc);
bool FindArchive();
uint32_t ReadPacked(void* buffer, uint32_t count);

void InitEntry();
uint32_t DecodeChunk(unsigned char* destination, uint32_t n);

#include "archive/ace_reader_state.h"
