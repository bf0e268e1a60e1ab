// The ACE archive reader and decompressor: a reader state (AceReader, owned
// by its caller and passed to every call) reads one archive at a time from a
// Stream.
#pragma once

#include <cstdint>

#include "archive/ace_format.h"
#include "archive/ace_reader_state.h"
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

// Set-up for reading `input`: the reader's buffers and the window. False (with errorCode kAceNoMemory) when a buffer
// cannot be had.
bool SetUpAceReader(AceReader& ace, Stream* input);
void CleanUpAceReader(AceReader& ace);

// The window allocation starts at kAceMaxWindowBits unless lowered (e.g. by
// tests of the dictionary check) and goes down on failure, but not below
// kAceMinWindowBits: then the set-up fails with kAceNoMemory.
void SetAceWindowBitsLimit(AceReader& ace, int bits);

// Reads the next header, past the packed bytes the one before left unread.
// The input only moves forward: to the end at most over the packed bytes,
// then by the frame and its N bytes. So every walk over headers ends within
// the bytes present; a packed size that would wrap round or run past the
// input gives false, the input at its end.
bool ReadHeader(AceReader& ace, bool checkCrc);

// Where the next header starts: past the packed bytes left unread. Beyond
// 2^32 - 1 when the packed size wraps round, which only a damaged header
// gives (no input holds that many bytes).
uint64_t NextHeaderOffset(const AceReader& ace);
constexpr uint64_t kAceOffsetLimit = uint64_t{1} << 32;

bool FindArchive(AceReader& ace);
uint32_t ReadPacked(AceReader& ace, void* buffer, uint32_t count);

void InitEntry(AceReader& ace);
uint32_t DecodeChunk(AceReader& ace, unsigned char* destination, uint32_t n);
