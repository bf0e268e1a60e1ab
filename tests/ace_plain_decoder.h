// A plain second decoder of ACE's stored and LZ77 entries, written for
// obviousness rather than speed, to check the real one against: a bit reader
// of word index, bit index and a 32-bit code, the code tables and widths as
// they are read, one symbol at a time, matches copied byte by byte through a
// circular window. It shares the header reader, ReadPacked and errorCode with
// the real decoder and keeps the rest of its state to itself, so the two can
// take turns over the same archive.
#pragma once

#include <cstdint>

#include "archive/ace_reader.h"

namespace ace_plain {

// A window of as many zero bytes as the real reader's, the first-entry flag
// set; call after SetUpAceReader. The reader is shared until the next SetUp.
void SetUp(AceReader& reader);
void CleanUp();

// As InitEntry and DecodeChunk, and setting the same error codes.
void InitEntry();
uint32_t DecodeChunk(unsigned char* destination, uint32_t n);

// The data CRC register of the current entry.
uint32_t DataCrc();

}  // namespace ace_plain
